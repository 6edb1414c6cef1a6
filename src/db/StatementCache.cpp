#include "db/StatementCache.h"

#include "db/Dialect.h"
#include "platform/Errors.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <vector>

namespace db {

// ---- texts --------------------------------------------------------------------

namespace {

// Statements are fixed texts, so the tree stays small; a program that builds
// texts from values would grow it without end, so past this many texts it
// starts again.
constexpr int kMaxTexts = 20000;
int g_textCount = 0;

std::shared_ptr<SqlText>& root()
{
    static std::shared_ptr<SqlText> r = std::make_shared<SqlText>();
    return r;
}

} // namespace

struct SqlTextTree {
    static std::shared_ptr<const SqlText> make(const QString& text, int lines)
    {
        auto t = std::make_shared<SqlText>();
        t->m_text = text;
        t->m_lines = lines;
        t->m_parameters = parameterNames(text);
        for (const QString& p : t->m_parameters)
            t->m_placeholders.push_back(QLatin1Char(':') + p);
        return t;
    }
};

std::shared_ptr<const SqlText> SqlText::empty() { return root(); }

std::shared_ptr<const SqlText> SqlText::withLine(const QString& line) const
{
    const auto found = m_next.constFind(line);
    if (found != m_next.constEnd())
        return found.value();
    const QString text = m_lines == 0 ? line : m_text + QLatin1Char('\n') + line;
    std::shared_ptr<const SqlText> t = SqlTextTree::make(text, m_lines + 1);
    if (++g_textCount > kMaxTexts) {
        g_textCount = 0;
        root() = std::make_shared<SqlText>();
        return t;
    }
    m_next.insert(line, t);
    return t;
}

const QString& SqlText::adapted(Dialect dialect) const
{
    // The servers differ (LIKE on PostgreSQL), and one process may talk to
    // both in turn: one adapted text per dialect.
    const int d = int(dialect);
    if (!m_isAdapted[d]) {
        m_adapted[d] = adaptSql(m_text, dialect);
        m_isAdapted[d] = true;
    }
    return m_adapted[d];
}

// ---- prepared statements ----------------------------------------------------------

namespace prepared {
namespace {

struct Cache {
    // The connection the statements belong to; a reopened connection has a
    // new handle, and statements of another one are never reused.
    QPointer<QSqlDriver> driver;
    QVariant handle;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    // Let go after a failure but still prepared, waiting for the failed
    // transaction to end.
    std::vector<std::shared_ptr<QSqlQuery>> discarded;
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

// Whether DEALLOCATE would be refused: a failed transaction refuses every
// statement until its rollback.
bool inFailedTransaction(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    if (!pg)
        return false;
    // After a failure the driver has read the error but not the server's
    // end of the answer, and the session's state shows as "active" until
    // someone does; the driver would drop the rest before its next statement.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        while (PGresult* rest = PQgetResult(pg))
            PQclear(rest);
    }
    const PGTransactionStatusType status = PQtransactionStatus(pg);
    return status != PQTRANS_IDLE && status != PQTRANS_INTRANS;
}

bool isCurrent(const Cache& c, const QSqlDatabase& connection)
{
    return c.driver == connection.driver() && c.handle == connection.driver()->handle();
}

} // namespace

QSqlQuery& statement(QSqlDatabase& connection, const QString& adaptedText, bool forwardOnly)
{
    Cache& c = cache();
    if (!isCurrent(c, connection)) {
        // Statements of a closed or lost session die with it on the server.
        forgetAll();
        c.driver = connection.driver();
        c.handle = connection.driver()->handle();
    } else if (!c.discarded.empty() && !inFailedTransaction(connection)) {
        releaseDiscarded(connection);
    }
    const auto found = c.statements.constFind(adaptedText);
    if (found != c.statements.constEnd() && found.value()->isForwardOnly() == forwardOnly)
        return *found.value();

    auto q = std::make_shared<QSqlQuery>(connection);
    q->setForwardOnly(forwardOnly);
    if (!q->prepare(adaptedText)) {
        const QString reason = errorText(q->lastError());
        discardAfterFailure(connection);
        throw DbError(reason);
    }
    c.statements.insert(adaptedText, q);
    return *q;
}

void discardAfterFailure(QSqlDatabase& connection)
{
    Cache& c = cache();
    for (auto& q : c.statements)
        c.discarded.push_back(std::move(q));
    c.statements.clear();
    if (!inFailedTransaction(connection))
        releaseDiscarded(connection);
}

void fail(QSqlDatabase& connection, QSqlQuery& q)
{
    // The reason first: letting go may destroy `q`.
    const QString reason = errorText(q.lastError());
    discardAfterFailure(connection);
    throw DbError(reason);
}

void releaseDiscarded(QSqlDatabase& connection)
{
    Cache& c = cache();
    if (c.discarded.empty() || inFailedTransaction(connection))
        return;
    // Each DEALLOCATEs its statement as it goes.
    c.discarded.clear();
}

void closing(QSqlDatabase& connection)
{
    if (!isCurrent(cache(), connection))
        return;
    if (inFailedTransaction(connection))
        connection.rollback();
    cache().statements.clear();
    cache().discarded.clear();
}

void forgetAll()
{
    Cache& c = cache();
    // The session's statements end with it; no DEALLOCATE is sent for them
    // when the driver no longer has a connection (the handle changed).
    c.statements.clear();
    c.discarded.clear();
    c.driver.clear();
    c.handle = QVariant();
}

bool sessionLost(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

int count() { return int(cache().statements.size()); }

} // namespace prepared
} // namespace db
