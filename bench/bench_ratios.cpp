// What the programs cost beyond the database: every statement they send, run
// through the program's own statement object and through the bare client
// library (the SQLite C API, libpq) with the same text and values, interleaved
// in one process on the same files and databases. Also: a 4-line save from
// start to finish, the lookup search over 100,000 clients, the memory a list
// of 10,000 rows takes, saves per date from 1, 8 and 50 processes on one
// PostgreSQL, and start-up to the first paint against a window with one label.
//
//   bench_ratios [--runs N] [--years N] [--sqlite FILE] [--postgres NAME] [--keep]
//                [--sqlite-only | --postgres-only] [--no-saves] [--no-startup]
//
// Without --sqlite / --postgres the voucher table is made here, as
// bench_voucher_list makes it (about 1.1 million rows); --keep keeps it for the
// next run. PostgreSQL uses ZOV_TEST_PG_HOST / _PORT / _USER.

#include "BenchData.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/SqlScript.h"
#include "entry/EntryForm.h"
#include "entry/PrintStatements.h"
#include "entry/Program.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStatements.h"
#include "entry/VoucherStore.h"
#include "lookup/LookupStatements.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <numeric>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

// ---- bare clients ---------------------------------------------------------------

// A value as the program holds it when it binds one: a text, a number or a
// time. The bare clients start from the same values and do only what their
// library needs to take them.
struct BareValue {
    enum Kind { Text, Number, Time } kind = Text;
    QString text;
    double number = 0;
    QDateTime time;
};
using BareValues = std::vector<BareValue>;

// An empty text is sent as '', never NULL, as the program sends it.
BareValue bareText(const QString& text) { return {BareValue::Text, text.isNull() ? QStringLiteral("") : text, 0, {}}; }

BareValue bareValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return {BareValue::Number, {}, v.toDouble(), {}};
    if (v.typeId() == QMetaType::QDateTime)
        return {BareValue::Time, {}, 0, v.toDateTime()};
    return bareText(v.toString());
}

// The time as both servers take a timestamp text, as the program sends it.
QByteArray timeText(const QDateTime& t) { return t.toString(Qt::ISODateWithMs).toUtf8(); }

// One statement through the client library alone, prepared once before it is
// timed and run again with new values. A run binds the values by position,
// reads every value of every row, and returns the rows read or touched.
class BareStatement {
public:
    explicit BareStatement(const QString& text) : m_names(db::parameterNames(text)) {}
    virtual ~BareStatement() = default;
    // `firstValue`, when given, gets the first value of the first row.
    virtual int run(const BareValues& values, QByteArray* firstValue = nullptr) = 0;
    // The values of `params` in the order of the statement's parameters;
    // made before the run that takes them, like the program's own values.
    BareValues values(const Params& params) const
    {
        BareValues v(m_names.size());
        for (const auto& [name, value] : params) {
            const int at = int(m_names.indexOf(name));
            if (at >= 0)
                v[at] = bareValue(value);
        }
        return v;
    }

protected:
    QStringList m_names;  // each once, in the order of the text
};

class BareClient {
public:
    virtual ~BareClient() = default;
    virtual std::unique_ptr<BareStatement> prepare(const QString& adaptedText) = 0;
    virtual void exec(const QString& sql) = 0;
    // For untimed work (filling tables): prepared on first use, kept by text.
    int run(const QString& adaptedText, const Params& params)
    {
        std::unique_ptr<BareStatement>& s = m_kept[adaptedText];
        if (!s)
            s = prepare(adaptedText);
        return s->run(s->values(params));
    }

protected:
    // Let go before the connection closes.
    void releaseKept() { m_kept.clear(); }

private:
    std::map<QString, std::unique_ptr<BareStatement>> m_kept;
};

class BareSqliteStatement : public BareStatement {
public:
    BareSqliteStatement(sqlite3* db, const QString& text) : BareStatement(text), m_db(db)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail(text);
        for (const QString& name : std::as_const(m_names))
            m_indexes.push_back(sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + name).toUtf8().constData()));
    }
    ~BareSqliteStatement() override { sqlite3_finalize(m_stmt); }

    int run(const BareValues& values, QByteArray* firstValue) override
    {
        for (size_t i = 0; i < values.size(); ++i) {
            const BareValue& v = values[i];
            int rc;
            switch (v.kind) {
            case BareValue::Text:
                // Bound where it is, as UTF-16, as the program binds a text.
                rc = sqlite3_bind_text16(m_stmt, m_indexes[i], v.text.utf16(), int(v.text.size() * sizeof(QChar)), SQLITE_STATIC);
                break;
            case BareValue::Number:
                rc = sqlite3_bind_double(m_stmt, m_indexes[i], v.number);
                break;
            default: {
                const QByteArray t = timeText(v.time);
                rc = sqlite3_bind_text(m_stmt, m_indexes[i], t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
            if (rc != SQLITE_OK)
                fail(QStringLiteral("bind"));
        }
        int rows = 0;
        int rc;
        const int columns = sqlite3_column_count(m_stmt);
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            if (rows == 0 && firstValue)
                *firstValue = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, 0)), sqlite3_column_bytes(m_stmt, 0));
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER:
                    sqlite3_column_int64(m_stmt, c);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_column_double(m_stmt, c);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    sqlite3_column_text(m_stmt, c);
                    sqlite3_column_bytes(m_stmt, c);
                }
            }
        }
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("step"));
        return columns ? rows : sqlite3_changes(m_db);
    }

private:
    [[noreturn]] void fail(const QString& what)
    {
        throw DbError(QStringLiteral("bare SQLite: %1 in %2").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), what.simplified().left(80)));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<int> m_indexes;
};

class BareSqlite : public BareClient {
public:
    // On the program's own connection: same page cache, same locks.
    explicit BareSqlite(sqlite3* db) : m_db(db) {}
    ~BareSqlite() override { releaseKept(); }
    std::unique_ptr<BareStatement> prepare(const QString& text) override
    {
        return std::make_unique<BareSqliteStatement>(m_db, text);
    }
    void exec(const QString& sql) override
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("bare SQLite: %1 in %2").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), sql.simplified().left(80)));
    }

