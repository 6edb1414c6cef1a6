#include "db/PgSession.h"

#include "db/ClientLibraries.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/StatementCache.h"
#include "platform/Errors.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace db::pg {

// The server's reason for a failed result (the connection's when there is
// no result, as when the session is gone).
QString errorOf(PGconn* pg, const PGresult* res)
{
    const auto& api = client::pq();
    const char* state = res ? api.PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // libpq's own report of a lost connection names no cause the operator can use.
    if (!state && api.PQstatus(pg) == CONNECTION_BAD)
        return connectionLostText();
    QString message = res ? QString::fromUtf8(api.PQresultErrorMessage(res)).trimmed() : QString();
    if (message.isEmpty())
        message = QString::fromUtf8(api.PQerrorMessage(pg)).trimmed();
    return errorText(state ? QString::fromLatin1(state) : QString(), message);
}

namespace {

void addPgValue(Result& r, const PGresult* res, int row, int column, Oid type)
{
    const auto& api = client::pq();
    if (api.PQgetisnull(res, row, column)) {
        switch (type) {
        case 20: r.addNull(QMetaType::fromType<qlonglong>()); return;
        case 21: case 23: r.addNull(QMetaType::fromType<int>()); return;
        case 700: case 701: case 1700: r.addNull(QMetaType::fromType<double>()); return;
        case 1114: case 1184: r.addNull(QMetaType::fromType<QDateTime>()); return;
        default: r.addNull(QMetaType::fromType<QString>()); return;
        }
    }
    const char* text = api.PQgetvalue(res, row, column);
    const int n = api.PQgetlength(res, row, column);
    switch (type) {
    case 16:  // bool
        r.addBool(text[0] == 't');
        return;
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
        r.addInteger(QByteArrayView(text, n).toLongLong());
        return;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
        r.addDouble(QByteArrayView(text, n).toDouble());
        return;
    case 1082:  // date
        r.addText(text, n, Result::TextKind::Date);
        return;
    case 1114:  // timestamp
    case 1184:  // timestamptz
        r.addText(text, n, Result::TextKind::DateTime);
        return;
    default:
        r.addText(text, n);
    }
}

// The values of one run as libpq takes them, one per occurrence of a
// parameter in the text ($1, $2, ...).
class PgParameters {
public:
    PgParameters(const QVariantList& values, const QVector<int>& occurrences)
    {
        m_texts.resize(values.size());
        std::vector<bool> nulls(values.size());
        for (int i = 0; i < values.size(); ++i) {
            bool isNull;
            m_texts[i] = prepared::parameterText(values.at(i), isNull);
            nulls[i] = isNull;
        }
        m_pointers.reserve(occurrences.size());
        for (int name : occurrences)
            m_pointers.push_back(nulls[name] ? nullptr : m_texts[name].constData());
    }
    int count() const { return int(m_pointers.size()); }
    const char* const* pointers() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<const char*> m_pointers;
};

// The rows or the count of a successful answer; a DbError with the server's
// reason for a failed one. Frees `res` either way.
Result takeResult(PGconn* pg, PGresult* res)
{
    const auto& api = client::pq();
    const ExecStatusType status = api.PQresultStatus(res);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString reason = errorOf(pg, res);
        api.PQclear(res);
        throw DbError(reason);
    }
    Result r;
    const int columns = api.PQnfields(res);
    std::vector<Oid> types(columns);
    for (int c = 0; c < columns; ++c) {
        r.fields.push_back(QString::fromUtf8(api.PQfname(res, c)));
        types[c] = api.PQftype(res, c);
    }
    const int rows = api.PQntuples(res);
    r.reserveRows(rows);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            addPgValue(r, res, row, c, types[c]);
    r.affected = QByteArray(api.PQcmdTuples(res)).toInt();
    r.command = QByteArray(api.PQcmdStatus(res));
    api.PQclear(res);
    return r;
}

// ---- waiting for the server, bounded --------------------------------------------

// The answer to statements on the open session was lost: the server may or
// may not have run them, and may still keep the session.
AnswerLost answerLost(const QString& reason) { return AnswerLost(reason, Database::session()); }

// How long the server's answer may take, from now: StatementTimeout, or for
// a statement that may wait for another program's write that wait too.
class AnswerWait {
public:
    explicit AnswerWait(bool mayWaitForWriters)
        : m_seconds(Database::answerSeconds(mayWaitForWriters)), m_deadline(qint64(m_seconds) * 1000)
    {
    }
    const QDeadlineTimer& deadline() const { return m_deadline; }
    // The failure of a statement whose answer did not come in time.
    AnswerLost timedOut() const { return answerLost(noAnswerText(m_seconds)); }

private:
    int m_seconds;
    QDeadlineTimer m_deadline;
};

// Waits until the session's socket is ready for `events`; false when the
// deadline passed first.
bool waitForSocket(PGconn* pg, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        // An answer that keeps coming is cut at the deadline as a silent one is.
        if (deadline.hasExpired())
            return false;
        pollfd p{client::pq().PQsocket(pg), events, 0};
        const qint64 left = std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX);
        const int ready = ::poll(&p, 1, int(left));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true;  // libpq's next read reports the trouble
    }
}

