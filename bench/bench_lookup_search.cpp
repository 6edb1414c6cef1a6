// The client-and-bank lookup's search over 100,000 clients, for long and
// short search texts, on SQLite and on two PostgreSQL databases: one with the
// server's default character type and one created with LC_CTYPE=C (where
// pg_trgm takes no Hangul for a word character). Each search runs through the
// program's statement object as the dialog sends it, and every server must
// list the same codes in the same order.
//
//   bench_lookup_search [--runs N] [--sqlite-only | --postgres-only] [--explain] [--keep]
//
// PostgreSQL uses ZOV_TEST_PG_HOST / _PORT / _USER.

#include "BenchData.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "lookup/LookupStatements.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

// What operators type: a name and part of its number, two syllables, one
// syllable, one digit, one letter in either case, a word and a digit, and a
// name alone (on LC_CTYPE=C, pg_trgm finds no trigram in Hangul).
const QStringList kTexts = {QStringLiteral("한국물산 4"), QStringLiteral("한국"), QStringLiteral("김"), QStringLiteral("4"),
                            QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("상사 1"), QStringLiteral("한국물산")};

// As the dialog sends it when it opens: both kinds listed.
const QStringList kSql = lookup::clientBankSql(0);

QString patternOf(const QString& text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

struct Server {
    QString label;
    QString driver;
    QString database;
    QString createOptions;  // PostgreSQL: added to CREATE DATABASE
    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }
};

struct Result {
    double ms = 0;
    QStringList codes;
};

