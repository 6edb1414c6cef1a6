#include "db/StatementCache.h"

#include "db/ClientLibraries.h"
#include "db/Dialect.h"
#include "db/PreparedStatement.h"
#include "platform/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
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
        return t;
    }
};

std::shared_ptr<const SqlText> SqlText::empty() { return root(); }

std::shared_ptr<const SqlText> SqlText::withLine(const QString& line) const
{
    if (m_lastNext && m_lastLine == line)
        return m_lastNext;
    const auto found = m_next.constFind(line);
    if (found != m_next.constEnd()) {
        m_lastLine = line;
        m_lastNext = found.value();
        return found.value();
    }
    const QString text = m_lines == 0 ? line : m_text + QLatin1Char('\n') + line;
    std::shared_ptr<const SqlText> t = SqlTextTree::make(text, m_lines + 1);
    if (++g_textCount > kMaxTexts) {
        g_textCount = 0;
        root() = std::make_shared<SqlText>();
        return t;
    }
    m_next.insert(line, t);
    m_lastLine = line;
    m_lastNext = t;
    return t;
}

void SqlText::findParameters() const
{
    m_parameters = parameterNames(m_text);
    for (int i = 0; i < m_parameters.size(); ++i)
        m_parameterIndex.insert(m_parameters.at(i), i);
    m_parametersFound = true;
}

const QStringList& SqlText::parameters() const
{
    if (!m_parametersFound)
        findParameters();
    return m_parameters;
}

