/*
 * Keeps a statement as its SQL lines and a shared SqlText node, reached by adding each line in
 * turn to the empty text. Parameter values are stored by the position of each name in that node's
 * parameter list, and useText moves values already set whenever the text changes. open and execSql
 * check that every parameter has a value, then pass the node and the values to prepared::run on
 * Database::connection(). execSqlQueued uses prepared::send instead while a Transaction is open.
 * open keeps the whole result, and the cursor and the field getters read it through m_current,
 * emitting currentRowChanged when the row moves.
 */
#include "db/Query.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/StatementCache.h"
#include "platform/Conv.h"
#include "platform/Errors.h"

#include <QSqlDatabase>

namespace db {

void refuseNul(const QString& text)
{
    // contains scans the whole string, so an empty or null string passes.
    if (text.contains(QChar(0)))
        throw DbError(QStringLiteral("입력한 글에 NUL 문자가 들어 있어 쓸 수 없습니다. 그 문자를 지우고 다시 입력하십시오."));
}

// Starts on the shared empty text with no values, so its parameter list is empty until a line is
// added.
Query::Query(const QString& name, QObject* parent) : QObject(parent), m_name(name), m_text(SqlText::empty())
{
    setObjectName(name);
}

void Query::close()
{
    // Closing twice emits closed only once, and closing keeps the SQL and the values set.
    if (!m_open)
        return;
    m_open = false;
    // Dropping the result frees every row held since open.
    m_result = prepared::Result();
    m_current = 0;
    emit closed();
}

void Query::clearSql()
{
    close();
    m_sql.clear();
    m_text = SqlText::empty();
    m_values.clear();
    // Reset so that setValue does not try a position of the old text first.
    m_nextParameter = 0;
}

void Query::useText(std::shared_ptr<const SqlText> text)
{
    // Values already set stay with their names. Without any, the new text's
    // parameters are not looked for yet: statements are built line by line.
    QVariantList values;
    for (int i = 0; i < m_values.size(); ++i) {
        if (!m_values.at(i).isValid())
            continue;
        if (values.isEmpty())
            values.resize(text->parameters().size());
        // Example: old parameters (tbA, tbB) with only tbB set, new parameters (tbB, tbC): tbB is
        // found at 0, so the list becomes (tbB's value, unset). A name the new text lacks gives
        // -1, and its value is dropped.
        const int at = text->parameterIndex(m_text->parameters().at(i));
        if (at >= 0)
            values[at] = m_values.at(i);
    }
    m_text = std::move(text);
    m_values = std::move(values);
    m_nextParameter = 0;
}

void Query::addSql(const QString& line)
{
    close();
    m_sql.push_back(line);
    // withLine returns the tree node for the old text plus this line, and that node is reused when
    // the same lines were added before.
    useText(m_text->withLine(line));
}

void Query::setSql(const QStringList& lines)
{
    clearSql();
    m_sql = lines;
    // After clearSql m_text is the empty text, so the loop walks the tree from its root and
    // useText runs once for the whole list.
    std::shared_ptr<const SqlText> text = m_text;
    for (const QString& line : lines)
        text = text->withLine(line);
    useText(std::move(text));
}

const QString& Query::sqlText() const { return m_text->text(); }

void Query::setValue(const QString& param, const QVariant& value)
{
    // Values are mostly set in the order their names stand in the text.
    const QStringList& names = m_text->parameters();
    // Example: parameters (tbA, tbB, tbC), tbA just set: m_nextParameter is 1, so setting tbB
    // costs one string comparison, while setting tbC at that point falls back to the hash lookup.
    const int at = m_nextParameter < names.size() && names.at(m_nextParameter) == param ? m_nextParameter
                                                                                 : m_text->parameterIndex(param);
    if (at < 0)
        throw DbError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, param));
    // m_values may be empty after useText, so it grows to one slot per parameter; unset slots stay
    // invalid.
    if (m_values.size() != names.size())
        m_values.resize(names.size());
    m_values[at] = value;
    m_nextParameter = at + 1;
}

