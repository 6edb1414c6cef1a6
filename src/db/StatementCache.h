#pragma once
// What it costs to run a statement more than once, paid once.
//
// Texts: the programs rebuild every statement line by line from fixed texts
// before each use. A text's parameter names and its adapted form are worked
// out once per distinct text and kept in a tree of lines, so adding a line
// costs one lookup of that line.
//
// Prepared statements: each statement is prepared once per connection, keyed
// by its adapted text, and run again with new values. On PostgreSQL that is
// one round trip per run instead of PREPARE, EXECUTE and DEALLOCATE. After a
// failure every prepared statement is let go: at once when the session can
// take it, otherwise (inside a failed transaction, which refuses DEALLOCATE)
// as soon as that transaction has ended, so nothing stays prepared behind.
//
// Everything here runs on the one thread that runs the statements.

#include "db/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QSqlQuery;

namespace db {

// One statement text up to a line, with what running it needs.
class SqlText {
public:
    const QString& text() const { return m_text; }
    // The parameter names (":name" without the colon), each once, in order.
    const QStringList& parameters() const { return m_parameters; }
    // The same names with their colon, as the driver binds them.
    const QStringList& placeholders() const { return m_placeholders; }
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
    QStringList m_parameters;
    QStringList m_placeholders;
    mutable QString m_adapted[2];       // by Dialect
    mutable bool m_isAdapted[2] = {};
    mutable QHash<QString, std::shared_ptr<const SqlText>> m_next;
};

namespace prepared {

// The statement of `adaptedText`, prepared on the alias connection `connection`
// (once). A DbError when the server refuses to prepare it.
QSqlQuery& statement(QSqlDatabase& connection, const QString& adaptedText, bool forwardOnly);

// After a failed statement: lets every prepared statement go (see above).
void discardAfterFailure(QSqlDatabase& connection);

// Reports the failure of `q` with the server's reason, after letting the
// prepared statements go.
[[noreturn]] void fail(QSqlDatabase& connection, QSqlQuery& q);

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

// How many statements the cache holds prepared (for checks).
int count();

} // namespace prepared
} // namespace db
