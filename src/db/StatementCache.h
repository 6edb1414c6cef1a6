#pragma once
// What it costs to run a statement more than once, paid once: each statement
// is prepared once per connection, keyed by its text (SqlText.h), and run
// again with new values, through the client library under Qt's driver (the
// SQLite C API, libpq) on the driver's own connection: on PostgreSQL one
// round trip per run instead of PREPARE, EXECUTE and DEALLOCATE, and on both
// no per-run work on column descriptions that the statement object never
// uses. Only the library that the driver's own calls bind to ever sees the
// driver's handle: when that is not sure, SQLite's statements run through
// Qt's query classes (slower, the same results and messages) and a
// PostgreSQL connection is refused. After a failure every prepared statement
// is let go: at once when the session can take it, otherwise (inside a failed
// transaction, which refuses DEALLOCATE) as soon as that transaction has
// ended, so nothing stays prepared behind.
//
// Pipelines: statements whose answer nobody waits for (the BEGIN and the lock
// of a save, its inserts) are sent and go out together with the next statement
// that is waited for, in one round trip on PostgreSQL.
//
// Waits: on PostgreSQL every answer is awaited within a bound (PgSession.h).
//
// The ways statements run, one file each: SqliteStatement.cpp (the SQLite C
// API), QtQueryStatement.cpp (Qt's query classes), PgSession.cpp (libpq).
// Everything here runs on the one thread that runs the statements.

#include "db/Database.h"
#include "db/SqlText.h"
#include "db/StatementResult.h"
#include "platform/Errors.h"

#include <QSqlDatabase>
#include <QVariant>
#include <memory>

namespace db {

// Statements went to the server but their answer did not come back (the
// connection was lost, or the server did not answer in time): the server may
// or may not have run them. A failure the server reported is a plain DbError.
class AnswerLost : public DbError {
public:
    explicit AnswerLost(const QString& message, SessionIdentity session = {})
        : DbError(message), m_session(std::move(session))
    {
    }
    // The session the answer was lost on (none when no session was open yet).
    const SessionIdentity& session() const { return m_session; }

private:
    SessionIdentity m_session;
};

namespace prepared {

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

// The server process of a PostgreSQL session; 0 for SQLite, or once the
// connection is lost.
int backendPid(const QSqlDatabase& connection);

// Whether a PostgreSQL session was dropped by the server or the network
// (Qt still calls it open).
bool sessionLost(const QSqlDatabase& connection);

} // namespace prepared
} // namespace db
