#pragma once
// The statement object the forms use: SQL lines, named parameters beginning
// with "tb" (one name may stand several times; every occurrence takes the
// value), open / execute, first / next / end of data, an exact record count,
// fields by name (letter case ignored) and re-finding a row by a column's value.
//
// A reading statement holds its whole result, so the count is exact and the
// grids show every row. Texts arrive without trailing blanks, whatever the
// server pads fixed-width columns with.

#include "db/StatementCache.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace db {

// Throws DbError when a text to be sent to the server holds a NUL character:
// PostgreSQL cannot take one (its driver cuts the statement there), so it is
// refused before any server sees it, the same on both.
void refuseNul(const QString& text);

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(const QString& name = QString(), QObject* parent = nullptr);

    // Statement text.
    void close();
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QStringList& lines);
    const QStringList& sql() const { return m_sql; }
    const QString& sqlText() const;

    // Parameters, by name without the colon. Setting a name the statement does
    // not carry is an error, and so is running with a parameter left unset.
    void setText(const QString& param, const QString& value);
    void setFloat(const QString& param, double value);
    void setDateTime(const QString& param, const QDateTime& value);

    void prepare();
    // Runs a reading statement and keeps its rows; the first row is current.
    void open();
    // Runs a writing statement; returns the number of rows it touched.
    int execSql();
    // Runs a writing statement whose count is not needed. Inside a
    // db::Transaction on PostgreSQL it goes out with the statements after it,
    // and a failure is thrown by the next statement run or by the commit;
    // elsewhere it runs at once, as execSql().
    void execSqlQueued();

    bool isOpen() const { return m_open; }
    int recordCount() const { return m_open ? m_result.rowCount() : 0; }
    bool isEmpty() const { return recordCount() == 0; }

    // Cursor.
    void first();
    void next();
    bool eof() const;
    int recNo() const { return m_current; }
    void setRecNo(int row);
    // Moves to the first row whose `column` equals `value` (ignoring letter case
    // when asked); returns false and stays put when none does.
    bool locate(const QString& column, const QString& value, bool ignoreCase = true);

    // Fields of the current row. A missing field is a DbError.
    QString fieldAsString(const QString& name) const;
    double fieldAsFloat(const QString& name) const;
    int fieldAsInteger(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Raw access for the grids.
    int fieldCount() const { return int(m_result.fields.size()); }
    int fieldIndex(const QString& name) const;
    const QStringList& fieldNames() const { return m_result.fields; }
    QVariant value(int row, int field) const;
    static QString asString(const QVariant& v);

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);

private:
    void checkParameters() const;
    void useText(std::shared_ptr<const SqlText> text);
    void setValue(const QString& param, const QVariant& value);
    QVariantList parameterValues() const;
    prepared::Result runStatement();
    QVariant currentValue(const QString& name) const;

    QString m_name;
    QStringList m_sql;
    // The text of m_sql, parsed once per distinct text.
    std::shared_ptr<const SqlText> m_text;
    // The values by the position of their name in the text's parameters; an
    // invalid QVariant, or none at all, is a value not set.
    QVariantList m_values;
    int m_nextParameter = 0;
    bool m_open = false;
    prepared::Result m_result;
    int m_current = 0;
};

} // namespace db
