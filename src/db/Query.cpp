#include "db/Query.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/StatementCache.h"
#include "platform/Conv.h"
#include "platform/Errors.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {
namespace {

QString rightTrimmed(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

Query::Query(const QString& name, QObject* parent) : QObject(parent), m_name(name), m_text(SqlText::empty())
{
    setObjectName(name);
}

void Query::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_current = 0;
    emit closed();
}

void Query::clearSql()
{
    close();
    m_sql.clear();
    m_text = SqlText::empty();
    m_paramNames.clear();
    m_params.clear();
}

void Query::addSql(const QString& line)
{
    close();
    m_sql.push_back(line);
    m_text = m_text->withLine(line);
    m_paramNames = m_text->parameters();
}

void Query::setSql(const QStringList& lines)
{
    clearSql();
    m_sql = lines;
    for (const QString& line : lines)
        m_text = m_text->withLine(line);
    m_paramNames = m_text->parameters();
}

const QString& Query::sqlText() const { return m_text->text(); }

void Query::setText(const QString& param, const QString& value)
{
    if (!m_paramNames.contains(param))
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, param));
    // PostgreSQL cannot take a NUL inside a text (its driver cuts the statement
    // there), so a pasted one is refused here, the same for both servers.
    if (value.contains(QChar(0)))
        throw DbError(QStringLiteral("입력한 글에 NUL 문자가 들어 있어 쓸 수 없습니다. 그 문자를 지우고 다시 입력하십시오."));
    m_params.insert(param, value);
}

void Query::setFloat(const QString& param, double value)
{
    if (!m_paramNames.contains(param))
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, param));
    m_params.insert(param, value);
}

void Query::setDateTime(const QString& param, const QDateTime& value)
{
    if (!m_paramNames.contains(param))
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, param));
    m_params.insert(param, value);
}

void Query::checkParameters() const
{
    // An unbound placeholder would silently become NULL and give an empty list.
    for (const QString& p : m_paramNames) {
        if (!m_params.contains(p))
            throw DbError(QStringLiteral("%1: No value for parameter '%2'").arg(m_name, p));
    }
}

void Query::prepare()
{
    checkParameters();
}

QSqlQuery& Query::runStatement(QSqlDatabase& connection)
{
    checkParameters();
    connection = Database::connection();
    // Every result is read to its end at once, so no scrolling cursor is needed.
    QSqlQuery& q = prepared::statement(connection, m_text->adapted(Database::dialect()), true);
    const QStringList& placeholders = m_text->placeholders();
    for (int i = 0; i < placeholders.size(); ++i)
        q.bindValue(placeholders.at(i), m_params.value(m_paramNames.at(i)));
    if (!q.exec())
        prepared::fail(connection, q);
    return q;
}

void Query::open()
{
    close();
    QSqlDatabase connection;
    QSqlQuery& q = runStatement(connection);
    const QSqlRecord record = q.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields.push_back(record.fieldName(i));
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QVariant v = q.value(i);
            if (v.typeId() == QMetaType::QString)
                v = rightTrimmed(v.toString());
            row[i] = v;
        }
        rows.push_back(std::move(row));
    }
    if (q.lastError().isValid())
        prepared::fail(connection, q);
    q.finish();
    m_fields = fields;
    m_rows = std::move(rows);
    m_current = 0;
    m_open = true;
    emit opened();
    emit currentRowChanged(m_current);
}

int Query::execSql()
{
    close();
    QSqlDatabase connection;
    QSqlQuery& q = runStatement(connection);
    const int touched = q.numRowsAffected();
    q.finish();
    return touched;
}

void Query::first() { setRecNo(0); }

void Query::next()
{
    if (m_current < int(m_rows.size()))
        setRecNo(m_current + 1);
}

bool Query::eof() const { return !m_open || m_current >= int(m_rows.size()); }

void Query::setRecNo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

bool Query::locate(const QString& column, const QString& value, bool ignoreCase)
{
    const int f = fieldIndex(column);
    if (f < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (asString(m_rows[r][f]).compare(value, cs) == 0) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

int Query::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Query::value(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    return m_rows[row][field];
}

QString Query::asString(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return conv::floatToStr(v.toDouble());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return v.toString();
    }
}

QVariant Query::currentValue(const QString& name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    if (eof())
        return QVariant();
    return m_rows[m_current][f];
}

QString Query::fieldAsString(const QString& name) const { return asString(currentValue(name)); }

double Query::fieldAsFloat(const QString& name) const
{
    const QVariant v = currentValue(name);
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString)
        return conv::strToFloat(v.toString());
    return v.toDouble();
}

int Query::fieldAsInteger(const QString& name) const
{
    const QVariant v = currentValue(name);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return conv::strToInt(v.toString());
    return int(v.toLongLong());
}

} // namespace db
