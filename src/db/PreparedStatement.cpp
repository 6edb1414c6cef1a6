/*
 * Gives each parameter value the text the server takes.
 */
#include "db/PreparedStatement.h"

#include <QDateTime>
#include <QLocale>

namespace db::prepared {

QByteArray parameterText(const QVariant& v, bool& isNull)
{
    // A null QString counts as NULL; an empty non-null one stays empty text.
    isNull = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
    if (isNull)
        return QByteArray();
    switch (v.typeId()) {
    case QMetaType::Double:
        // Shortest digits that read back as the same double.
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

} // namespace db::prepared