private:
    sqlite3* m_db;
};

[[noreturn]] void pgFail(PGconn* conn, PGresult* r, const QString& text)
{
    const QString error = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
    PQclear(r);
    throw DbError(QStringLiteral("libpq: %1 in %2").arg(error, text.simplified().left(80)));
}

void pgCheck(PGconn* conn, PGresult* r, const QString& text)
{
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        pgFail(conn, r, text);
    PQclear(r);
}

class BarePgStatement : public BareStatement {
public:
    // The text goes to the server as the program's cache sends it, one $n per
    // place a value stands, so the server parses and plans the same statement.
    BarePgStatement(PGconn* conn, const QString& text, int number)
        : BareStatement(text), m_conn(conn), m_name("bare_" + QByteArray::number(number)), m_text(text)
    {
        const QByteArray sql = db::numberedParameters(text, m_names, m_occurrences).toUtf8();
        pgCheck(m_conn, PQprepare(m_conn, m_name.constData(), sql.constData(), int(m_occurrences.size()), nullptr), text);
    }
    ~BarePgStatement() override { PQclear(PQexec(m_conn, ("DEALLOCATE " + m_name).constData())); }

    int run(const BareValues& values, QByteArray* firstValue) override
    {
        const Values v(values, m_occurrences);
        PGresult* r = PQexecPrepared(m_conn, m_name.constData(), v.count(), v.pointers(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            pgFail(m_conn, r, m_text);
        const int rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c) {
                PQgetvalue(r, row, c);
                PQgetlength(r, row, c);
            }
        if (firstValue && rows > 0)
            *firstValue = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
        const int count = status == PGRES_COMMAND_OK ? atoi(PQcmdTuples(r)) : rows;
        PQclear(r);
        return count;
    }
    // In a pipeline: queued, answered at the pipeline's end.
    void send(const BareValues& values)
    {
        const Values v(values, m_occurrences);
        if (PQsendQueryPrepared(m_conn, m_name.constData(), v.count(), v.pointers(), nullptr, nullptr, 0) != 1)
            pgFail(m_conn, nullptr, m_text);
    }

private:
    // The values as libpq takes them: texts in UTF-8, one pointer per place.
    class Values {
    public:
        Values(const BareValues& values, const QVector<int>& occurrences)
        {
            m_texts.reserve(values.size());
            for (const BareValue& v : values)
                m_texts.push_back(v.kind == BareValue::Text     ? v.text.toUtf8()
                                  : v.kind == BareValue::Number ? QByteArray::number(v.number, 'g', QLocale::FloatingPointShortest)
                                                                : timeText(v.time));
            m_pointers.reserve(occurrences.size());
            for (int at : occurrences)
                m_pointers.push_back(m_texts[at].constData());
        }
        int count() const { return int(m_pointers.size()); }
        const char* const* pointers() const { return m_pointers.data(); }

    private:
        std::vector<QByteArray> m_texts;
        std::vector<const char*> m_pointers;
    };
    PGconn* m_conn;
    QByteArray m_name;
    QString m_text;
    QVector<int> m_occurrences;
};

class BarePostgres : public BareClient {
public:
    // On the program's own session: the same server process and settings.
    explicit BarePostgres(PGconn* conn) : m_conn(conn), m_owned(false) {}
    explicit BarePostgres(const QString& database)
    {
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(qEnvironmentVariable("ZOV_TEST_PG_HOST"))
                                    .arg(qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT") > 0 ? qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT") : 5432)
                                    .arg(qEnvironmentVariable("ZOV_TEST_PG_USER", QStringLiteral("postgres")), database)
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DbError(QStringLiteral("libpq: ") + QString::fromUtf8(PQerrorMessage(m_conn)));
        PQsetNoticeReceiver(m_conn, [](void*, const PGresult*) {}, nullptr);
        // As the programs' sessions: a plan per run, for its values.
        exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
    }
    ~BarePostgres() override
    {
        releaseKept();
        if (m_owned)
            PQfinish(m_conn);
    }
    std::unique_ptr<BareStatement> prepare(const QString& text) override
    {
        return std::make_unique<BarePgStatement>(m_conn, text, ++m_made);
    }
    void send(BareStatement& s, const BareValues& values) { static_cast<BarePgStatement&>(s).send(values); }
    void exec(const QString& sql) override { pgCheck(m_conn, PQexec(m_conn, sql.toUtf8().constData()), sql); }

    // Statements sent with BarePgStatement::send() go out together, in one
    // round trip, when the pipeline ends.
    void beginPipeline()
    {
        if (PQenterPipelineMode(m_conn) != 1)
            pgFail(m_conn, nullptr, QStringLiteral("pipeline"));
    }
    // Reads the answers of the `sent` statements; returns the first value of
    // the last one that has rows, and the last one's command tag.
    QByteArray endPipeline(int sent, QByteArray* lastCommand = nullptr)
    {
        if (PQpipelineSync(m_conn) != 1)
            pgFail(m_conn, nullptr, QStringLiteral("pipeline sync"));
        QByteArray value;
        for (int i = 0; i < sent; ++i) {
            PGresult* r = PQgetResult(m_conn);
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                pgFail(m_conn, r, QStringLiteral("a statement of the pipeline"));
            if (PQntuples(r) > 0)
                value = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
            if (lastCommand && i + 1 == sent)
                *lastCommand = PQcmdStatus(r);
            PQclear(r);
            PQgetResult(m_conn);  // the null that ends each answer
        }
        PGresult* sync = PQgetResult(m_conn);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            pgFail(m_conn, sync, QStringLiteral("pipeline end"));
        PQclear(sync);
        PQexitPipelineMode(m_conn);
        return value;
    }

private:
    PGconn* m_conn = nullptr;
    bool m_owned = true;
    int m_made = 0;
};

// ---- the statements -------------------------------------------------------------

struct Statement {
    QString name;
    QStringList sql;
    Params params;
    bool writes = false;
    // A write that needs a new key per run (the insert): fills it in.
    std::function<Params(int run)> paramsForRun;
};

