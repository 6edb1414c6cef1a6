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
#include "profiles/Profile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <numeric>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

// ---- bare clients ---------------------------------------------------------------

// The same statement through the client library alone, prepared once and run
// again with new values, every value of every row read as text.
class BareClient {
public:
    virtual ~BareClient() = default;
    virtual int run(const QString& adaptedText, const Params& params) = 0;
    virtual void exec(const QString& sql) = 0;
};

class BareSqlite : public BareClient {
public:
    // On the program's own connection: same page cache, same locks.
    explicit BareSqlite(sqlite3* db) : m_db(db), m_owned(false) {}
    explicit BareSqlite(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("sqlite3_open_v2: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~BareSqlite() override
    {
        for (sqlite3_stmt* s : std::as_const(m_statements))
            sqlite3_finalize(s);
        if (m_owned)
            sqlite3_close(m_db);
    }
    int run(const QString& text, const Params& params) override
    {
        sqlite3_stmt* s = m_statements.value(text);
        if (!s) {
            const QByteArray utf8 = text.toUtf8();
            if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK)
                fail(text);
            m_statements.insert(text, s);
        }
        for (const auto& [name, value] : params) {
            const int i = sqlite3_bind_parameter_index(s, (QLatin1Char(':') + name).toUtf8().constData());
            if (value.typeId() == QMetaType::Double) {
                sqlite3_bind_double(s, i, value.toDouble());
            } else {
                const QByteArray v = value.typeId() == QMetaType::QDateTime
                                         ? value.toDateTime().toString(Qt::ISODateWithMs).toUtf8()
                                         : value.toString().toUtf8();
                sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
        }
        int rows = 0;
        int rc;
        const int columns = sqlite3_column_count(s);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                sqlite3_column_text(s, c);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            fail(text);
        return columns ? rows : sqlite3_changes(m_db);
    }
    void exec(const QString& sql) override
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

private:
    [[noreturn]] void fail(const QString& text)
    {
        throw DbError(QStringLiteral("bare SQLite: %1 in %2").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), text.simplified().left(80)));
    }
    sqlite3* m_db = nullptr;
    bool m_owned = true;
    QHash<QString, sqlite3_stmt*> m_statements;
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
        if (!m_owned) {
            for (const Prepared& p : std::as_const(m_statements))
                PQclear(PQexec(m_conn, ("DEALLOCATE " + p.name).constData()));
            return;
        }
        PQfinish(m_conn);
    }

    int run(const QString& text, const Params& params) override
    {
        auto found = m_statements.find(text);
        if (found == m_statements.end()) {
            // :name becomes $n; a name standing several times is one parameter.
            Prepared p;
            p.name = QStringLiteral("bare_%1").arg(m_statements.size()).toUtf8();
            QString sql = text;
            p.order = db::parameterNames(text);
            for (int i = 0; i < p.order.size(); ++i)
                sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p.order.at(i))), QStringLiteral("$%1").arg(i + 1));
            PGresult* r = PQprepare(m_conn, p.name.constData(), sql.toUtf8().constData(), int(p.order.size()), nullptr);
            check(r, PGRES_COMMAND_OK, text);
            found = m_statements.insert(text, p);
        }
        const Prepared& p = found.value();
        std::vector<QByteArray> values;
        for (const QString& name : p.order) {
            QVariant v;
            for (const auto& [n, value] : params)
                if (n == name)
                    v = value;
            values.push_back(v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 15)
                             : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs).toUtf8()
                                                                  : v.toString().toUtf8());
        }
        std::vector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        PGresult* r = PQexecPrepared(m_conn, p.name.constData(), int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            check(r, PGRES_TUPLES_OK, text);
        int rows = PQntuples(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                PQgetvalue(r, row, c);
        if (status == PGRES_COMMAND_OK)
            rows = QByteArray(PQcmdTuples(r)).toInt();
        PQclear(r);
        return rows;
    }
    void exec(const QString& sql) override { check(PQexec(m_conn, sql.toUtf8().constData()), PGRES_COMMAND_OK, sql); }

private:
    struct Prepared {
        QByteArray name;
        QStringList order;
    };
    void check(PGresult* r, ExecStatusType expected, const QString& text)
    {
        const ExecStatusType status = PQresultStatus(r);
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (status != expected && status != PGRES_TUPLES_OK)
            throw DbError(QStringLiteral("libpq: %1 in %2").arg(error, text.simplified().left(80)));
    }
    PGconn* m_conn = nullptr;
    bool m_owned = true;
    QHash<QString, Prepared> m_statements;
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
    for (const KeyStatement& k : keyStatements(c)) {
        Statement s{k.name, k.sql, {}, k.writes};
        for (auto it = k.params.begin(); it != k.params.end(); ++it)
            s.params.append({it.key(), it.value()});
        list << s;
    }
    const QString count = QStringLiteral("10");
    list << Statement{QStringLiteral("print rows"), printsql::printSql(),
                      {{QStringLiteral("tbDateDay"), c.date}, {QStringLiteral("tbKubunBon"), c.bon()},
                       {QStringLiteral("tbSerialZov"), c.number}, {QStringLiteral("tbCount"), QStringLiteral("06")}}};
    Q_UNUSED(count);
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
    for (const auto& [name, value] : params) {
        if (value.typeId() == QMetaType::Double)
            q.setFloat(name, value.toDouble());
        else if (value.typeId() == QMetaType::QDateTime)
            q.setDateTime(name, value.toDateTime());
        else
            q.setText(name, value.toString());
    }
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
    QElapsedTimer t;
    t.start();
    if (what == QLatin1String("bare label"))
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_label_window"), {});
    else
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_first_paint"), {what});
    p.waitForFinished(30000);
    const double elapsed = elapsedMs(t);
    if (p.exitCode() != 0)
        throw DbError(QStringLiteral("start-up of %1 failed: %2").arg(what, QString::fromLocal8Bit(p.readAllStandardError())));
    return elapsed;
}

