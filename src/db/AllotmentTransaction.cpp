#include "db/AllotmentTransaction.h"

#include "db/Database.h"
#include "db/StatementCache.h"
#include "db/Query.h"
#include "platform/Errors.h"

#include <QSqlDatabase>

namespace db {
namespace {

std::shared_ptr<const SqlText> statementText(const QString& line)
{
    return SqlText::empty()->withLine(line);
}

int g_open = 0;

} // namespace

bool Transaction::isOpen() { return g_open > 0; }

Transaction::Transaction()
{
    QSqlDatabase connection = Database::connection();
    if (Database::dialect() == Dialect::SQLite) {
        // A deferred BEGIN would let two savers read the same largest number
        // and fail only at the first insert; IMMEDIATE waits for the write
        // lock (within the connection's busy timeout) before anything is read.
        static const auto beginImmediate = statementText(QStringLiteral("BEGIN IMMEDIATE"));
        prepared::run(connection, beginImmediate, {});
    } else {
        // The largest voucher number must be read after the allotment lock is
        // granted: only read committed sees rows committed while waiting.
        // Sent, not awaited: it goes to the server with the statements after it.
        static const auto begin = statementText(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
        prepared::send(connection, begin, {});
        // The session plans every run for its values, for the patterns of the
        // lists and lookups. The writes and key reads of a transaction have
        // one plan whatever their values, and planning them again each run
        // cost the server as much as running them: here the server keeps
        // their plans, as it does by default.
        static const auto keepPlans = statementText(QStringLiteral("SET LOCAL plan_cache_mode = auto"));
        prepared::send(connection, keepPlans, {});
    }
    m_active = true;
    ++g_open;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

void Transaction::commit()
{
    if (!m_active)
        throw DbError(QStringLiteral("No transaction to commit"));
    QSqlDatabase connection = Database::connection();
    // On PostgreSQL with the statements still unanswered, in one round trip:
    // a failure among them is thrown here. PostgreSQL answers COMMIT of an
    // aborted transaction with a rollback. On SQLite a failed COMMIT (busy)
    // leaves the transaction open. Either way the destructor rolls back.
    static const auto commit = statementText(QStringLiteral("COMMIT"));
    const prepared::Result r = prepared::run(connection, commit, {});
    if (Database::dialect() == Dialect::PostgreSQL && r.command != "COMMIT")
        throw DbError(QStringLiteral("서버가 트랜잭션을 취소했습니다. 아무것도 저장되지 않았습니다."));
    m_active = false;
    --g_open;
}

void Transaction::rollback() noexcept
{
    m_active = false;
    --g_open;
    try {
        if (!Database::isOpen())
            return;
        QSqlDatabase connection = Database::connection();
        // What was sent and not yet answered ends first; its failure is
        // what is being rolled back.
        try {
            prepared::settle(connection);
        } catch (const DbError&) {
        }
        prepared::rollback(connection);
        // What a failed statement left prepared can go now.
        prepared::releaseDiscarded(connection);
    } catch (...) {
        // Nothing more to do from a destructor; the server ends the
        // transaction when the connection goes.
    }
}

AllotmentTransaction::AllotmentTransaction(const QString& dateText)
{
    // The date is bound on PostgreSQL: a NUL in it is refused before any server.
    refuseNul(dateText);
    if (Database::dialect() == Dialect::SQLite)
        return;
    QSqlDatabase connection = Database::connection();
    try {
        // Released by the server at commit or rollback, also when the client dies.
        // Sent with the BEGIN; the wait for it shows in the next statement's
        // answer (the largest number read after it).
        static const auto lock = statementText(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:date))"));
        prepared::send(connection, lock, {dateText});
    } catch (...) {
        rollback();
        throw;
    }
}

} // namespace db