// The entry form's insert of one voucher row.
const QStringList kInsert = vouchersql::insertSql();

// The insert's values for one row, named as the entry form binds them.
Params insertParams(const bench::Row& r)
{
    const QStringList columns = QString::fromLatin1(kColumns).split(QLatin1Char(','));
    const QVariantList v = values(r);
    Params p;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral("tb") + columns.at(i).trimmed();
        if (i == 28)
            p.append({name, QDateTime::fromString(r.endDay, QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
        else
            p.append({name, v.at(i)});
    }
    return p;
}

QList<Statement> statements(const Case& c, const QStringList& voucherList, const QString& lookupName)
{
    const QString pattern = QLatin1Char('%') + c.date + c.bon() + QLatin1Char('%');
    QList<Statement> list{
        {QStringLiteral("branch list"),
         {QStringLiteral(" Select  Kubun_Code, ( rtrim(Kubun_Name) + '/' + rtrim(Kubun_JangSo) ) As Total"),
          QStringLiteral(" From    Kubun_Table"), QStringLiteral(" Order   By   Kubun_Code")},
         {}},
        {QStringLiteral("voucher list"), voucherList, {{QStringLiteral("tbDKubun"), pattern}}},
        {QStringLiteral("voucher number"),
         // As nextVoucherNumber() sends it.
         {QStringLiteral("Select  Serial_Max = max(Serial_Zov)"), QStringLiteral("From    Account_Zov_AA"),
          QStringLiteral("Where   rtrim(Date_Day) = :tbDate_Day")},
         {{QStringLiteral("tbDate_Day"), c.date}}},
    };
    Statement insert{QStringLiteral("insert (rolled back)"), kInsert, {}, true};
    insert.paramsForRun = [c](int run) {
        const QString number = QStringLiteral("%1-%2").arg(c.date).arg(90000000 + run, 8, 10, QLatin1Char('0'));
        return insertParams(newVoucherRow(c.date, QStringLiteral("00004"), number, 1, QStringLiteral("01")));
    };
    list << insert;
    for (const KeyStatement& k : keyStatements(c))
        list << Statement{k.name, k.sql, k.params, k.writes};
    list << Statement{QStringLiteral("print rows"), printsql::printSql(),
                      {{QStringLiteral("tbDateDay"), c.date}, {QStringLiteral("tbKubunBon"), c.bon()},
                       {QStringLiteral("tbSerialZov"), c.number}, {QStringLiteral("tbCount"), QStringLiteral("06")}}};
    const Profile& p = profileZov_Project8();
    list << Statement{QStringLiteral("debit accounts"), p.debitAccountSql, {{QStringLiteral("tbac_name"), QStringLiteral("%비%")}}}
         << Statement{QStringLiteral("credit accounts"), p.creditAccountSql, {{QStringLiteral("tbac_name"), QStringLiteral("%%")}}}
         << Statement{QStringLiteral("clients and banks (100,000)"), lookup::clientBankSql(-1),
                      {{QStringLiteral("tbName"), QLatin1Char('%') + lookupName + QLatin1Char('%')}}}
         << Statement{QStringLiteral("clients and banks, \"한국\""), lookup::clientBankSql(-1), {{QStringLiteral("tbName"), QStringLiteral("%한국%")}}}
         << Statement{QStringLiteral("employees"), lookup::employeeSql(), {{QStringLiteral("tbName"), QStringLiteral("%김%")}}}
         << Statement{QStringLiteral("departments"), lookup::departmentSql(), {{QStringLiteral("tbName"), QStringLiteral("%%")}}}
         << Statement{QStringLiteral("projects"), lookup::projectSql(), {{QStringLiteral("tbName"), QStringLiteral("%%")}}}
         << Statement{QStringLiteral("items"), lookup::itemSql(), {{QStringLiteral("tbName"), QStringLiteral("%%")}}};
    return list;
}

// The program's side: the statement object, its text rebuilt before the run
// as the forms do.
int runProgram(db::Query& q, const Statement& s, const Params& params)
{
    q.setSql(s.sql);
    setParams(q, params);
    if (!s.writes) {
        q.open();
        return q.recordCount();
    }
    return q.execSql();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}


void report(const QString& name, double program, double bare, const QString& note = QString())
{
    out(QStringLiteral("%1%2%3%4  %5")
            .arg(name, -34)
            .arg(ms(program), 10)
            .arg(ms(bare), 10)
            .arg(QString::number(bare > 0 ? program / bare : 0, 'f', 2) + QLatin1Char('x'), 8)
            .arg(note));
}

double elapsedMs(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double timed(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return elapsedMs(t);
}

struct Pair {
    double program = 0, bare = 0;
};

// Medians of `runs` runs of each side after one warm-up run of each (run -1),
// interleaved, each side going first every other run. A side returns the
// milliseconds it timed.
Pair interleaved(int runs, const std::function<double(int run)>& program, const std::function<double(int run)>& bare)
{
    std::vector<double> p, b;
    for (int run = -1; run < runs; ++run) {
        double pm, bm;
        if (run % 2 == 0) {
            pm = program(run);
            bm = bare(run);
        } else {
            bm = bare(run);
            pm = program(run);
        }
        if (run >= 0) {
            p.push_back(pm);
            b.push_back(bm);
        }
    }
    return {median(p), median(b)};
}

// The stored rows of one date, every value or NULL, for checking that the
// program and the bare client wrote the same.
QStringList storedRows(const QString& date)
{
    db::Query q(QStringLiteral("Query_Check"));
    q.setSql({QStringLiteral("Select * From Account_Zov_AA Where rtrim(Date_Day) = :tbDate Order By Serial")});
    q.setText(QStringLiteral("tbDate"), date);
    q.open();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList values;
        for (int f = 0; f < q.fieldCount(); ++f) {
            const QVariant v = q.value(r, f);
            values << (v.isNull() ? QStringLiteral("NULL") : db::Query::asString(v));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The machine's load over the last minute, for the conditions of a figure.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QStringLiteral("?");
}

// After the rows a section wrote are deleted again: PostgreSQL's trigram
// index keeps new entries in a pending list that every search reads until a
// vacuum, which would slow the next sections' lists by tens of ms.
void restore(BareClient& bare, bool pg)
{
    if (pg)
        bare.exec(QStringLiteral("VACUUM ANALYZE Account_Zov_AA"));
}

// ---- memory -------------------------------------------------------------------

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// ---- saves per date (child processes) -----------------------------------------------

// One save of a voucher of one line (two rows) through the program's save routine.
void saveOneLine(db::Query& queryMax, db::Query& querySql, const QString& date, const QString& bon)
{
    saveNewVoucher(queryMax, querySql, newVoucher(date, bon, 1));
}

// --save-worker DATE START_MS SECONDS INTERVAL_MS: saves until the time is up,
// starting at START_MS (epoch), one save every INTERVAL_MS (0: back to back);
// prints each save's duration in microseconds.
int saveWorker(const QStringList& args)
{
    const QString date = args.value(0);
    const qint64 start = args.value(1).toLongLong();
    const double seconds = args.value(2).toDouble();
    const double interval = args.value(3).toDouble();
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::Query querySql(QStringLiteral("Query_Sql"));
    db::Database::connection();
    std::vector<qint64> micros;
    const qint64 end = start + qint64(seconds * 1000);
    // Paced savers start at a random phase, so their saves do not come in bursts.
    const double phase = interval > 0 ? double(QRandomGenerator::global()->bounded(int(interval))) : 0;
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    for (int k = 0;; ++k) {
        if (interval > 0) {
            const qint64 due = start + qint64(phase + k * interval);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (due > now)
                QThread::msleep(due - now);
        }
        if (QDateTime::currentMSecsSinceEpoch() >= end)
            break;
        QElapsedTimer t;
        t.start();
        try {
            saveOneLine(queryMax, querySql, date, QStringLiteral("00003"));
        } catch (const ZovError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        micros.push_back(t.nsecsElapsed() / 1000);
    }
    for (qint64 m : micros)
        std::printf("%lld\n", static_cast<long long>(m));
    return 0;
}

struct SaveRun {
    double savesPerSecond = 0, p50 = 0, p99 = 0;
    int saves = 0;
};

SaveRun savesPerDate(const QString& aliasPath, const QString& date, int processes, double seconds, double offeredPerSecond)
{
    const double interval = offeredPerSecond > 0 ? 1000.0 * processes / offeredPerSecond : 0;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500 + 20 * processes;
    std::vector<std::unique_ptr<QProcess>> workers;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), aliasPath);
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--save-worker"), date, QString::number(start), QString::number(seconds), QString::number(interval)});
        workers.push_back(std::move(p));
    }
    std::vector<double> latencies;
    for (auto& p : workers) {
        p->waitForFinished(int(seconds * 1000) + 60000);
        if (p->exitCode() != 0)
            out(QStringLiteral("  a saver failed: ") + QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                latencies.push_back(line.toDouble() / 1000.0);
    }
    SaveRun r;
    r.saves = int(latencies.size());
    r.savesPerSecond = double(latencies.size()) / seconds;
    r.p50 = percentile(latencies, 0.50);
    r.p99 = percentile(latencies, 0.99);
    return r;
}

// ---- start-up (child processes) -----------------------------------------------------

double startupMs(const QString& what, const QString& aliasPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), aliasPath);
    p.setProcessEnvironment(env);
    const QString firstPaint = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_first_paint");
    QElapsedTimer t;
    t.start();
    if (what == QLatin1String("bare label"))
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_label_window"), {});
    else
        p.start(firstPaint, {what});
    p.waitForFinished(30000);
    const double elapsed = elapsedMs(t);
    if (p.exitCode() != 0)
        throw DbError(QStringLiteral("start-up of %1 failed: %2").arg(what, QString::fromLocal8Bit(p.readAllStandardError())));
    // The process ended at its first paint and left its instance lock and
    // socket behind; a program that starts normally finds neither.
    const QString marker = SingleInstance(SingleInstance::instanceName(firstPaint)).markerPath();
    QFile::remove(marker + QStringLiteral(".lock"));
    QFile::remove(marker + QStringLiteral(".socket"));
    return elapsed;
}

// ---- the save with the client library alone -----------------------------------------

const QString kNumberSql = QStringLiteral("Select  Serial_Max = max(Serial_Zov)\nFrom    Account_Zov_AA\nWhere   rtrim(Date_Day) = :tbDate_Day");

// The program's save of a new voucher (saveNewVoucher) done with the client
// library alone: the date's allotment, the largest number, two rows a line,
// the commit; the same statements and values, prepared before.
class BareSave {
public:
    BareSave(BareClient& bare, db::Dialect dialect) : m_bare(bare), m_pg(dialect == db::Dialect::PostgreSQL)
    {
        auto prepare = [&](const QString& sql) { return bare.prepare(db::adaptSql(sql, dialect)); };
        m_begin = prepare(m_pg ? QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED") : QStringLiteral("BEGIN IMMEDIATE"));
        m_number = prepare(kNumberSql);
        m_insert = prepare(kInsert.join(QLatin1Char('\n')));
        m_commit = prepare(QStringLiteral("COMMIT"));
        if (m_pg) {
            m_keepPlans = prepare(QStringLiteral("SET LOCAL plan_cache_mode = auto"));
            m_lock = prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:date))"));
        }
        // rowValues() lays the values out in the order of the insert's text.
        QStringList expected;
        for (const QString& column : QString::fromLatin1(kColumns).split(QLatin1Char(',')))
            expected << QStringLiteral("tb") + column.trimmed();
        if (m_insert->values({}).size() != size_t(expected.size()) || db::parameterNames(kInsert.join(QLatin1Char('\n'))) != expected)
            throw DbError(QStringLiteral("bench: the insert's parameters are not in the order of its columns"));
    }

    // On PostgreSQL in two round trips, as the program sends it: the BEGIN,
    // the plan setting, the lock and the read of the largest number in a
    // pipeline; then the rows and the COMMIT in another.
    void savePipelined(const NewVoucher& v)
    {
        auto& pg = static_cast<BarePostgres&>(m_bare);
        const BareValues date{bareText(v.dateText)};
        pg.beginPipeline();
        pg.send(*m_begin, {});
        pg.send(*m_keepPlans, {});
        pg.send(*m_lock, date);
        pg.send(*m_number, date);
        const QString number = nextNumber(v.dateText, pg.endPipeline(4));
        const QDateTime now = QDateTime::currentDateTime();
        pg.beginPipeline();
        for (const VoucherLine& line : v.lines) {
            pg.send(*m_insert, rowValues(v, number, line.lineText, QStringLiteral("01"), line.debit, now));
            pg.send(*m_insert, rowValues(v, number, line.lineText, QStringLiteral("02"), line.credit, now));
        }
        pg.send(*m_commit, {});
        QByteArray command;
        pg.endPipeline(int(v.lines.size()) * 2 + 1, &command);
        if (command != "COMMIT")
            throw DbError(QStringLiteral("bare save: the server answered %1").arg(QString::fromLatin1(command)));
    }

    // One statement at a time, each answer awaited: on PostgreSQL 12 round
    // trips for 4 lines (BEGIN, lock, number, 8 rows, COMMIT), every row
    // planned for its values as the session plans everything. Returns the
    // milliseconds of the COMMIT.
    double saveOneByOne(const NewVoucher& v)
    {
        const BareValues date{bareText(v.dateText)};
        m_begin->run({});
        if (m_pg)
            m_lock->run(date);
        QByteArray largest;
        m_number->run(date, &largest);
        const QString number = nextNumber(v.dateText, largest);
        const QDateTime now = QDateTime::currentDateTime();
        for (const VoucherLine& line : v.lines) {
            m_insert->run(rowValues(v, number, line.lineText, QStringLiteral("01"), line.debit, now));
            m_insert->run(rowValues(v, number, line.lineText, QStringLiteral("02"), line.credit, now));
        }
        QElapsedTimer t;
        t.start();
        m_commit->run({});
        return double(t.nsecsElapsed()) / 1e6;
    }

private:
    static QString nextNumber(const QString& date, const QByteArray& largest)
    {
        if (largest.isEmpty())
            return date + QStringLiteral("-00000001");
        return QStringLiteral("%1-%2").arg(date).arg(largest.mid(11, 8).toInt() + 1, 8, 10, QLatin1Char('0'));
    }
    // One row's values in the order of the insert's parameters.
    static BareValues rowValues(const NewVoucher& v, const QString& number, const QString& line, const QString& side,
                                const VoucherRowValues& r, const QDateTime& now)
    {
        const auto text = bareText;
        auto amount = [](double d) { return BareValue{BareValue::Number, {}, d, {}}; };
        return {text(voucherRowKey(v.branchCode, number, line, v.formKind + QLatin1Char('*') + side)),
                text(number), text(line), text(side), text(v.dateText.mid(5, 2)), text(v.dateText.left(4)),
                text(v.dateText), text(QStringLiteral("AA")), text(v.branchCode), text(QStringLiteral("3")),
                text(QStringLiteral("5")), text(v.formKind), text(QStringLiteral("999")),
                text(r.Ac_ZovCode), text(r.Ac_ZovName), text(r.Ac_Text), text(r.Item_Code), text(r.Item_Name),
                text(r.Kubun_Code), text(r.Kubun_Name), text(r.Project_Code), text(r.Project_Name),
                text(r.Buser_Code), text(r.Buser_Name), text(r.Sawon_Code), text(r.Sawon_Name),
                amount(r.Cr_Amt), amount(r.Dr_Amt), BareValue{BareValue::Time, {}, 0, now}};
    }

    BareClient& m_bare;
    bool m_pg;
    std::unique_ptr<BareStatement> m_begin, m_keepPlans, m_lock, m_number, m_insert, m_commit;
};