// Schema, code tables, statistics.
void create(const Server& s)
{
    const QString connection = QStringLiteral("bench_lookup_load");
    {
        if (s.isPostgres()) {
            {
                QSqlDatabase admin = openPg(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
                QSqlQuery q(admin);
                check(q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' %2").arg(s.database, s.createOptions)),
                      q.lastError(), QStringLiteral("create database"));
                admin.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
        }
        QSqlDatabase c = s.isPostgres() ? openPg(connection, s.database) : QSqlDatabase::addDatabase(s.driver, connection);
        if (!s.isPostgres()) {
            c.setDatabaseName(s.database);
            check(c.open(), c.lastError(), QStringLiteral("open ") + s.database);
        }
        const Schema schema = readSchema(QStringLiteral(ZOV_SOURCE_DIR "/db/") +
                                             (s.isPostgres() ? QStringLiteral("schema.postgres.sql") : QStringLiteral("schema.sqlite.sql")),
                                         false);
        execAll(c, schema.tables);
        execAll(c, schema.indexes);
        QSqlQuery q(c);
        QString prepared;
        fillCodeTables([&](const QString& sql) { check(q.exec(sql), q.lastError(), sql); },
                       [&](const QString& sql, const Params& values) {
                           if (sql != prepared) {
                               check(q.prepare(sql), q.lastError(), sql);
                               prepared = sql;
                           }
                           for (const auto& [name, value] : values)
                               q.bindValue(QLatin1Char(':') + name, value);
                           check(q.exec(), q.lastError(), sql);
                       });
        // New rows wait in the trigram indexes' pending lists until a vacuum.
        if (s.isPostgres())
            check(q.exec(QStringLiteral("VACUUM ANALYZE")), q.lastError(), QStringLiteral("vacuum"));
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The dialog's search through the program's statement object: median of
// `runs` after one warm-up, and the codes listed.
Result search(const QString& text, int runs)
{
    db::Query q(QStringLiteral("Query1"));
    std::vector<double> times;
    for (int run = -1; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        q.close();
        q.setSql(kSql);
        q.setText(QStringLiteral("tbName"), patternOf(text));
        q.open();
        if (run >= 0)
            times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    Result r;
    std::sort(times.begin(), times.end());
    r.ms = times[times.size() / 2];
    for (int row = 0; row < q.recordCount(); ++row)
        r.codes << db::Query::asString(q.value(row, 0));
    return r;
}

// The plan PostgreSQL runs for one search, with its times.
void explain(const QString& text)
{
    QVector<int> occurrences;
    const QString adapted = db::adaptSql(kSql.join(QLatin1Char('\n')), db::Dialect::PostgreSQL);
    QString sql = db::numberedParameters(adapted, db::parameterNames(adapted), occurrences);
    sql.replace(QRegularExpression(QStringLiteral("\\$\\d+")), literal(patternOf(text)));
    QSqlQuery q(db::Database::connection());
    check(q.exec(QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ") + sql), q.lastError(), QStringLiteral("explain"));
    while (q.next())
        out(QStringLiteral("    ") + q.value(0).toString());
}


} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The lookup search over 100,000 clients on SQLite and PostgreSQL."));
    parser.addHelpOption();
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Timed runs per search (median)."), QStringLiteral("n"), QStringLiteral("15"));
    QCommandLineOption sqliteOnly(QStringLiteral("sqlite-only"), QStringLiteral("Skip PostgreSQL."));
    QCommandLineOption pgOnly(QStringLiteral("postgres-only"), QStringLiteral("Skip SQLite."));
    QCommandLineOption explainOption(QStringLiteral("explain"), QStringLiteral("Print PostgreSQL's plan of each search."));
    QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the databases; their names are printed."));
    parser.addOptions({runs, sqliteOnly, pgOnly, explainOption, keep});
    parser.process(app);
    const int runCount = std::max(1, parser.value(runs).toInt());

    msg::setSink([](msg::Kind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zov-lookup-XXXXXX"));
    dir.setAutoRemove(!parser.isSet(keep));
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QList<Server> servers;
    if (!parser.isSet(pgOnly))
        servers << Server{QStringLiteral("SQLite"), QStringLiteral("QSQLITE"), dir.path() + QStringLiteral("/lookup.sqlite"), {}};
    if (!parser.isSet(sqliteOnly)) {
        if (qEnvironmentVariableIsEmpty("ZOV_TEST_PG_HOST")) {
            out(QStringLiteral("PostgreSQL skipped: ZOV_TEST_PG_HOST is not set"));
        } else {
            servers << Server{QStringLiteral("PostgreSQL, server's ctype"), QStringLiteral("QPSQL"), QStringLiteral("zovlookup_%1").arg(pid), {}}
                    << Server{QStringLiteral("PostgreSQL, LC_CTYPE=C"), QStringLiteral("QPSQL"), QStringLiteral("zovlookup_c_%1").arg(pid),
                              QStringLiteral("LC_CTYPE 'C' LC_COLLATE 'C'")};
        }
    }

    int failures = 0;
    try {
        QHash<QString, QStringList> firstCodes;  // per text, from the first server
        for (const Server& s : servers) {
            create(s);
            writeAlias(dir.path(), s.driver, s.database);
            out(QString());
            out(QStringLiteral("== %1: median of %2 runs").arg(s.label).arg(runCount));
            out(QStringLiteral("%1%2%3  %4").arg(QStringLiteral("search"), -14).arg(QStringLiteral("ms"), 10).arg(QStringLiteral("rows"), 8).arg(QStringLiteral("rows against the first server")));
            for (const QString& text : kTexts) {
                const Result r = search(text, runCount);
                QString same = QStringLiteral("first");
                if (firstCodes.contains(text)) {
                    same = firstCodes.value(text) == r.codes ? QStringLiteral("same") : QStringLiteral("DIFFER");
                    failures += same == QLatin1String("DIFFER");
                } else {
                    firstCodes.insert(text, r.codes);
                }
                out(QStringLiteral("%1%2%3  %4").arg(QLatin1Char('"') + text + QLatin1Char('"'), -14).arg(ms(r.ms), 10).arg(r.codes.size(), 8).arg(same));
                if (parser.isSet(explainOption) && s.isPostgres())
                    explain(text);
            }
            db::Database::reset();
            if (parser.isSet(keep))
                out(QStringLiteral("  kept: %1").arg(s.database));
            else if (s.isPostgres())
                dropPostgresDatabase(s.database);
        }
    } catch (const ZovError& e) {
        std::fprintf(stderr, "bench_lookup_search: %s\n", qPrintable(e.message()));
        return 1;
    }
    return failures ? 2 : 0;
}
