// Statement costs on a voucher table of realistic size.
//
// Fills Account_Zov_AA with several years of daily closing vouchers (five
// branches, the three form kinds, one to four lines of two rows each, numbers
// allotted per date as the programs do), then times the statements the entry
// form runs for one date and branch: the voucher list exactly as the form
// builds it (pQuery on a real EntryForm, offscreen), the voucher-number read,
// and the key reads and writes of loading, changing, deleting and printing.
//
//   bench_voucher_list [--years N] [--runs N] [--baseline] [--explain]
//                      [--sqlite-only | --postgres-only] [--keep]
//
// PostgreSQL runs on the server named by ZOV_TEST_PG_HOST / _PORT / _USER in a
// database of its own, created and dropped here; without ZOV_TEST_PG_HOST it
// is skipped. --baseline builds only the unique line index and the
// (rtrim(Date_Day), Serial_Zov) index, to compare with the schema's full set.

#include "BenchData.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/SqlScript.h"
#include "entry/EntryForm.h"
#include "entry/PrintStatements.h"
#include "entry/VoucherNumber.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace bench;

namespace {


// The plan of an adapted statement, one line per plan row.
QStringList explain(const QStringList& sql, const Params& params)
{
    QSqlDatabase c = db::Database::connection();
    const bool pg = db::Database::dialect() == db::Dialect::PostgreSQL;
    QString text = db::adaptSql(sql.join(QLatin1Char('\n')), db::Database::dialect());
    QSqlQuery q(c);
    if (pg) {
        // PREPARE does not take EXPLAIN: the values go in as literals, as the
        // driver sends them on EXECUTE anyway.
        for (const auto& [name, value] : params)
            text.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(name)), literal(value));
        check(q.exec(QStringLiteral("EXPLAIN ") + text), q.lastError(), QStringLiteral("explain"));
    } else {
        check(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + text), q.lastError(), QStringLiteral("explain"));
        for (const auto& [name, value] : params)
            q.bindValue(QLatin1Char(':') + name, value);
        check(q.exec(), q.lastError(), QStringLiteral("explain"));
    }
    QStringList plan;
    const int detail = pg ? 0 : q.record().indexOf(QStringLiteral("detail"));
    while (q.next())
        plan << QStringLiteral("    ") + q.value(detail).toString();
    return plan;
}

// ---- one server -------------------------------------------------------------

struct Options {
    int years = 5;
    int runs = 7;
    bool baseline = false;
    bool explain = false;
    bool keep = false;
};

using Results = QMap<QString, QString>;  // statement -> figure