// The server did not answer in time: the connection is reset under libpq,
// which sees the session as lost, so the driver's connection is reopened at
// the next statement. A reset, not a shutdown: a server still sending the
// rest of a long answer must fail at once, not wait for room in a socket that
// nobody reads any more. libpq keeps the descriptor's number until it closes
// the session, now on a socket whose other end is gone (it reads the end of
// the connection there), so no other file takes that number. No cancel is
// sent: a server or network that swallowed the statement swallows that too;
// the server ends the statement itself (statement_timeout), or as soon as it
// writes to the reset connection.
void dropSession(PGconn* pg)
{
    const auto& api = client::pq();
    const int socket = api.PQsocket(pg);
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    int ended[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ended) == 0) {
        ::close(ended[1]);
        if (::dup2(ended[0], socket) < 0)
            ::shutdown(socket, SHUT_RDWR);
        ::close(ended[0]);
    } else {
        ::shutdown(socket, SHUT_RDWR);
    }
    // libpq finds the session gone at its next read.
    for (int i = 0; i < 1000 && api.PQstatus(pg) != CONNECTION_BAD; ++i)
        api.PQconsumeInput(pg);
}

enum class Waited { Done, TimedOut };

// Sends everything libpq holds for the server (the session is non-blocking).
// A lost connection is Done: libpq reports it with the next result.
Waited flushAll(PGconn* pg, const QDeadlineTimer& deadline)
{
    const auto& api = client::pq();
    int pending;
    while ((pending = api.PQflush(pg)) == 1) {
        if (!waitForSocket(pg, POLLIN | POLLOUT, deadline)) {
            dropSession(pg);
            return Waited::TimedOut;
        }
        // A server that answers while it still reads must be read from.
        if (api.PQconsumeInput(pg) == 0)
            break;
    }
    return Waited::Done;
}

// Waits until libpq holds the next result, so that PQgetResult does not block.
Waited awaitResult(PGconn* pg, const QDeadlineTimer& deadline)
{
    const auto& api = client::pq();
    while (api.PQstatus(pg) != CONNECTION_BAD && api.PQisBusy(pg)) {
        if (!waitForSocket(pg, POLLIN, deadline)) {
            dropSession(pg);
            return Waited::TimedOut;
        }
        if (api.PQconsumeInput(pg) == 0)
            break;
    }
    return Waited::Done;
}

// Sends one command outside a pipeline and reads its answer within the
// statement limit. A DbError with the server's reason when it refused the
// command; AnswerLost when the answer did not come (the session was lost or
// the server did not answer in time), so the server may have run it.
template <typename SendCommand>
Result exchangeAtOnce(PGconn* pg, bool mayWaitForWriters, SendCommand sendCommand)
{
    const auto& api = client::pq();
    if (!sendCommand())
        throw DbError(errorOf(pg, nullptr));
    const AnswerWait wait(mayWaitForWriters);
    if (flushAll(pg, wait.deadline()) == Waited::TimedOut)
        throw wait.timedOut();
    PGresult* answer = nullptr;
    for (;;) {
        if (awaitResult(pg, wait.deadline()) == Waited::TimedOut) {
            api.PQclear(answer);
            throw wait.timedOut();
        }
        PGresult* res = api.PQgetResult(pg);
        if (!res)
            break;
        api.PQclear(answer);
        answer = res;
    }
    const bool refused = answer && api.PQresultErrorField(answer, PG_DIAG_SQLSTATE) != nullptr;
    if (!refused && api.PQstatus(pg) == CONNECTION_BAD) {
        const QString reason = errorOf(pg, answer);
        api.PQclear(answer);
        throw answerLost(reason);
    }
    if (!answer)
        throw answerLost(errorOf(pg, nullptr));
    return takeResult(pg, answer);
}

// Whether a statement sent now may wait for another program's write: one
// that writes, or any inside a transaction (the save's allotment lock).
bool mayWaitForWriters(PGconn* pg, bool writes)
{
    return writes || client::pq().PQtransactionStatus(pg) == PQTRANS_INTRANS;
}

} // namespace

