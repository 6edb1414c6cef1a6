#include "db/AllotmentTransaction.h"

#include "db/Database.h"
#include "db/StatementCache.h"
#include "db/Query.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {
namespace {

void run(QSqlDatabase& connection, const QString& sql)
{
    QSqlQuery q(connection);
    if (!q.exec(sql))
        throw DbError(errorText(q.lastError()));
}

} // namespace

Transaction::Transaction()
{
    QSqlDatabase connection = Database::connection();
    if (Database::dialect() == Dialect::SQLite) {
        // A deferred BEGIN would let two savers read the same largest number
        // and fail only at the first insert; IMMEDIATE waits for the write
        // lock (within the connection's busy timeout) before anything is read.
        run(connection, QStringLiteral("BEGIN IMMEDIATE"));
        m_active = true;
        return;
    }
    // The largest voucher number must be read after the allotment lock is
    // granted: only read committed sees rows committed while waiting.
    run(connection, QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
    m_active = true;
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
    // The driver's commit, not a plain "COMMIT": PostgreSQL answers COMMIT of
    // an aborted transaction with a rollback, which only the driver reports
    // as a failure. On SQLite a failed COMMIT (busy) leaves the transaction
    // open; the destructor rolls it back.
    if (!connection.commit()) {
        // That refusal carries no server message, only the driver's.
        const QSqlError error = connection.lastError();
        QString server = error.databaseText();
        server.remove(QStringLiteral("()"));
        throw DbError(server.trimmed().isEmpty() && !error.driverText().isEmpty() ? error.driverText()
                                                                                 : errorText(error));
    }
    m_active = false;
}

void Transaction::rollback() noexcept
{
    m_active = false;
    try {
        if (!Database::isOpen())
            return;
        QSqlDatabase connection = Database::connection();
        connection.rollback();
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
        static const std::shared_ptr<const SqlText> lock =
            SqlText::empty()->withLine(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:date))"));
        prepared::run(connection, lock, {dateText});
    } catch (...) {
        rollback();
        throw;
    }
}

} // namespace db