void Query::setText(const QString& param, const QString& value)
{
    // The check runs on the value as given, before a null string is turned into an empty one.
    refuseNul(value);
    // A text is always sent as a text: a code never set (a null string) is
    // stored as '' like every other empty field, never as NULL.
    setValue(param, value.isNull() ? QStringLiteral("") : value);
}

void Query::setFloat(const QString& param, double value) { setValue(param, value); }

void Query::setDateTime(const QString& param, const QDateTime& value) { setValue(param, value); }

void Query::checkParameters() const
{
    // An unbound placeholder would silently become NULL and give an empty list.
    const QStringList& names = m_text->parameters();
    for (int i = 0; i < names.size(); ++i) {
        // m_values is shorter than the names when no value was ever set, so a missing slot counts
        // as unset.
        if (i >= m_values.size() || !m_values.at(i).isValid())
            throw DbError(QStringLiteral("%1: No value for parameter '%2'").arg(m_name, names.at(i)));
    }
}

void Query::prepare()
{
    // Only the values are checked here; the statement itself is prepared by the statement cache at
    // its first run.
    checkParameters();
}

QVariantList Query::parameterValues() const
{
    checkParameters();
    return m_values;
}

prepared::Result Query::runStatement()
{
    const QVariantList values = parameterValues();
    QSqlDatabase connection = Database::connection();
    return prepared::run(connection, m_text, values);
}

void Query::open()
{
    close();
    // If this throws, the query stays closed with an empty result, because close ran first.
    m_result = runStatement();
    m_current = 0;
    m_open = true;
    emit opened();
    // Sent even when m_current was already 0, a case in which setRecNo would stay silent.
    emit currentRowChanged(m_current);
}

int Query::execSql()
{
    close();
    // For SQLite, a statement that returns columns reports 0 touched rows.
    return runStatement().affected;
}

void Query::execSqlQueued()
{
    // Outside a transaction the statement runs at once, so its failure is thrown here.
    if (!Transaction::isOpen()) {
        execSql();
        return;
    }
    close();
    const QVariantList values = parameterValues();
    QSqlDatabase connection = Database::connection();
    // prepared::send queues only on PostgreSQL with a libpq that has pipelines; otherwise it runs
    // the statement and drops the result.
    prepared::send(connection, m_text, values);
}

void Query::first() { setRecNo(0); }

void Query::next()
{
    // The cursor stops at rowCount, one past the last row, which eof reports as the end.
    if (m_current < m_result.rowCount())
        setRecNo(m_current + 1);
}

bool Query::eof() const { return !m_open || m_current >= m_result.rowCount(); }

void Query::setRecNo(int row)
{
    // No signal when the row stays the same; no range check is made.
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

bool Query::locate(const QString& column, const QString& value, bool ignoreCase)
{
    const int f = fieldIndex(column);
    // A missing column is an error even when there are no rows.
    if (f < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < m_result.rowCount(); ++r) {
        // Values are compared as asString shows them, so a NULL matches only an empty value.
        if (asString(m_result.value(r, f)).compare(value, cs) == 0) {
            setRecNo(r);
            return true;
        }
    }
    // The current row is left unchanged when nothing matches.
    return false;
}

int Query::fieldIndex(const QString& name) const
{
    const QStringList& fields = m_result.fields;
    for (int i = 0; i < fields.size(); ++i) {
        // When two field names differ only by letter case, the first one wins.
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Query::value(int row, int field) const
{
    return m_result.value(row, field);
}

QString Query::asString(const QVariant& v)
{
    // A null of any type gives a null string.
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
    // Past the last row every field reads as null, which the getters turn into an empty string or
    // zero.
    if (eof())
        return QVariant();
    return m_result.value(m_current, f);
}

QString Query::fieldAsString(const QString& name) const { return asString(currentValue(name)); }

double Query::fieldAsFloat(const QString& name) const
{
    const QVariant v = currentValue(name);
    if (v.isNull())
        return 0.0;
    // Text is parsed through conv::strToFloat rather than QVariant's own conversion.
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
    // Other values go through a 64-bit integer and are then cut to int.
    return int(v.toLongLong());
}

} // namespace db
