#include "db/StatementCache.h"

#include "db/ClientLibraries.h"
#include "db/Dialect.h"
#include "db/PgSession.h"
#include "db/PreparedStatement.h"
#include "platform/Errors.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <vector>

namespace db::prepared {

// After a failed statement: lets every prepared statement go.
void discardAfterFailure(QSqlDatabase& connection);

namespace {

struct Entry {
    std::shared_ptr<const SqlText> text;  // keeps the key's node alive
    std::shared_ptr<Prepared> statement;
};

struct Cache {
    // The connection the statements belong to; a reopened connection has a
    // new handle, and statements of another one are never reused.
    QPointer<QSqlDriver> driver;
    const void* handle = nullptr;
    Dialect dialect = Dialect::SQLite;
    // One statement per text of the tree (one text, one node).
    QHash<const SqlText*, Entry> statements;
    // Let go after a failure but still prepared, waiting for the failed
    // transaction to end.
    std::vector<std::shared_ptr<Prepared>> discarded;
    // Sent in a pipeline (PostgreSQL), answers not read yet.
    pg::Pipeline pipeline;
    int made = 0;
    // SQLite's library under the driver could not be made sure: its
    // statements run through Qt's query classes instead.
    bool throughQt = false;

    // The statements' session is gone (lost, closed, or the process ends):
    // nothing to free on a server.
    void sessionGone()
    {
        for (auto& e : statements)
            e.statement->sessionGone();
        for (auto& p : discarded)
            p->sessionGone();
        statements.clear();
        discarded.clear();
        pipeline.clear();
    }
    ~Cache() { sessionGone(); }
};

Cache& cache()
{
    static Cache c;
    return c;
}

PGconn* pgConnection(const QSqlDatabase& connection)
{
    const QVariant h = connection.driver()->handle();
    if (qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

sqlite3* sqliteConnection(const QSqlDatabase& connection)
{
    const QVariant h = connection.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// Whether DEALLOCATE would be refused: a failed transaction refuses every
// statement until its rollback.
bool inFailedTransaction(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    return pg && pg::inFailedTransaction(pg);
}

const void* rawHandle(const QSqlDatabase& connection)
{
    const QVariant h = connection.driver()->handle();
    return h.isValid() ? *static_cast<const void* const*>(h.constData()) : nullptr;
}

bool isCurrent(const Cache& c, const QSqlDatabase& connection)
{
    return c.driver == connection.driver() && c.handle == rawHandle(connection);
}

std::shared_ptr<Prepared> statement(QSqlDatabase& connection, const std::shared_ptr<const SqlText>& text)
{
    Cache& c = cache();
    if (!isCurrent(c, connection)) {
        adopt(connection);
    } else if (c.pipeline.isEmpty() && !c.discarded.empty() && !inFailedTransaction(connection)) {
        releaseDiscarded(connection);
    }
    const auto found = c.statements.constFind(text.get());
    if (found != c.statements.constEnd())
        return found.value().statement;

    std::shared_ptr<Prepared> made;
    try {
        const QString& adapted = text->adapted(c.dialect);
        if (PGconn* pg = pgConnection(connection))
            made = std::make_shared<pg::Statement>(pg, adapted, text->parameters(), ++c.made);
        else if (sqlite3* db = sqliteConnection(connection))
            made = c.throughQt ? prepareThroughQt(connection, adapted, text->parameters())
                               : prepareSqlite(db, adapted, text->parameters());
        else
            throw DbError(QStringLiteral("데이터베이스 드라이버 '%1'을(를) 지원하지 않습니다.").arg(connection.driverName()));
    } catch (const DbError&) {
        discardAfterFailure(connection);
        throw;
    }
    c.statements.insert(text.get(), Entry{text, made});
    return made;
}

} // namespace

void adopt(QSqlDatabase& connection)
{
    forgetAll();
    Cache& c = cache();
    const bool postgres = pgConnection(connection) != nullptr;
    c.dialect = postgres ? Dialect::PostgreSQL : Dialect::SQLite;
    c.throughQt = false;
    if (postgres) {
        // Qt's query classes are no stand-in here: the session's state (a
        // failed transaction, a lost session) and its waits for the server
        // are libpq's own.
        const QString problem = client::bindPq(*connection.driver());
        if (!problem.isEmpty())
            throw DbError(QStringLiteral("PostgreSQL 클라이언트 라이브러리(libpq)를 확인할 수 없어 연결하지 않습니다: %1.").arg(problem));
        // Sending never blocks: every wait is on the socket, bounded.
        client::pq().PQsetnonblocking(pgConnection(connection), 1);
    } else if (sqliteConnection(connection)) {
        c.throughQt = !client::bindSqlite(*connection.driver()).isEmpty();
    }
    c.driver = connection.driver();
    c.handle = rawHandle(connection);
}

bool throughClientLibrary(const QSqlDatabase& connection)
{
    const Cache& c = cache();
    return isCurrent(c, connection) && !c.throughQt;
}

Result run(QSqlDatabase& connection, const std::shared_ptr<const SqlText>& text, const QVariantList& values)
{
    if (pgConnection(connection) && client::pq().hasPipeline()) {
        // A pipeline of its own, or the end of the one under way: its answer
        // comes after those of the statements sent before it.
        send(connection, text, values);
        return settle(connection);
    }
    const std::shared_ptr<Prepared> p = statement(connection, text);
    try {
        return p->run(values);
    } catch (const DbError&) {
        discardAfterFailure(connection);
        throw;
    }
}

void send(QSqlDatabase& connection, const std::shared_ptr<const SqlText>& text, const QVariantList& values)
{
    PGconn* pg = pgConnection(connection);
    // SQLite, and a libpq older than 14, run it at once.
    if (!pg || !client::pq().hasPipeline()) {
        run(connection, text, values);
        return;
    }
    const auto p = std::static_pointer_cast<pg::Statement>(statement(connection, text));
    if (!cache().pipeline.add(pg, p, values)) {
        // libpq refused to queue it (the session is gone, most likely).
        const QString reason = pg::errorOf(pg, nullptr);
        try {
            settle(connection);
        } catch (const DbError&) {
        }
        discardAfterFailure(connection);
        throw DbError(reason);
    }
}

Result settle(QSqlDatabase& connection)
{
    Cache& c = cache();
    if (c.pipeline.isEmpty())
        return Result();
    PGconn* pg = pgConnection(connection);
    try {
        if (!pg || !isCurrent(c, connection)) {
            c.pipeline.clear();
            throw DbError(QStringLiteral("보낸 문장의 연결이 이미 닫혔습니다."));
        }
        return c.pipeline.finish(pg);
    } catch (const DbError&) {
        discardAfterFailure(connection);
        throw;
    }
}

void discardAfterFailure(QSqlDatabase& connection)
{
    Cache& c = cache();
    for (auto& e : c.statements)
        c.discarded.push_back(std::move(e.statement));
    c.statements.clear();
    if (!inFailedTransaction(connection))
        releaseDiscarded(connection);
}

void rollback(QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    if (!pg) {
        connection.rollback();
        return;
    }
    if (client::pq().PQstatus(pg) != CONNECTION_BAD)
        pg::execBounded(pg, "ROLLBACK");
}

void releaseDiscarded(QSqlDatabase& connection)
{
    Cache& c = cache();
    if (c.discarded.empty() || !isCurrent(c, connection) || inFailedTransaction(connection))
        return;
    // Each frees its statement as it goes.
    c.discarded.clear();
}

void closing(QSqlDatabase& connection)
{
    Cache& c = cache();
    if (!isCurrent(c, connection))
        return;
    try {
        settle(connection);
    } catch (const DbError&) {
        // Its failure ends with the session.
    }
    if (inFailedTransaction(connection))
        rollback(connection);
    c.statements.clear();
    c.discarded.clear();
}

void forgetAll()
{
    Cache& c = cache();
    c.sessionGone();
    c.driver.clear();
    c.handle = nullptr;
}

int backendPid(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    return pg ? client::pq().PQbackendPID(pg) : 0;
}

bool sessionLost(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    return pg && client::pq().PQstatus(pg) == CONNECTION_BAD;
}

} // namespace db::prepared
