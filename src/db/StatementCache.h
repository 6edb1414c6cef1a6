#pragma once
// What it costs to run a statement more than once, paid once.
//
// Texts: the programs rebuild every statement line by line from fixed texts
// before each use. A text's parameter names and its adapted form are worked
// out once per distinct text and kept in a tree of lines, so adding a line
// costs one lookup of that line.
//
// Prepared statements: each statement is prepared once per connection, keyed
// by its text, and run again with new values, through the client library
// under Qt's driver (the SQLite C API, libpq) on the driver's own connection:
// on PostgreSQL one round trip per run instead of PREPARE, EXECUTE and
// DEALLOCATE, and on both no per-run work on column descriptions that the
// statement object never uses. Only the library that the driver's own calls
// bind to ever sees the driver's handle: when that is not sure, SQLite's
// statements run through Qt's query classes (slower, the same results and
// messages) and a PostgreSQL connection is refused. After a failure every prepared statement is
// let go: at once when the session can take it, otherwise (inside a failed
// transaction, which refuses DEALLOCATE) as soon as that transaction has
// ended, so nothing stays prepared behind.
//
// Pipelines: statements whose answer nobody waits for (the BEGIN and the lock
// of a save, its inserts) are sent and go out together with the next statement
// that is waited for, in one round trip on PostgreSQL.
//
// Waits: on PostgreSQL every answer is awaited on the session's socket for at
// most the alias's statement timeout. When it passes, the statement is
// cancelled and the session dropped: the statement fails, and the next one
// opens a new session.
//
// Everything here runs on the one thread that runs the statements.

#include "db/Database.h"
#include "platform/Errors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace db {

// One statement text up to a line, with what running it needs.
class SqlText {
public:
    const QString& text() const { return m_text; }
    // The parameter names (":name" without the colon), each once, in order.
    const QStringList& parameters() const;
    // The position of `name` in parameters(), or -1.
    int parameterIndex(const QString& name) const;
    // The text as the server of `dialect` takes it.
    const QString& adapted(Dialect dialect) const;

    // The text of no line.
    static std::shared_ptr<const SqlText> empty();
    // This text with one more line.
    std::shared_ptr<const SqlText> withLine(const QString& line) const;

private:
    friend struct SqlTextTree;
    QString m_text;
    int m_lines = 0;
    // Found at the first use of the whole text, not for each of its first lines.
    void findParameters() const;
    mutable bool m_parametersFound = false;
    mutable QStringList m_parameters;
    mutable QHash<QString, int> m_parameterIndex;
    mutable QString m_adapted[2];       // by Dialect
    mutable bool m_isAdapted[2] = {};
    mutable QHash<QString, std::shared_ptr<const SqlText>> m_next;
    // The line last added after this text: texts are rebuilt in the same
    // order every time, and comparing a line is cheaper than hashing it.
    mutable QString m_lastLine;
    mutable std::shared_ptr<const SqlText> m_lastNext;
};

// Statements went to the server but their answer did not come back (the
// connection was lost, or the server did not answer in time): the server may
// or may not have run them. A failure the server reported is a plain DbError.
class AnswerLost : public DbError {
public:
    using DbError::DbError;
};

namespace prepared {

// The whole result of one run: the rows of a reading statement, or the number
// of rows a writing statement touched. Values stay as the server sent them
// (texts in UTF-8, without trailing blanks) until a field is read, so a list
// costs one buffer and no string per value.
class Result {
public:
    QStringList fields;
    int affected = 0;
    // The server's command tag ("COMMIT", "ROLLBACK", ...); PostgreSQL only.
    QByteArray command;

    int rowCount() const { return fields.isEmpty() ? 0 : int(m_cells.size() / size_t(fields.size())); }
    QVariant value(int row, int column) const;

    // Filling, row by row, column by column.
    void reserveRows(int rows) { m_cells.reserve(size_t(rows) * size_t(fields.size())); }
    void reserveTexts(qsizetype bytes) { m_texts.reserve(size_t(bytes)); }
    qsizetype textBytes() const { return qsizetype(m_texts.size()); }
    void addNull(QMetaType type);
    void addInteger(qlonglong v);
    void addDouble(double v);
    void addBool(bool v);
    enum class TextKind : quint8 { Text, Date, DateTime, Bytes };
    // Trailing blanks of a text are dropped here.
    void addText(const char* utf8, qsizetype size, TextKind kind = TextKind::Text);

private:
    struct Cell {
        enum Kind : quint8 { Null, Integer, Double, Bool, Text, Date, DateTime, Bytes } kind;
        union {
            int nullType;
            qlonglong integer;
            double real;
            struct {
                qint32 offset;
                qint32 size;
            } text;
        };
    };
    // Plain vectors: filling them is most of what a small result costs.
    std::vector<Cell> m_cells;
    std::vector<char> m_texts;
};

// A connection was opened: finds the client library that its driver's own
// calls bind to. SQLite's statements run through Qt's query classes when that
// library cannot be made sure; PostgreSQL's connection is refused then, with
// a DbError naming what is missing.
void adopt(QSqlDatabase& connection);

// Whether statements on `connection` run through the client library on the
// driver's handle (not through Qt's query classes).
bool throughClientLibrary(const QSqlDatabase& connection);

// Runs `text` on the alias connection `connection` with `values`, one per
// parameter name of the text, in order; prepares it on the first run.
// A DbError with the server's reason when the server refuses it; AnswerLost
// when its answer never came. A COMMIT the server answered is a result,
// whatever fails after it.
Result run(QSqlDatabase& connection, const std::shared_ptr<const SqlText>& text, const QVariantList& values);

// Sends `text` with `values` and goes on without waiting for its answer. On
// PostgreSQL the statements sent so go out together in one pipeline; their
// answers are read by settle(), or by the next run() after its own, which
// throws the first failure among them (the server skips the statements after
// a failed one). SQLite, and a libpq without pipelines, run it at once. A
// statement whose rows or count are needed is run(), not sent.
void send(QSqlDatabase& connection, const std::shared_ptr<const SqlText>& text, const QVariantList& values);

// Reads the answers of everything sent; returns the last one's result, and
// throws the first failure among them.
Result settle(QSqlDatabase& connection);

// Rolls back the open transaction, bounded like every wait; nothing when the
// session is lost (the server rolls back itself).
void rollback(QSqlDatabase& connection);

// Lets go what a failed transaction kept; call after its rollback.
void releaseDiscarded(QSqlDatabase& connection);

// The open connection is about to close: lets its statements go while the
// session still takes their DEALLOCATE (a failed transaction is rolled back).
void closing(QSqlDatabase& connection);

// The connection was lost or reopened: forgets everything.
void forgetAll();

// Whether a PostgreSQL session was dropped by the server or the network
// (Qt still calls it open).
bool sessionLost(const QSqlDatabase& connection);

} // namespace prepared
} // namespace db