// Saves per date on one PostgreSQL: 1, 8 and 50 processes saving back to
// back, and 50 offering 120 saves/s in all.
void savesPerDateSection(const LoadedDatabase& loaded, const QString& aliasPath, const QString& durability)
{
    const QString saveDate = QStringLiteral("2031-01-01");
    out(QStringLiteral("saves per date (one line each, one date, one server; %1):").arg(durability + QStringLiteral(", load ") + loadAverage()));
    struct Load {
        int processes;
        double seconds;
        double offered;
    };
    for (const Load& l : {Load{1, 3, 0}, Load{8, 3, 0}, Load{50, 4, 0}, Load{50, 10, 120}}) {
        const SaveRun r = savesPerDate(aliasPath, saveDate, l.processes, l.seconds, l.offered);
        out(QStringLiteral("  %1 processes, %2: %3 saves/s, p50 %4 ms, p99 %5 ms (%6 saves)")
                .arg(l.processes, 2)
                .arg(l.offered > 0 ? QStringLiteral("offering %1/s").arg(l.offered) : QStringLiteral("back to back"))
                .arg(QString::number(r.savesPerSecond, 'f', 0))
                .arg(ms(r.p50), ms(r.p99))
                .arg(r.saves));
    }
    BarePostgres cleanup(loaded.database);
    cleanup.exec(QStringLiteral("DELETE FROM Account_Zov_AA WHERE Date_Day = '%1'").arg(saveDate));
    restore(cleanup, true);
}