Results benchServer(const QString& driver, const Options& o)
{
    const bool pg = driver == QLatin1String("QPSQL");
    const QString label = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zov-bench-XXXXXX"));
    dir.setAutoRemove(!o.keep);
    const LoadedDatabase loaded = createDatabase(driver, dir.path(), o.years, o.baseline);
    const QString& database = loaded.database;
    const QString& pgName = loaded.database;
    const Case& chosen = loaded.chosen;
    Results r = loaded.figures;
    out(QStringLiteral("%1: %2 rows, timing %3 branch %4 (voucher %5)")
            .arg(label, r.value(QStringLiteral("rows loaded")), chosen.date)
            .arg(chosen.branch)
            .arg(chosen.number));

    writeAlias(dir.path(), driver, database);
    auto fmt = [](double ms) { return QString::number(ms, 'f', ms < 10 ? 2 : 1); };
    {
        // The voucher list as the entry form of Zov_Project8 builds and opens it.
        EntryForm form(profileZov_Project8());
        form.FormCreate();
        {
            const QSignalBlocker block(form.cbKubun);
            form.cbKubun->setCurrentIndex(chosen.branch);
        }
        form.edDate->setText(chosen.date);
        r[QStringLiteral("voucher list (pQuery)")] = fmt(medianMs(o.runs, [&] { form.pQuery(); }));
        r[QStringLiteral("  list rows")] = QString::number(form.Query1->recordCount());
        if (o.explain) {
            out(QStringLiteral("  plan of the voucher list:"));
            for (const QString& line : explain(form.Query1->sql(), {{QStringLiteral("tbDKubun"),
                                                                      QLatin1Char('%') + chosen.date + form.branchCode() + QLatin1Char('%')}}))
                out(line);
        }

        db::Query queryMax(QStringLiteral("Query_Max"));
        QString next;
        r[QStringLiteral("voucher number")] = fmt(medianMs(o.runs, [&] { next = nextVoucherNumber(queryMax, chosen.date); }));
        r[QStringLiteral("voucher number, allotted")] = fmt(medianMs(o.runs, [&] {
            db::AllotmentTransaction allotment(chosen.date);
            next = nextVoucherNumber(queryMax, chosen.date);
            allotment.commit();
        }));
        // Saves go to another branch, so the list and keys timed stay as loaded.
        r[QStringLiteral("save, 4 lines (8 rows)")] =
            fmt(medianMs(o.runs, [&] { saveVoucher(chosen.date, QStringLiteral("00004"), 4); }));
        if (o.explain) {
            out(QStringLiteral("  plan of the voucher number:"));
            for (const QString& line : explain({QStringLiteral("Select  Serial_Max = max(Serial_Zov)"),
                                                QStringLiteral("From    Account_Zov_AA"),
                                                QStringLiteral("Where   rtrim(Date_Day) = :tbDate_Day")},
                                               {{QStringLiteral("tbDate_Day"), chosen.date}}))
                out(line);
        }

        for (const KeyStatement& k : keyStatements(chosen)) {
            db::Query q(QStringLiteral("Query_Sql"));
            auto runOnce = [&] {
                q.setSql(k.sql);
                setParams(q, k.params);
                if (!k.writes) {
                    q.open();
                    return;
                }
                QSqlDatabase c = db::Database::connection();
                c.transaction();
                const int touched = q.execSql();
                c.rollback();
                if (touched <= 0)
                    throw DbError(k.name + QStringLiteral(": no row touched"));
            };
            r[k.name] = fmt(medianMs(o.runs, runOnce));
            if (o.explain) {
                out(QStringLiteral("  plan of %1:").arg(k.name));
                for (const QString& line : explain(k.sql, k.params))
                    out(line);
            }
        }
    }
    db::Database::reset();
    if (pg && !o.keep) {
        dropPostgresDatabase(pgName);
    } else if (o.keep) {
        out(QStringLiteral("  kept: %1 (alias %2/account.ini)").arg(database, dir.path()));
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the entry form's statements on a large voucher table."));
    parser.addHelpOption();
    QCommandLineOption years(QStringLiteral("years"), QStringLiteral("Years of vouchers (5: about 1.1 million rows)."),
                             QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Timed runs per statement (median)."),
                            QStringLiteral("n"), QStringLiteral("7"));
    QCommandLineOption baseline(QStringLiteral("baseline"),
                                QStringLiteral("Only the unique line index and the (rtrim(Date_Day), Serial_Zov) index."));
    QCommandLineOption explainOpt(QStringLiteral("explain"), QStringLiteral("Print the plan of every statement."));
    QCommandLineOption sqliteOnly(QStringLiteral("sqlite-only"), QStringLiteral("Skip PostgreSQL."));
    QCommandLineOption pgOnly(QStringLiteral("postgres-only"), QStringLiteral("Skip SQLite."));
    QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the databases (their names are printed)."));
    parser.addOptions({years, runs, baseline, explainOpt, sqliteOnly, pgOnly, keep});
    parser.process(app);

    Options o;
    o.years = std::max(1, parser.value(years).toInt());
    o.runs = std::max(1, parser.value(runs).toInt());
    o.baseline = parser.isSet(baseline);
    o.explain = parser.isSet(explainOpt);
    o.keep = parser.isSet(keep);

    // An error box would wait for a click nobody gives.
    msg::setSink([](msg::Kind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

    QStringList drivers;
    if (!parser.isSet(pgOnly))
        drivers << QStringLiteral("QSQLITE");
    if (!parser.isSet(sqliteOnly)) {
        if (qEnvironmentVariableIsEmpty("ZOV_TEST_PG_HOST"))
            out(QStringLiteral("PostgreSQL skipped: ZOV_TEST_PG_HOST is not set"));
        else
            drivers << QStringLiteral("QPSQL");
    }

    QList<Results> results;
    try {
        for (const QString& d : drivers)
            results << benchServer(d, o);
    } catch (const ZovError& e) {
        std::fprintf(stderr, "bench_voucher_list: %s\n", qPrintable(e.message()));
        return 1;
    }

    const QStringList order{QStringLiteral("rows loaded"),   QStringLiteral("load (s)"),
                            QStringLiteral("indexes (s)"),   QStringLiteral("analyze (s)"),
                            QStringLiteral("voucher list (pQuery)"), QStringLiteral("  list rows"),
                            QStringLiteral("voucher number"), QStringLiteral("voucher number, allotted"),
                            QStringLiteral("save, 4 lines (8 rows)"), QStringLiteral("panel load"),    QStringLiteral("line numbers"),
                            QStringLiteral("print count"),   QStringLiteral("remaining rows"),
                            QStringLiteral("delete line (rolled back)"), QStringLiteral("change row (rolled back)")};
    out(QString());
    out(QStringLiteral("indexes: %1; median of %2 runs, statement times in ms")
            .arg(o.baseline ? QStringLiteral("baseline (unique line, date+number)") : QStringLiteral("schema"))
            .arg(o.runs));
    QString head = QStringLiteral("%1").arg(QString(), -28);
    for (const QString& d : drivers)
        head += QStringLiteral("%1").arg(d == QLatin1String("QPSQL") ? QStringLiteral("postgres") : QStringLiteral("sqlite"), 12);
    out(head);
    for (const QString& key : order) {
        QString line = QStringLiteral("%1").arg(key, -28);
        for (const Results& r : results)
            line += QStringLiteral("%1").arg(r.value(key, QStringLiteral("-")), 12);
        out(line);
    }
    return 0;
}