int SqlText::parameterIndex(const QString& name) const
{
    if (!m_parametersFound)
        findParameters();
    return m_parameterIndex.value(name, -1);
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

// After a failed statement: lets every prepared statement go.
void discardAfterFailure(QSqlDatabase& connection);

QVariant Result::value(int row, int column) const
{
    const int columns = int(fields.size());
    if (row < 0 || column < 0 || column >= columns || size_t(row) * columns + column >= m_cells.size())
        return QVariant();
    const Cell& c = m_cells[size_t(row) * columns + column];
    const auto text = [&] { return QByteArrayView(m_texts.data() + c.text.offset, c.text.size); };
    switch (c.kind) {
    case Cell::Null:
        return QVariant(QMetaType(c.nullType));
    case Cell::Integer:
        return c.integer;
    case Cell::Double:
        return c.real;
    case Cell::Bool:
        return c.integer != 0;
    case Cell::Text:
        return QString::fromUtf8(text());
    case Cell::Date:
        return QDate::fromString(QString::fromLatin1(text()), Qt::ISODate);
    case Cell::DateTime:
        return QDateTime::fromString(QString::fromLatin1(text()).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    case Cell::Bytes:
        return text().toByteArray();
    }
    return QVariant();
}

void Result::addNull(QMetaType type)
{
    Cell c{Cell::Null, {}};
    c.nullType = type.id();
    m_cells.push_back(c);
}

void Result::addInteger(qlonglong v)
{
    Cell c{Cell::Integer, {}};
    c.integer = v;
    m_cells.push_back(c);
}

void Result::addDouble(double v)
{
    Cell c{Cell::Double, {}};
    c.real = v;
    m_cells.push_back(c);
}

void Result::addBool(bool v)
{
    Cell c{Cell::Bool, {}};
    c.integer = v;
    m_cells.push_back(c);
}

void Result::addText(const char* utf8, qsizetype size, TextKind kind)
{
    if (kind == TextKind::Text) {
        while (size > 0 && utf8[size - 1] == ' ')
            --size;
    }
    static constexpr Cell::Kind kinds[] = {Cell::Text, Cell::Date, Cell::DateTime, Cell::Bytes};
    Cell c{kinds[int(kind)], {}};
    c.text.offset = qint32(m_texts.size());
    c.text.size = qint32(size);
    m_texts.insert(m_texts.end(), utf8, utf8 + size);
    m_cells.push_back(c);
}

QByteArray parameterText(const QVariant& v, bool& isNull)
{
    isNull = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
    if (isNull)
        return QByteArray();
    switch (v.typeId()) {
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

namespace {

class SqlitePrepared : public Prepared {
public:
    SqlitePrepared(sqlite3* db, const QString& text, const QStringList& parameters)
        : m_db(db), m_reading(isReading(text))
    {
        if (client::sqlite().sqlite3_prepare16_v2(db, text.utf16(), int(text.size() * sizeof(QChar)), &m_stmt, nullptr) != SQLITE_OK) {
            const QString reason = error();
            client::sqlite().sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw DbError(reason);
        }
        for (const QString& p : parameters)
            m_indexes.push_back(client::sqlite().sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + p).toUtf8().constData()));
        for (int i = 0; i < client::sqlite().sqlite3_column_count(m_stmt); ++i)
            m_fields.push_back(QString::fromUtf8(client::sqlite().sqlite3_column_name(m_stmt, i)));
    }
    ~SqlitePrepared() override { client::sqlite().sqlite3_finalize(m_stmt); }

    Result run(const QVariantList& values) override
    {
        const auto& api = client::sqlite();
        // Texts are bound without a copy; `values` outlives the run.
        std::vector<QString> texts(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            const int at = m_indexes.at(i);
            bool isNull;
            int rc;
            if (v.typeId() == QMetaType::Double) {
                rc = api.sqlite3_bind_double(m_stmt, at, v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                texts[i] = v.toString();
                rc = texts[i].isNull() ? api.sqlite3_bind_null(m_stmt, at)
                                       : api.sqlite3_bind_text16(m_stmt, at, texts[i].utf16(), int(texts[i].size() * sizeof(QChar)), SQLITE_STATIC);
            } else {
                const QByteArray text = parameterText(v, isNull);
                rc = isNull ? api.sqlite3_bind_null(m_stmt, at) : api.sqlite3_bind_text(m_stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                fail();
        }
        Result r;
        r.fields = m_fields;
        // Room for as much as the last run gave, in one allocation each.
        r.reserveRows(m_lastRows);
        r.reserveTexts(m_lastTextBytes);
        const int columns = int(m_fields.size());
        int rc;
        while ((rc = api.sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (api.sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER:
                    r.addInteger(api.sqlite3_column_int64(m_stmt, c));
                    break;
                case SQLITE_FLOAT:
                    r.addDouble(api.sqlite3_column_double(m_stmt, c));
                    break;
                case SQLITE_NULL:
                    r.addNull(QMetaType::fromType<QString>());
                    break;
                case SQLITE_BLOB:
                    r.addText(static_cast<const char*>(api.sqlite3_column_blob(m_stmt, c)), api.sqlite3_column_bytes(m_stmt, c),
                              Result::TextKind::Bytes);
                    break;
                default:
                    // Stored as UTF-8: kept as it is until read.
                    r.addText(reinterpret_cast<const char*>(api.sqlite3_column_text(m_stmt, c)), api.sqlite3_column_bytes(m_stmt, c));
                }
            }
        }
        if (rc != SQLITE_DONE)
            fail();
        r.affected = columns ? 0 : api.sqlite3_changes(m_db);
        m_lastRows = r.rowCount();
        m_lastTextBytes = r.textBytes();
        api.sqlite3_reset(m_stmt);
        api.sqlite3_clear_bindings(m_stmt);
        return r;
    }

private:
    QString error() const
    {
        const auto& api = client::sqlite();
        return errorText(QString::number(api.sqlite3_errcode(m_db) & 0xff), QString::fromUtf8(api.sqlite3_errmsg(m_db)),
                         m_reading);
    }
    [[noreturn]] void fail()
    {
        const QString reason = error();
        client::sqlite().sqlite3_reset(m_stmt);
        client::sqlite().sqlite3_clear_bindings(m_stmt);
        throw DbError(reason);
    }

    sqlite3* m_db;
    // A wait for another program's write ends a read with a message of its own.
    bool m_reading;
    sqlite3_stmt* m_stmt = nullptr;
    int m_lastRows = 0;
    qsizetype m_lastTextBytes = 0;
    QVector<int> m_indexes;
    QStringList m_fields;
};

// The server's reason for a failed result (the connection's when there is
// no result, as when the session is gone).
QString pgError(PGconn* pg, const PGresult* res)
{
    const auto& api = client::pq();
    QString message = res ? QString::fromUtf8(api.PQresultErrorMessage(res)).trimmed() : QString();
    if (message.isEmpty())
        message = QString::fromUtf8(api.PQerrorMessage(pg)).trimmed();
    const char* state = res ? api.PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return errorText(state ? QString::fromLatin1(state) : QString(), message);
}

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
            m_texts[i] = parameterText(values.at(i), isNull);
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
        const QString reason = pgError(pg, res);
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

// The moment the server's answer must have come by.
QDeadlineTimer answerDeadline() { return QDeadlineTimer(qint64(Database::statementTimeout()) * 1000); }

// Waits until the session's socket is ready for `events`; false when the
// deadline passed first.
bool waitForSocket(PGconn* pg, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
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

// The server did not answer in time. A cancel asks it to stop the statement;
// it goes from a thread of its own, since a frozen server never answers that
// either. The socket is then closed under libpq, which sees the session as
// lost, so the driver's connection is reopened at the next statement.
void dropSession(PGconn* pg)
{
    const auto& api = client::pq();
    if (PGcancel* cancel = api.PQgetCancel(pg)) {
        std::thread([cancel, api = &api] {
            char reason[256];
            api->PQcancel(cancel, reason, sizeof reason);
            api->PQfreeCancel(cancel);
        }).detach();
    }
    ::shutdown(api.PQsocket(pg), SHUT_RDWR);
    // Reads on to the end the shutdown made.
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

// What the operator is told when the server did not answer in time.
QString noAnswerText()
{
    return QStringLiteral("데이터베이스 서버가 %1초 동안 응답하지 않아 연결을 끊었습니다.\n"
                          "다음 작업은 새 연결로 합니다.")
        .arg(Database::statementTimeout());
}

// Sends one command outside a pipeline and reads its answer within the
// statement limit. A DbError with the server's reason when it refused the
// command; AnswerLost when the answer did not come (the session was lost or
// the server did not answer in time), so the server may have run it.
template <typename SendCommand>
Result exchangeAtOnce(PGconn* pg, SendCommand sendCommand)
{
    const auto& api = client::pq();
    if (!sendCommand())
        throw DbError(pgError(pg, nullptr));
    const QDeadlineTimer deadline = answerDeadline();
    if (flushAll(pg, deadline) == Waited::TimedOut)
        throw AnswerLost(noAnswerText());
    PGresult* answer = nullptr;
    for (;;) {
        if (awaitResult(pg, deadline) == Waited::TimedOut) {
            api.PQclear(answer);
            throw AnswerLost(noAnswerText());
        }
        PGresult* res = api.PQgetResult(pg);
        if (!res)
            break;
        api.PQclear(answer);
        answer = res;
    }
    const bool refused = answer && api.PQresultErrorField(answer, PG_DIAG_SQLSTATE) != nullptr;
    if (!refused && api.PQstatus(pg) == CONNECTION_BAD) {
        const QString reason = pgError(pg, answer);
        api.PQclear(answer);
        throw AnswerLost(reason);
    }
    if (!answer)
        throw AnswerLost(pgError(pg, nullptr));
    return takeResult(pg, answer);
}

// Runs a statement that is not prepared and whose answer only ends it
// (DEALLOCATE, ROLLBACK); false when the server refused it, the session is
// lost or the server did not answer in time.
bool execBounded(PGconn* pg, const char* sql)
{
    try {
        exchangeAtOnce(pg, [&] { return client::pq().PQsendQueryParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; });
        return true;
    } catch (const DbError&) {
        return false;
    }
}

class PgPrepared : public Prepared {
public:
    // Prepared on the server by the first run, or sent ahead of it in a pipeline.
    PgPrepared(PGconn* pg, const QString& text, const QStringList& parameters, int number)
        : m_pg(pg), m_name("zov_" + QByteArray::number(number))
    {
        m_sql = numberedParameters(text, parameters, m_occurrences).toUtf8();
    }
    ~PgPrepared() override
    {
        if (!m_pg || !m_onServer)
            return;
        execBounded(m_pg, ("DEALLOCATE " + m_name).constData());
    }
    void sessionGone() override { m_pg = nullptr; }

    // A libpq without pipelines: one command at a time, each answered before
    // the next goes out.
    Result run(const QVariantList& values) override
    {
        if (!m_onServer) {
            exchangeAtOnce(m_pg, [&] { return sendPrepare(); });
            prepareAnswered(true);
        }
        return exchangeAtOnce(m_pg, [&] { return sendRun(values); });
    }

    // Runs go in a pipeline: the server's preparation, once, ahead of the first run.
    bool needsPrepare() const { return !m_onServer && !m_prepareSent; }
    bool sendPrepare()
    {
        m_prepareSent = client::pq().PQsendPrepare(m_pg, m_name.constData(), m_sql.constData(), int(m_occurrences.size()), nullptr) == 1;
        return m_prepareSent;
    }
    void prepareAnswered(bool ok)
    {
        m_onServer = ok;
        m_prepareSent = false;
    }
    bool sendRun(const QVariantList& values)
    {
        const PgParameters p(values, m_occurrences);
        return client::pq().PQsendQueryPrepared(m_pg, m_name.constData(), p.count(), p.pointers(), nullptr, nullptr, 0) == 1;
    }

private:
    PGconn* m_pg;
    QByteArray m_name;
    QByteArray m_sql;
    QVector<int> m_occurrences;
    bool m_onServer = false;
    bool m_prepareSent = false;
};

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
    // Sent in a pipeline (PostgreSQL), answers not read yet: the server's
    // preparations and runs, in the order sent.
    struct Sent {
        std::shared_ptr<PgPrepared> statement;
        bool isPrepare;
    };
    std::vector<Sent> sent;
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
        sent.clear();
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
    if (!pg)
        return false;
    // After a failure of Qt's own statements the driver has read the error
    // but not the server's end of the answer, and the session's state shows
    // as "active" until someone does; the driver would drop the rest before
    // its next statement anyway.
    const QDeadlineTimer deadline = answerDeadline();
    while (client::pq().PQtransactionStatus(pg) == PQTRANS_ACTIVE && awaitResult(pg, deadline) == Waited::Done) {
        PGresult* rest = client::pq().PQgetResult(pg);
        if (!rest)
            break;
        client::pq().PQclear(rest);
    }
    const PGTransactionStatusType status = client::pq().PQtransactionStatus(pg);
    return status != PQTRANS_IDLE && status != PQTRANS_INTRANS;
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
    } else if (c.sent.empty() && !c.discarded.empty() && !inFailedTransaction(connection)) {
        releaseDiscarded(connection);
    }
    const auto found = c.statements.constFind(text.get());
    if (found != c.statements.constEnd())
        return found.value().statement;

    std::shared_ptr<Prepared> made;
    try {
        const QString& adapted = text->adapted(c.dialect);
        if (PGconn* pg = pgConnection(connection))
            made = std::make_shared<PgPrepared>(pg, adapted, text->parameters(), ++c.made);
        else if (sqlite3* db = sqliteConnection(connection))
            made = c.throughQt ? prepareThroughQt(connection, adapted, text->parameters())
                               : std::make_shared<SqlitePrepared>(db, adapted, text->parameters());
        else
            throw DbError(QStringLiteral("데이터베이스 드라이버 '%1'을(를) 지원하지 않습니다.").arg(connection.driverName()));
    } catch (const DbError&) {
        discardAfterFailure(connection);
        throw;
    }
    c.statements.insert(text.get(), Entry{text, made});
    return made;
}

// Ends the pipeline: reads every answer sent, leaves pipeline mode, and
// returns the last statement's result. A DbError with the first failure the
// server reported (it skipped the statements after a failed one); AnswerLost
// when the answers stopped short of the last one without such a failure (the
// connection was lost, or the server did not answer in time).
Result readPipeline(PGconn* pg, Cache& c)
{
    const auto& api = client::pq();
    const std::vector<Cache::Sent> sent = std::move(c.sent);
    c.sent.clear();
    const QDeadlineTimer deadline = answerDeadline();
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
                failure = pgError(pg, res);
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
        throw AnswerLost(noAnswerText());
    throw AnswerLost(failure.isEmpty() ? pgError(pg, nullptr) : failure);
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
    Cache& c = cache();
    const auto p = std::static_pointer_cast<PgPrepared>(statement(connection, text));
    const auto& api = client::pq();
    if (c.sent.empty() && api.PQenterPipelineMode(pg) != 1) {
        const QString reason = pgError(pg, nullptr);
        discardAfterFailure(connection);
        throw DbError(reason);
    }
    bool queued = true;
    if (p->needsPrepare()) {
        queued = p->sendPrepare();
        if (queued)
            c.sent.push_back({p, true});
    }
    if (queued) {
        queued = p->sendRun(values);
        if (queued)
            c.sent.push_back({p, false});
    }
    if (!queued) {
        // libpq refused to queue it (the session is gone, most likely).
        const QString reason = pgError(pg, nullptr);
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
    if (c.sent.empty())
        return Result();
    PGconn* pg = pgConnection(connection);
    try {
        if (!pg || !isCurrent(c, connection)) {
            c.sent.clear();
            throw DbError(QStringLiteral("보낸 문장의 연결이 이미 닫혔습니다."));
        }
        return readPipeline(pg, c);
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
        execBounded(pg, "ROLLBACK");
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

bool sessionLost(const QSqlDatabase& connection)
{
    PGconn* pg = pgConnection(connection);
    return pg && client::pq().PQstatus(pg) == CONNECTION_BAD;
}

} // namespace prepared
} // namespace db