// ---- one server ------------------------------------------------------------------

struct Options {
    int runs = 15;
    int years = 5;
    bool keep = false;
    bool saves = true;
    bool savesOnly = false;
    int unvacuumedRows = 50000;
    QString only;  // one statement, nothing else
};

void benchServer(const LoadedDatabase& loaded, const QString& aliasDir, const Options& o)
{
    const bool pg = loaded.isPostgres();
    const Case& c = loaded.chosen;
    const QString aliasPath = writeAlias(aliasDir, loaded.driver, loaded.database);
    out(QString());
    out(QStringLiteral("== %1: %2 voucher rows, date %3 branch %4, voucher %5; median of %6 interleaved runs")
            .arg(pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"), loaded.figures.value(QStringLiteral("rows loaded")), c.date)
            .arg(c.branch)
            .arg(c.number)
            .arg(o.runs));
    // The bare client runs on the program's own connection, so both meet the
    // same session, cache and locks; only the way of sending differs.
    std::unique_ptr<BareClient> bare;
    {
        const QVariant handle = db::Database::connection().driver()->handle();
        if (pg)
            bare = std::make_unique<BarePostgres>(*static_cast<PGconn* const*>(handle.constData()));
        else
            bare = std::make_unique<BareSqlite>(*static_cast<sqlite3* const*>(handle.constData()));
    }
    const db::Dialect dialect = db::Database::dialect();
    // The conditions of the figures: the machine's load and the server's durability.
    QString durability;
    if (pg) {
        const std::unique_ptr<BareStatement> setting =
            bare->prepare(QStringLiteral("SELECT current_setting('fsync') || ', synchronous_commit=' || current_setting('synchronous_commit')"));
        QByteArray value;
        setting->run({}, &value);
        durability = QStringLiteral("fsync=") + QString::fromUtf8(value);
    }
    out(QStringLiteral("   load %1 %2").arg(loadAverage(), durability));
    if (o.savesOnly) {
        bare.reset();
        db::Database::reset();
        if (pg)
            savesPerDateSection(loaded, aliasPath, durability);
        return;
    }
    const QString lookupName = fillCodeTables([&](const QString& sql) { bare->exec(sql); },
                                              [&](const QString& sql, const Params& values) { bare->run(sql, values); });

    EntryForm form(profileZov_Project8());
    form.FormCreate();
    {
        const QSignalBlocker block(form.cbKubun);
        form.cbKubun->setCurrentIndex(c.branch);
    }
    form.edDate->setText(c.date);
    form.pQuery();
    const QStringList voucherList = form.Query1->sql();

    out(QStringLiteral("%1%2%3%4").arg(QStringLiteral("statement (ms)"), -34).arg(QStringLiteral("program"), 10).arg(QStringLiteral("bare"), 10).arg(QStringLiteral("ratio"), 8));
    for (const Statement& s : statements(c, voucherList, lookupName)) {
        if (!o.only.isEmpty() && s.name != o.only)
            continue;
        QSqlDatabase connection = db::Database::connection();
        db::Query q(QStringLiteral("Query_Sql"));
        const std::unique_ptr<BareStatement> bareStatement = bare->prepare(db::adaptSql(s.sql.join(QLatin1Char('\n')), dialect));
        auto paramsOf = [&](int run) { return s.paramsForRun ? s.paramsForRun(run + 1) : s.params; };
        int programRows = -1, bareRows = -1;
        // What a write left in the table, read back in the warm-up run.
        QStringList programWrote, bareWrote;
        // A write meets the other side's rolled-back row version half of the time.
        const Pair t = interleaved(
            o.runs,
            [&](int run) {
                const Params params = paramsOf(run);
                if (s.writes)
                    connection.transaction();
                QElapsedTimer timer;
                timer.start();
                programRows = runProgram(q, s, params);
                const double ms = elapsedMs(timer);
                if (s.writes) {
                    if (run < 0)
                        programWrote = storedRows(c.date);
                    connection.rollback();
                }
                return ms;
            },
            [&](int run) {
                const BareValues values = bareStatement->values(paramsOf(run));
                if (s.writes)
                    bare->exec(QStringLiteral("BEGIN"));
                QElapsedTimer timer;
                timer.start();
                bareRows = bareStatement->run(values);
                const double ms = elapsedMs(timer);
                if (s.writes) {
                    if (run < 0)
                        bareWrote = storedRows(c.date);
                    bare->exec(QStringLiteral("ROLLBACK"));
                }
                return ms;
            });
        QString note = programRows == bareRows ? QStringLiteral("%1 rows").arg(programRows)
                                               : QStringLiteral("ROWS DIFFER: %1 / %2").arg(programRows).arg(bareRows);
        if (programWrote != bareWrote)
            note += QStringLiteral("; STORED VALUES DIFFER");
        report(s.name, t.program, t.bare, note);
    }

    if (!o.only.isEmpty()) {
        bare.reset();
        db::Database::reset();
        return;
    }

    // The voucher list as the form shows it (statement, grid), against the bare statement.
    const QString listText = db::adaptSql(voucherList.join(QLatin1Char('\n')), dialect);
    auto listPattern = [](const QString& date, const QString& bon) {
        return Params{{QStringLiteral("tbDKubun"), QLatin1Char('%') + date + bon + QLatin1Char('%')}};
    };
    auto timeFormList = [&](const QString& name) {
        const std::unique_ptr<BareStatement> list = bare->prepare(listText);
        const BareValues values = list->values(listPattern(c.date, c.bon()));
        const Pair t = interleaved(
            o.runs, [&](int) { return timed([&] { form.pQuery(); }); }, [&](int) { return timed([&] { list->run(values); }); });
        report(name, t.program, t.bare, QStringLiteral("statement and grid"));
    };
    timeFormList(QStringLiteral("voucher list, form (pQuery)"));

    // A 4-line save through the program's save routine, then the list
    // requeried, against the client library sending the same statements.
    {
        const QString bon = QStringLiteral("00004");
        const QString saveDate = QStringLiteral("2030-06-01");
        {
            const QSignalBlocker block(form.cbKubun);
            form.cbKubun->setCurrentIndex(4);
        }
        form.edDate->setText(saveDate);
        form.pQuery();
        const NewVoucher voucher = newVoucher(saveDate, bon, 4);
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        BareSave bareSave(*bare, dialect);
        const std::unique_ptr<BareStatement> list = bare->prepare(listText);
        const BareValues listValues = list->values(listPattern(saveDate, bon));
        std::vector<double> programSave, programAll, bareSaveMs, bareAll, oneByOne, commitMs, requeryMs;
        auto timeProgram = [&](int run) {
            const double saved = timed([&] { saveNewVoucher(queryMax, querySql, voucher); });
            const double requery = timed([&] { form.pQuery(); });
            if (run >= 0) {
                programSave.push_back(saved);
                programAll.push_back(saved + requery);
                requeryMs.push_back(requery);
            }
        };
        // On PostgreSQL pipelined as the program sends it; SQLite has no pipeline.
        auto timeBare = [&](int run) {
            const double saved = timed([&] {
                if (pg)
                    bareSave.savePipelined(voucher);
                else
                    bareSave.saveOneByOne(voucher);
            });
            const double listed = timed([&] { list->run(listValues); });
            if (run >= 0) {
                bareSaveMs.push_back(saved);
                bareAll.push_back(saved + listed);
            }
        };
        for (int run = -1; run < o.runs; ++run) {
            if (run % 2 == 0) {
                timeProgram(run);
                timeBare(run);
            } else {
                timeBare(run);
                timeProgram(run);
            }
            double committed = 0;
            const double saved = timed([&] { committed = bareSave.saveOneByOne(voucher); });
            if (run >= 0) {
                oneByOne.push_back(saved);
                commitMs.push_back(committed);
            }
        }
        report(QStringLiteral("save, 4 lines, start to finish"), median(programAll), median(bareAll),
               pg ? QStringLiteral("save and requery; bare save pipelined") : QStringLiteral("save and requery"));
        report(QStringLiteral("  the save alone"), median(programSave), median(bareSaveMs),
               pg ? QStringLiteral("bare: two round trips, pipelined") : QString());
        if (pg)
            report(QStringLiteral("  the save alone, bare one by one"), median(programSave), median(oneByOne),
                   QStringLiteral("bare: 12 round trips, each row planned for its values"));
        report(QStringLiteral("  against requery + one commit"), median(programAll), median(requeryMs) + median(commitMs),
               QStringLiteral("requery %1 + commit %2").arg(ms(median(requeryMs)), ms(median(commitMs))));
        bare->exec(QStringLiteral("DELETE FROM Account_Zov_AA WHERE Date_Day = '%1'").arg(saveDate));
        restore(*bare, pg);
    }

    // Memory of a list of 10,000 rows (10,000 line pairs of one date and branch).
    {
        const QString listDate = QStringLiteral("2030-07-01");
        const QString insertText = db::adaptSql(kInsert.join(QLatin1Char('\n')), dialect);
        bare->exec(QStringLiteral("BEGIN"));
        for (int v = 0; v < 10000; ++v) {
            const QString number = QStringLiteral("%1-%2").arg(listDate).arg(v + 1, 8, 10, QLatin1Char('0'));
            for (const QString& side : {QStringLiteral("01"), QStringLiteral("02")})
                bare->run(insertText, insertParams(newVoucherRow(listDate, c.bon(), number, 1, side)));
        }
        bare->exec(QStringLiteral("COMMIT"));
        {
            const QSignalBlocker block(form.cbKubun);
            form.cbKubun->setCurrentIndex(c.branch);
        }
        form.edDate->setText(QStringLiteral("2030-07-02"));
        form.pQuery();
        // Memory freed earlier (another server's run) would hide the growth.
        malloc_trim(0);
        const double before = residentMb();
        form.edDate->setText(listDate);
        QElapsedTimer t;
        t.start();
        form.pQuery();
        const double listed = elapsedMs(t);
        const double after = residentMb();
        out(QStringLiteral("%1%2 MB  (%3 rows listed in %4 ms)")
                .arg(QStringLiteral("memory of a 10,000-row list"), -34)
                .arg(QString::number(after - before, 'f', 1), 10)
                .arg(form.Query1->recordCount())
                .arg(ms(listed)));
        form.edDate->setText(c.date);
        form.pQuery();
        bare->exec(QStringLiteral("DELETE FROM Account_Zov_AA WHERE Date_Day = '%1'").arg(listDate));
        restore(*bare, pg);
    }

    // The list on PostgreSQL right after a vacuum, and after many saves
    // without one, as an operator's database is between vacuums: new rows
    // wait in the trigram index's pending list, which every list search
    // reads, and their pages are not yet marked all-visible.
    if (pg && o.unvacuumedRows > 0) {
        out(QStringLiteral("the list between vacuums (load %1):").arg(loadAverage()));
        bare->exec(QStringLiteral("ALTER TABLE Account_Zov_AA SET (autovacuum_enabled = off)"));
        bare->exec(QStringLiteral("VACUUM ANALYZE Account_Zov_AA"));
        Statement list{QStringLiteral("voucher list"), voucherList, listPattern(c.date, c.bon())};
        auto timeList = [&](const QString& state) {
            db::Query q(QStringLiteral("Query1"));
            const std::unique_ptr<BareStatement> bareList = bare->prepare(listText);
            const BareValues values = bareList->values(list.params);
            const Pair t = interleaved(
                o.runs, [&](int) { return timed([&] { runProgram(q, list, list.params); }); },
                [&](int) { return timed([&] { bareList->run(values); }); });
            report(QStringLiteral("  voucher list, ") + state, t.program, t.bare);
            timeFormList(QStringLiteral("  voucher list, form, ") + state);
        };
        timeList(QStringLiteral("vacuumed"));
        // Vouchers of 1 to 4 lines over 50 days and the five branches.
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        int rows = 0, saves = 0;
        const QDate first(2025, 1, 1);
        const double seconds = timed([&] {
            for (; rows < o.unvacuumedRows; ++saves) {
                const int lines = 1 + saves % 4;
                saveNewVoucher(queryMax, querySql,
                               newVoucher(first.addDays(saves % 50).toString(Qt::ISODate), QStringLiteral("%1").arg(saves % 5, 5, 10, QLatin1Char('0')), lines));
                rows += 2 * lines;
            }
        }) / 1000;
        out(QStringLiteral("  %1 rows saved in %2 vouchers through the save routine in %3 s (%4 saves/s), no vacuum since")
                .arg(rows).arg(saves).arg(QString::number(seconds, 'f', 1)).arg(QString::number(saves / seconds, 'f', 0)));
        timeList(QStringLiteral("%1 rows later").arg(rows));
        bare->exec(QStringLiteral("DELETE FROM Account_Zov_AA WHERE Date_Day >= '2025-01-01' AND Date_Day < '2025-03-01'"));
        bare->exec(QStringLiteral("ALTER TABLE Account_Zov_AA RESET (autovacuum_enabled)"));
        restore(*bare, pg);
    }

    bare.reset();
    db::Database::reset();
    if (pg && o.saves)
        savesPerDateSection(loaded, aliasPath, durability);
}

// Start-up against a small database (the demo data): the list of today is
// what the form queries first.
void benchStartup(const QString& dir, int runs)
{
    const QString file = dir + QStringLiteral("/startup.sqlite");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_startup"));
        d.setDatabaseName(file);
        check(d.open(), d.lastError(), file);
        db::runSqlScript(d, QStringLiteral(ZOV_SOURCE_DIR "/db/schema.sqlite.sql"));
        db::runSqlScript(d, QStringLiteral(ZOV_SOURCE_DIR "/db/demo-data.sql"), db::demoDataValues(QDate::currentDate()));
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_startup"));
    const QString aliasPath = writeAlias(dir, QStringLiteral("QSQLITE"), file);
    std::vector<double> program, forms, label, bareLabel;
    startupMs(QStringLiteral("program"), aliasPath);  // warms the file and font caches
    const QString loadBefore = loadAverage();
    for (int i = 0; i < runs; ++i) {
        program.push_back(startupMs(QStringLiteral("program"), aliasPath));
        label.push_back(startupMs(QStringLiteral("label"), aliasPath));
        bareLabel.push_back(startupMs(QStringLiteral("bare label"), aliasPath));
        forms.push_back(startupMs(QStringLiteral("forms"), aliasPath));
    }
    out(QString());
    out(QStringLiteral("== start-up to the first paint (demo database, %1 runs each, alternating, QT_QPA_PLATFORM=%2, load %3 to %4)")
            .arg(runs)
            .arg(qEnvironmentVariable("QT_QPA_PLATFORM"), loadBefore, loadAverage()));
    report(QStringLiteral("Zov_Project8 against one label"), median(program), median(label),
           QStringLiteral("as the program starts, single-instance step included; the label in a program linked as Zov_Project8"));
    report(QStringLiteral("  against a Widgets-only label"), median(program), median(bareLabel),
           QStringLiteral("the label in a program linking Qt Widgets alone"));
    report(QStringLiteral("  the forms alone, against one label"), median(forms), median(label),
           QStringLiteral("without the single-instance step: %1 ms less").arg(ms(median(program) - median(forms))));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--save-worker") == 0) {
        QCoreApplication app(argc, argv);
        return saveWorker(app.arguments().mid(2));
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The program's statements against the bare client libraries."));
    parser.addHelpOption();
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Interleaved runs per statement (median)."), QStringLiteral("n"), QStringLiteral("15"));
    QCommandLineOption years(QStringLiteral("years"), QStringLiteral("Years of vouchers when the table is made here."), QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("A SQLite file kept by an earlier run."), QStringLiteral("file"));
    QCommandLineOption postgres(QStringLiteral("postgres"), QStringLiteral("A PostgreSQL database kept by an earlier run."), QStringLiteral("name"));
    QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the databases made here."));
    QCommandLineOption sqliteOnly(QStringLiteral("sqlite-only"), QStringLiteral("Skip PostgreSQL."));
    QCommandLineOption pgOnly(QStringLiteral("postgres-only"), QStringLiteral("Skip SQLite."));
    QCommandLineOption noSaves(QStringLiteral("no-saves"), QStringLiteral("Skip the saves per date."));
    QCommandLineOption noStartup(QStringLiteral("no-startup"), QStringLiteral("Skip the start-up."));
    QCommandLineOption startupOnly(QStringLiteral("startup-only"), QStringLiteral("Only the start-up."));
    QCommandLineOption savesOnly(QStringLiteral("saves-only"), QStringLiteral("Only the saves per date (PostgreSQL)."));
    QCommandLineOption unvacuumed(QStringLiteral("unvacuumed-rows"), QStringLiteral("Rows saved without a vacuum before the list is timed again (PostgreSQL; 0: skip)."), QStringLiteral("n"), QStringLiteral("50000"));
    QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Time this one statement and nothing else."), QStringLiteral("name"));
    parser.addOptions({runs, years, sqlite, postgres, keep, sqliteOnly, pgOnly, noSaves, noStartup, startupOnly, savesOnly, unvacuumed, only});
    parser.process(app);
    Options o;
    o.runs = std::max(1, parser.value(runs).toInt());
    o.years = std::max(1, parser.value(years).toInt());
    o.keep = parser.isSet(keep);
    o.saves = !parser.isSet(noSaves);
    o.savesOnly = parser.isSet(savesOnly);
    o.only = parser.value(only);
    o.unvacuumedRows = std::max(0, parser.value(unvacuumed).toInt());

    msg::setSink([](msg::Kind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zov-ratios-XXXXXX"));
    dir.setAutoRemove(!o.keep);
    try {
        QStringList drivers;
        if (!parser.isSet(pgOnly))
            drivers << QStringLiteral("QSQLITE");
        if (!parser.isSet(sqliteOnly)) {
            if (qEnvironmentVariableIsEmpty("ZOV_TEST_PG_HOST"))
                out(QStringLiteral("PostgreSQL skipped: ZOV_TEST_PG_HOST is not set"));
            else
                drivers << QStringLiteral("QPSQL");
        }
        if (parser.isSet(startupOnly))
            drivers.clear();
        for (const QString& driver : drivers) {
            const bool pg = driver == QLatin1String("QPSQL");
            const QString given = parser.value(pg ? postgres : sqlite);
            const LoadedDatabase loaded = given.isEmpty() ? createDatabase(driver, dir.path(), o.years, false)
                                                          : reuseDatabase(driver, given);
            benchServer(loaded, dir.path(), o);
            if (given.isEmpty()) {
                if (o.keep)
                    out(QStringLiteral("  kept: %1").arg(loaded.database));
                else if (pg)
                    dropPostgresDatabase(loaded.database);
            }
        }
        if (!parser.isSet(noStartup) && o.only.isEmpty() && !o.savesOnly)
            benchStartup(dir.path(), o.runs);
    } catch (const ZovError& e) {
        std::fprintf(stderr, "bench_ratios: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
