#include "db/PreparedStatement.h"

#include "db/Database.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db::prepared {
namespace {

// The message for SQLite's error as the client library path gives it. The
// driver may report an extended code; the primary code is its low byte.
QString sqliteErrorText(const QSqlError& error, bool reading)
{
    bool isCode = false;
    const int code = error.nativeErrorCode().toInt(&isCode);
    if (!isCode)
        return errorText(error, reading);
    return errorText(QSqlError(error.driverText(), error.databaseText(), error.type(), QString::number(code & 0xff)), reading);
}

class QtQueryStatement : public Prepared {
public:
    QtQueryStatement(QSqlDatabase& connection, const QString& text, const QStringList& parameters)
        : m_query(connection), m_reading(isReading(text))
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(text))
            throw DbError(sqliteErrorText(m_query.lastError(), m_reading));
        for (const QString& p : parameters)
            m_placeholders.push_back(QLatin1Char(':') + p);
    }

    Result run(const QVariantList& values) override
    {
        // Bound as the client library path binds them, so the same texts are stored.
        for (int i = 0; i < values.size(); ++i) {
            QVariant value = values.at(i);
            if (value.typeId() != QMetaType::Double) {
                bool isNull;
                const QByteArray text = parameterText(value, isNull);
                value = isNull ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::fromUtf8(text));
            }
            m_query.bindValue(m_placeholders.at(i), value);
        }
        if (!m_query.exec())
            fail();
        Result r;
        const QSqlRecord record = m_query.record();
        for (int c = 0; c < record.count(); ++c)
            r.fields.push_back(record.fieldName(c));
        while (m_query.next()) {
            for (int c = 0; c < record.count(); ++c)
                add(r, m_query.value(c));
        }
        // A row that could not be read (a lock, a broken file) ends next() too.
        if (m_query.lastError().type() != QSqlError::NoError)
            fail();
        r.affected = r.fields.isEmpty() ? m_query.numRowsAffected() : 0;
        // Lets the statement's hold on the database go, as a finished run does.
        m_query.finish();
        return r;
    }

private:
    // A value as the client library path keeps it: every NULL as a text's.
    static void add(Result& r, const QVariant& v)
    {
        if (v.isNull()) {
            r.addNull(QMetaType::fromType<QString>());
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            r.addInteger(v.toLongLong());
            return;
        case QMetaType::Double:
            r.addDouble(v.toDouble());
            return;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            r.addText(bytes.constData(), bytes.size(), Result::TextKind::Bytes);
            return;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            r.addText(text.constData(), text.size());
        }
        }
    }

    [[noreturn]] void fail()
    {
        const QString reason = sqliteErrorText(m_query.lastError(), m_reading);
        m_query.finish();
        throw DbError(reason);
    }

    QSqlQuery m_query;
    bool m_reading;
    QStringList m_placeholders;
};

} // namespace

std::shared_ptr<Prepared> prepareThroughQt(QSqlDatabase& connection, const QString& text, const QStringList& parameters)
{
    return std::make_shared<QtQueryStatement>(connection, text, parameters);
}

} // namespace db::prepared