// ---- one server ------------------------------------------------------------------

struct Options {
    int runs = 15;
    int years = 5;
    bool keep = false;
    bool saves = true;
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
        QSqlDatabase connection = db::Database::connection();
        if (!o.only.isEmpty() && s.name != o.only)
            continue;
        db::Query q(QStringLiteral("Query_Sql"));
        const QString adapted = db::adaptSql(s.sql.join(QLatin1Char('\n')), dialect);
        std::vector<double> programMs, bareMs;
        int programRows = -1, bareRows = -1;
        for (int run = -1; run < o.runs; ++run) {  // run -1 warms both up
            const Params params = s.paramsForRun ? s.paramsForRun(run + 1) : s.params;
            double p = 0, b = 0;
            auto timeProgram = [&] {
                QElapsedTimer t;
                if (s.writes)
                    connection.transaction();
                t.start();
                programRows = runProgram(q, s, params);
                p = elapsedMs(t);
                if (s.writes)
                    connection.rollback();
            };
            auto timeBare = [&] {
                QElapsedTimer t;
                if (s.writes)
                    bare->exec(QStringLiteral("BEGIN"));
                t.start();
                bareRows = bare->run(adapted, params);
                b = elapsedMs(t);
                if (s.writes)
                    bare->exec(QStringLiteral("ROLLBACK"));
            };
            // Each goes first every other run: a write meets the other's
            // rolled-back row version half of the time.
            if (run % 2 == 0) {
                timeProgram();
                timeBare();
            } else {
                timeBare();
                timeProgram();
            }
            if (run >= 0) {
                programMs.push_back(p);
                bareMs.push_back(b);
            }
        }
        report(s.name, median(programMs), median(bareMs),
            programRows == bareRows ? QStringLiteral("%1 rows").arg(programRows)
                                    : QStringLiteral("ROWS DIFFER: %1 / %2").arg(programRows).arg(bareRows));
    }

    if (!o.only.isEmpty()) {
        bare.reset();
        db::Database::reset();
        return;
    }

    // The voucher list as the form shows it (statement, grid), against the bare statement.
    {
        std::vector<double> programMs, bareMs;
        const Params params{{QStringLiteral("tbDKubun"), QLatin1Char('%') + c.date + c.bon() + QLatin1Char('%')}};
        const QString adapted = db::adaptSql(voucherList.join(QLatin1Char('\n')), dialect);
        for (int run = 0; run < o.runs; ++run) {
            QElapsedTimer t;
            t.start();
            form.pQuery();
            programMs.push_back(elapsedMs(t));
            t.start();
            bare->run(adapted, params);
            bareMs.push_back(elapsedMs(t));
        }
        report(QStringLiteral("voucher list, form (pQuery)"), median(programMs), median(bareMs), QStringLiteral("statement and grid"));
    }

    // A 4-line save from start to finish: allotment, number, 8 inserts, commit,
    // list requery; the bare client sends the same statements.
    {
        const QString bon = QStringLiteral("00004");
        {
            const QSignalBlocker block(form.cbKubun);
            form.cbKubun->setCurrentIndex(4);
        }
        std::vector<double> programMs, bareMs, commitMs, requeryMs, saveMs;
        const QString maxText = db::adaptSql(QStringLiteral("Select  Serial_Max = max(Serial_Zov)\nFrom    Account_Zov_AA\nWhere   rtrim(Date_Day) = :tbDate_Day"), dialect);
        const QString insertText = db::adaptSql(kInsert.join(QLatin1Char('\n')), dialect);
        const QString listText = db::adaptSql(voucherList.join(QLatin1Char('\n')), dialect);
        const QString saveDate = QStringLiteral("2030-06-01");
        for (int run = -1; run < o.runs; ++run) {
            QElapsedTimer t;
            t.start();
            saveVoucher(saveDate, bon, 4);
            const double saved = elapsedMs(t);
            form.edDate->setText(saveDate);
            form.pQuery();
            const double p = elapsedMs(t);
            t.start();
            form.pQuery();
            const double requery = elapsedMs(t);

            t.start();
            if (pg) {
                bare->exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
                bare->run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:date))"), {{QStringLiteral("date"), saveDate}});
            } else {
                bare->exec(QStringLiteral("BEGIN IMMEDIATE"));
            }
            bare->run(maxText, {{QStringLiteral("tbDate_Day"), saveDate}});
            // Counting down from the middle: the program's saves take the largest number + 1.
            const QString number = QStringLiteral("%1-%2").arg(saveDate).arg(50000000 - (run + 1), 8, 10, QLatin1Char('0'));
            for (int line = 1; line <= 4; ++line)
                for (const QString& side : {QStringLiteral("01"), QStringLiteral("02")})
                    bare->run(insertText, insertParams(newVoucherRow(saveDate, bon, number, line, side)));
            QElapsedTimer commit;
            commit.start();
            bare->exec(QStringLiteral("COMMIT"));
            const double committed = elapsedMs(commit);
            bare->run(listText, {{QStringLiteral("tbDKubun"), QLatin1Char('%') + saveDate + bon + QLatin1Char('%')}});
            const double b = elapsedMs(t);
            if (run >= 0) {
                programMs.push_back(p);
                bareMs.push_back(b);
                commitMs.push_back(committed);
                requeryMs.push_back(requery);
                saveMs.push_back(saved);
            }
        }
        report(QStringLiteral("save, 4 lines, start to finish"), median(programMs), median(bareMs));
        report(QStringLiteral("  against requery + one commit"), median(programMs), median(requeryMs) + median(commitMs),
            QStringLiteral("requery %1 + commit %2; the save alone %3").arg(ms(median(requeryMs)), ms(median(commitMs)), ms(median(saveMs))));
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

    if (pg && o.saves) {
        bare.reset();
        db::Database::reset();
        const QString saveDate = QStringLiteral("2031-01-01");
        out(QStringLiteral("saves per date (one line each, one date, one server):"));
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
        restore(cleanup, pg);
    }
    bare.reset();
    db::Database::reset();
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
    std::vector<double> program, label, bareLabel;
    startupMs(QStringLiteral("program"), aliasPath);  // warms the file and font caches
    for (int i = 0; i < runs; ++i) {
        program.push_back(startupMs(QStringLiteral("program"), aliasPath));
        label.push_back(startupMs(QStringLiteral("label"), aliasPath));
        bareLabel.push_back(startupMs(QStringLiteral("bare label"), aliasPath));
    }
    out(QString());
    out(QStringLiteral("== start-up to the first paint (demo database, %1 runs each, alternating, QT_QPA_PLATFORM=%2)")
            .arg(runs)
            .arg(qEnvironmentVariable("QT_QPA_PLATFORM")));
    report(QStringLiteral("Zov_Project8 against one label"), median(program), median(label),
           QStringLiteral("the label in a program linked as Zov_Project8"));
    report(QStringLiteral("  against a Widgets-only label"), median(program), median(bareLabel),
           QStringLiteral("the label in a program linking Qt Widgets alone"));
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
    QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Time this one statement and nothing else."), QStringLiteral("name"));
    parser.addOptions({runs, years, sqlite, postgres, keep, sqliteOnly, pgOnly, noSaves, noStartup, startupOnly, only});
    parser.process(app);
    Options o;
    o.runs = std::max(1, parser.value(runs).toInt());
    o.years = std::max(1, parser.value(years).toInt());
    o.keep = parser.isSet(keep);
    o.saves = !parser.isSet(noSaves);
    o.only = parser.value(only);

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
        if (!parser.isSet(noStartup) && o.only.isEmpty())
            benchStartup(dir.path(), o.runs);
    } catch (const ZovError& e) {
        std::fprintf(stderr, "bench_ratios: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