bool execBounded(PGconn* pg, const char* sql)
{
    try {
        exchangeAtOnce(pg, false, [&] { return client::pq().PQsendQueryParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; });
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool inFailedTransaction(PGconn* pg)
{
    // After a failure of Qt's own statements the driver has read the error
    // but not the server's end of the answer, and the session's state shows
    // as "active" until someone does; the driver would drop the rest before
    // its next statement anyway.
    const AnswerWait wait(false);
    while (client::pq().PQtransactionStatus(pg) == PQTRANS_ACTIVE && awaitResult(pg, wait.deadline()) == Waited::Done) {
        PGresult* rest = client::pq().PQgetResult(pg);
        if (!rest)
            break;
        client::pq().PQclear(rest);
    }
    const PGTransactionStatusType status = client::pq().PQtransactionStatus(pg);
    return status != PQTRANS_IDLE && status != PQTRANS_INTRANS;
}

// ---- prepared statements ----------------------------------------------------------

Statement::Statement(PGconn* pg, const QString& text, const QStringList& parameters, int number)
    : m_pg(pg), m_name("zov_" + QByteArray::number(number)), m_writes(!prepared::isReading(text))
{
    m_sql = numberedParameters(text, parameters, m_occurrences).toUtf8();
}

Statement::~Statement()
{
    if (!m_pg || !m_onServer)
        return;
    execBounded(m_pg, ("DEALLOCATE " + m_name).constData());
}

Result Statement::run(const QVariantList& values)
{
    if (!m_onServer) {
        exchangeAtOnce(m_pg, false, [&] { return sendPrepare(); });
        prepareAnswered(true);
    }
    return exchangeAtOnce(m_pg, mayWaitForWriters(m_pg, m_writes), [&] { return sendRun(values); });
}

bool Statement::sendPrepare()
{
    m_prepareSent = client::pq().PQsendPrepare(m_pg, m_name.constData(), m_sql.constData(), int(m_occurrences.size()), nullptr) == 1;
    return m_prepareSent;
}

void Statement::prepareAnswered(bool ok)
{
    m_onServer = ok;
    m_prepareSent = false;
}

bool Statement::sendRun(const QVariantList& values)
{
    const PgParameters p(values, m_occurrences);
    return client::pq().PQsendQueryPrepared(m_pg, m_name.constData(), p.count(), p.pointers(), nullptr, nullptr, 0) == 1;
}

// ---- pipelines ---------------------------------------------------------------------

bool Pipeline::add(PGconn* pg, const std::shared_ptr<Statement>& statement, const QVariantList& values)
{
    if (m_sent.empty()) {
        // Told before anything is sent: inside a pipeline the session shows as busy.
        m_mayWaitForWriters = mayWaitForWriters(pg, statement->writes());
        if (client::pq().PQenterPipelineMode(pg) != 1)
            return false;
    } else if (statement->writes()) {
        m_mayWaitForWriters = true;
    }
    if (statement->needsPrepare()) {
        if (!statement->sendPrepare())
            return false;
        m_sent.push_back({statement, true});
    }
    if (!statement->sendRun(values))
        return false;
    m_sent.push_back({statement, false});
    return true;
}

Result Pipeline::finish(PGconn* pg)
{
    const auto& api = client::pq();
    const std::vector<Sent> sent = std::move(m_sent);
    m_sent.clear();
    const AnswerWait wait(m_mayWaitForWriters);
    const QDeadlineTimer& deadline = wait.deadline();
    QString failure;
    // A failure with the server's own code: a statement it refused. libpq's
    // report of a lost connection carries none.
    bool refused = false;
    size_t failedItem = 0;
    Result last;
    bool lastAnswered = false;
    bool ended = false;
    bool timedOut = false;
    if (api.PQpipelineSync(pg) == 1 && !(timedOut = flushAll(pg, deadline) == Waited::TimedOut)) {
        // Each statement's answer is its result followed by a null; the
        // pipeline ends with its sync.
        size_t item = 0;
        while (item <= sent.size()) {
            if (awaitResult(pg, deadline) == Waited::TimedOut) {
                timedOut = true;
                break;
            }
            PGresult* res = api.PQgetResult(pg);
            if (!res) {
                if (api.PQstatus(pg) == CONNECTION_BAD)
                    break;
                ++item;
                continue;
            }
            const ExecStatusType status = api.PQresultStatus(res);
            if (status == PGRES_PIPELINE_SYNC) {
                api.PQclear(res);
                ended = true;
                break;
            }
            const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!ok && status != PGRES_PIPELINE_ABORTED && failure.isEmpty()) {
                failure = errorOf(pg, res);
                refused = api.PQresultErrorField(res, PG_DIAG_SQLSTATE) != nullptr;
                failedItem = item;
            }
            if (item < sent.size() && sent[item].isPrepare)
                sent[item].statement->prepareAnswered(ok);
            if (ok && item + 1 == sent.size()) {
                last = takeResult(pg, res);
                lastAnswered = true;
                continue;
            }
            api.PQclear(res);
        }
    }
    api.PQexitPipelineMode(pg);
    if (ended && failure.isEmpty())
        return last;
    // The transaction is permanent once the server answered its COMMIT, even
    // when the connection fails before the pipeline's end.
    if (lastAnswered && last.command == "COMMIT")
        return last;
    // The server reported a failure and ran nothing after it: what the server
    // ended on (a statement refused, a session ended by the server) stops
    // there. A failure of the last statement itself counts only while the
    // session goes on; one that ends the session may come after its work.
    if (ended || (refused && failedItem + 1 < sent.size()))
        throw DbError(failure);
    if (timedOut)
        throw wait.timedOut();
    throw answerLost(failure.isEmpty() ? errorOf(pg, nullptr) : failure);
}

} // namespace db::pg
