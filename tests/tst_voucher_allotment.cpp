// Voucher numbers: the next number of a date, the allotment transaction that
// keeps numbers unique across instances, and the unique line index as the
// last guard. Runs on SQLite and on the throwaway PostgreSQL server.

#include "TestSupport.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStore.h"
#include "platform/Errors.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// A stored row for the fixtures: "number|branch|form kind|voucher kind|date";
// the date is the number's first ten characters unless given.
void storeRows(TestDatabase& database, const QStringList& rows)
{
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        const QString number = f.value(0);
        const QString kubunZov = f.value(3, QStringLiteral("3"));
        const QString date = f.value(4, number.left(10));
        for (const QString side : {QStringLiteral("01"), QStringLiteral("02")})
            database.insertVoucherRow(number, QStringLiteral("01"), side, date, f.value(1), f.value(2),
                                      QString(), QString(), 0, kubunZov);
    }
}

// Inserts one row on the alias connection, inside whatever transaction it holds.
void insertOnAlias(const QString& number, const QString& date)
{
    db::Query q(QStringLiteral("Query_Sql"));
    q.setSql({QStringLiteral("Insert Into Account_Zov_AA (Serial_Zov, Serial_Bun, Serial_CrDr, Date_Day)"),
              QStringLiteral("Values (:tbSerial_Zov, '01', '01', :tbDate_Day)")});
    q.setText(QStringLiteral("tbSerial_Zov"), number);
    q.setText(QStringLiteral("tbDate_Day"), date);
    q.execSql();
}

// A voucher of the branch "00001" under form kind "A006" with the given lines,
// 100 on each side of each.
NewVoucher voucherOfLines(const QString& date, std::initializer_list<const char*> lineTexts)
{
    NewVoucher voucher{date, QStringLiteral("00001"), QStringLiteral("A006"), {}};
    for (const char* lineText : lineTexts) {
        VoucherLine line{QString::fromLatin1(lineText), {}, {}};
        line.debit.Dr_Amt = line.credit.Cr_Amt = 100;
        voucher.lines.push_back(line);
    }
    return voucher;
}

// Would another instance get the date's allotment right now? Asks from a
// connection of its own and never waits.
bool allotmentFree(TestDatabase& database, const QString& date)
{
    if (database.isPostgres()) {
        QSqlQuery q(database.fixture());
        // Outside a transaction the lock ends with the statement.
        q.prepare(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext(:date))"));
        q.bindValue(QStringLiteral(":date"), date);
        if (!q.exec() || !q.next())
            throw DbError(q.lastError().text());
        return q.value(0).toBool();
    }
    bool free = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        probe.setDatabaseName(database.fixture().databaseName());
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!probe.open())
            throw DbError(probe.lastError().text());
        QSqlQuery q(probe);
        free = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (free)
            q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        probe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return free;
}

struct ScopeLeft : std::exception {};

} // namespace

class TestVoucherAllotment : public QObject {
    Q_OBJECT
private slots:
    void nextNumber_data();
    void nextNumber();
    void allotmentHeldUntilScopeEnds_data();
    void allotmentHeldUntilScopeEnds();
    void nulInTheDateIsRefused_data() { addDriverRows(); }
    void nulInTheDateIsRefused();
    void commitNeverHidesARollback_data() { addDriverRows(); }
    void commitNeverHidesARollback();
    void uniqueLineIndex_data();
    void uniqueLineIndex();
    void concurrentSavesGetGaplessDistinctNumbers_data();
    void concurrentSavesGetGaplessDistinctNumbers();
    void frozenSaverMakesTheOthersGiveUp_data() { addDriverRows(); }
    void frozenSaverMakesTheOthersGiveUp();
    void failedSaveLeavesACleanSession_data();
    void failedSaveLeavesACleanSession();
    void sessionEndedDuringASave();
    void frozenSaverLosesTheAllotment();
    void sessionsEndedAtRandomDuringSaves();
};

void TestVoucherAllotment::nextNumber_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    // Every case allots for 2001-05-30; an empty expectation means a ConvertError.
    for (const QString& driver : drivers()) {
        auto row = [&](const char* name) {
            return std::ref(QTest::newRow(qPrintable(driverLabel(driver) + QLatin1Char('/') + QLatin1String(name)))
                            << driver);
        };
        row("date without rows") << QStringList() << "2001-05-30-00000001";
        row("largest over branches and kinds")
            << QStringList{"2001-05-30-00000003|00000|A006", "2001-05-30-00000007|00004|A007",
                           "2001-05-30-00000005|00001|A005|1"}
            << "2001-05-30-00000008";
        row("stays eight digits") << QStringList{"2001-05-30-00000008|00000|A006", "2001-05-30-00000009|00000|A006"}
                                  << "2001-05-30-00000010";
        row("other dates do not count")
            << QStringList{"2001-05-29-00000041|00000|A006", "2001-05-31-00000052|00000|A006",
                           "2001-05-30-00000002|00000|A006"}
            << "2001-05-30-00000003";
        row("only other dates") << QStringList{"2001-05-29-00000041|00000|A006", "2002-05-30-00000052|00000|A006"}
                                << "2001-05-30-00000001";
        // Another program wrote the date with a blank after it (SQLite keeps it).
        row("date stored with a trailing blank")
            << QStringList{"2001-05-30-00000004|00000|A006|3|2001-05-30 "} << "2001-05-30-00000005";
        row("no digits in the sequence") << QStringList{"2001-05-30-00000004|00000|A006", "2001-05-30-ABCDEFGH|00000|A006"}
                                         << QString();
    }
}

void TestVoucherAllotment::nextNumber()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    TestDatabase database(driver);
    storeRows(database, stored);

    db::Query queryMax(QStringLiteral("Query_Max"));
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ConvertError, nextVoucherNumber(queryMax, QStringLiteral("2001-05-30")));
        return;
    }
    QCOMPARE(nextVoucherNumber(queryMax, QStringLiteral("2001-05-30")), expected);
    QVERIFY(!queryMax.isOpen());
}

void TestVoucherAllotment::nulInTheDateIsRefused()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    const QString date = QStringLiteral("2001-05") + QChar(0) + QStringLiteral("30");
    // Refused before any server sees it, with the same message on both.
    QVERIFY(errorOf([&] { db::AllotmentTransaction allotment(date); }).contains("NUL"));
    QVERIFY(errorOf([&] {
                db::Query queryMax(QStringLiteral("Query_Max"));
                nextVoucherNumber(queryMax, date);
            }).contains("NUL"));
    // Nothing was left open: the date's allotment is free.
    QVERIFY(allotmentFree(database, QStringLiteral("2001-05-30")));
}

void TestVoucherAllotment::allotmentHeldUntilScopeEnds_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("commit");
    for (const QString& driver : drivers()) {
        QTest::newRow(qPrintable(driverLabel(driver) + QStringLiteral("/commit"))) << driver << true;
        QTest::newRow(qPrintable(driverLabel(driver) + QStringLiteral("/error leaves the scope"))) << driver << false;
    }
}

void TestVoucherAllotment::allotmentHeldUntilScopeEnds()
{
    QFETCH(QString, driver);
    QFETCH(bool, commit);
    TestDatabase database(driver);
    const QString date = QStringLiteral("2001-05-30");
    db::Query queryMax(QStringLiteral("Query_Max"));

    try {
        db::AllotmentTransaction allotment(date);
        const QString number = nextVoucherNumber(queryMax, date);
        QCOMPARE(number, QStringLiteral("2001-05-30-00000001"));
        insertOnAlias(number, date);
        QVERIFY(!allotmentFree(database, date));
        if (database.isPostgres()) // keyed by the date: other dates go on
            QVERIFY(allotmentFree(database, QStringLiteral("2001-05-31")));
        if (commit)
            allotment.commit();
        else
            throw ScopeLeft();
    } catch (const ScopeLeft&) {
    }

    QVERIFY(allotmentFree(database, date));
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), commit ? 1 : 0);
    // A rolled-back save leaves its number free; the connection is out of the
    // transaction, so the next allotment begins afresh.
    db::AllotmentTransaction next(date);
    QCOMPARE(nextVoucherNumber(queryMax, date), commit ? QStringLiteral("2001-05-30-00000002") : QStringLiteral("2001-05-30-00000001"));
    next.commit();
    QVERIFY_THROWS_EXCEPTION(DbError, next.commit());
}

void TestVoucherAllotment::commitNeverHidesARollback()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    const QString date = QStringLiteral("2001-05-30");
    const QString number = QStringLiteral("2001-05-30-00000001");
    db::AllotmentTransaction allotment(date);
    insertOnAlias(number, date);
    QVERIFY_THROWS_EXCEPTION(DbError, insertOnAlias(number, date));
    if (database.isPostgres()) {
        // The failed insert aborted the transaction: the server turns COMMIT
        // into a rollback, and commit() must say so.
        QVERIFY_THROWS_EXCEPTION(DbError, allotment.commit());
        QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 0);
    } else {
        // SQLite undoes only the failed statement.
        allotment.commit();
        QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 1);
    }
    // Either way the connection is out of the transaction.
    db::AllotmentTransaction next(date);
    next.commit();
}

void TestVoucherAllotment::uniqueLineIndex_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    for (const QString& driver : drivers()) {
        auto row = [&](const char* name) {
            return std::ref(QTest::newRow(qPrintable(driverLabel(driver) + QLatin1Char('/') + QLatin1String(name)))
                            << driver);
        };
        row("same number, line and side") << "01" << "01" << "00000" << "A006" << true;
        row("same key from another branch and kind") << "01" << "01" << "00003" << "A005" << true;
        row("other side") << "01" << "02" << "00000" << "A006" << false;
        row("other line") << "02" << "01" << "00000" << "A006" << false;
    }
}

void TestVoucherAllotment::uniqueLineIndex()
{
    QFETCH(QString, driver);
    QFETCH(QString, line);
    QFETCH(QString, side);
    QFETCH(QString, branch);
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    TestDatabase database(driver);
    const QString number = QStringLiteral("2001-05-30-00000001");
    database.insertVoucherRow(number, QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("2001-05-30"),
                              QStringLiteral("00000"), QStringLiteral("A006"));
    auto second = [&] {
        database.insertVoucherRow(number, line, side, QStringLiteral("2001-05-30"), branch, kind);
    };
    if (refused)
        QVERIFY_THROWS_EXCEPTION(DbError, second());
    else
        second();
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), refused ? 1 : 2);
}

void TestVoucherAllotment::concurrentSavesGetGaplessDistinctNumbers_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("isolation");
    for (const QString& d : drivers()) {
        QTest::newRow(qPrintable(driverLabel(d))) << d << QString();
        // An administrator's stricter default must not break the allotment.
        if (d == QLatin1String("QPSQL")) {
            QTest::newRow("postgres/repeatable read by default") << d << "repeatable read";
            QTest::newRow("postgres/serializable by default") << d << "serializable";
        }
    }
}

void TestVoucherAllotment::concurrentSavesGetGaplessDistinctNumbers()
{
    QFETCH(QString, driver);
    QFETCH(QString, isolation);
    TestDatabase database(driver);
    if (!isolation.isEmpty()) {
        database.exec(QStringLiteral("alter database %1 set default_transaction_isolation = '%2'")
                          .arg(database.fixture().databaseName(), isolation));
    }
    const QString date = QStringLiteral("2001-05-30");
    const QString otherDate = QStringLiteral("2001-05-31");
    const int workers = 8;
    const int count = 25;
    const QStringList kinds{QStringLiteral("A005"), QStringLiteral("A006"), QStringLiteral("A007")};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), database.configPath());
    std::vector<std::unique_ptr<QProcess>> processes;
    // Every worker saves on the same date from its own branch and form kind;
    // one more saves on another date at the same time.
    for (int i = 0; i <= workers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(ZOV_ALLOT_WORKER));
        p->setArguments({i < workers ? date : otherDate, QString::number(count),
                         QStringLiteral("%1").arg(i % 5, 5, 10, QLatin1Char('0')), kinds.at(i % 3)});
        processes.push_back(std::move(p));
    }
    for (auto& p : processes)
        p->start();
    for (auto& p : processes) {
        QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
    }
    // Every worker ends before anything is judged, so none outlives the database.
    QStringList failures;
    for (auto& p : processes) {
        if (!p->waitForFinished(300000)) {
            p->kill();
            p->waitForFinished();
            failures << QStringLiteral("a worker did not finish");
        } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            failures << QStringLiteral("exit %1: %2").arg(p->exitCode())
                            .arg(QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

    auto expectedRows = [](const QString& day, int n) {
        QList<QStringList> rows;
        for (int k = 1; k <= n; ++k) {
            const QString number = QStringLiteral("%1-%2").arg(day).arg(k, 8, 10, QLatin1Char('0'));
            // A whole voucher: both lines, each with both sides.
            for (const char* line : {"01", "02"})
                rows << QStringList{number, QLatin1String(line), QStringLiteral("01")}
                     << QStringList{number, QLatin1String(line), QStringLiteral("02")};
        }
        return rows;
    };
    const QString select = QStringLiteral(
        "select Serial_Zov, Serial_Bun, Serial_CrDr from Account_Zov_AA where Date_Day = '%1'"
        " order by Serial_Zov, Serial_Bun, Serial_CrDr");
    // Each number once per line and side, 1 .. workers*count without a gap.
    QCOMPARE(database.rows(select.arg(date)), expectedRows(date, workers * count));
    QCOMPARE(database.rows(select.arg(otherDate)), expectedRows(otherDate, count));

    // How much the savers interleaved, for the log only (scheduling decides).
    const QList<QStringList> order = database.rows(QStringLiteral(
        "select Ac_Text from Account_Zov_AA where Date_Day = '%1' and Serial_Bun = '01' and Serial_CrDr = '01'"
        " order by Serial_Zov").arg(date));
    int switches = 0;
    for (int k = 1; k < order.size(); ++k)
        switches += order.at(k) != order.at(k - 1);
    qInfo("%d changes of saver along %d numbers", switches, int(order.size()));
}

void TestVoucherAllotment::frozenSaverMakesTheOthersGiveUp()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    const QString date = QStringLiteral("2001-05-30");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), database.configPath());
    auto worker = [&](const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(ZOV_ALLOT_WORKER), args);
        return p;
    };
    // A program froze inside its save of the date.
    auto holder = worker({QStringLiteral("--hold"), date, QStringLiteral("300")});
    QVERIFY(holder->waitForReadyRead(30000));
    QCOMPARE(holder->readAllStandardOutput().trimmed(), QByteArray("held"));

    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < 8; ++i)
        savers.push_back(worker({date, QStringLiteral("1")}));
    QStringList outcomes;
    for (auto& p : savers) {
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished();
        }
        outcomes << QStringLiteral("%1 %2").arg(p->exitCode()).arg(QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
    }
    // Every saver gave up on its own, with the message, while the frozen one still holds.
    QCOMPARE(holder->state(), QProcess::Running);
    for (const QString& o : outcomes)
        QVERIFY2(o.startsWith(QStringLiteral("1 ")) && o.contains(QStringLiteral("기다렸으나")), qPrintable(o));
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 0);

    holder->kill();
    holder->waitForFinished();
    auto after = worker({date, QStringLiteral("1")});
    QVERIFY(after->waitForFinished(60000));
    QCOMPARE(after->exitCode(), 0);
    QCOMPARE(database.scalar(QStringLiteral("select count(distinct Serial_Zov) from Account_Zov_AA")).toInt(), 1);
}

void TestVoucherAllotment::failedSaveLeavesACleanSession_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("failure");
    for (const QString& driver : drivers()) {
        for (const char* failure : {"inside the allotment", "on its own", "a later row refused before sending"})
            QTest::newRow(qPrintable(driverLabel(driver) + QLatin1Char('/') + QLatin1String(failure)))
                << driver << QString::fromLatin1(failure);
    }
}

// An insert the server refuses (the line exists already), twenty times over:
// each failure reports the server's own reason, rolls its transaction back and
// leaves nothing prepared on the server; the next save works as usual. The
// same for a save that stops on a value the client refuses while the rows
// before it are still on their way to the server.
void TestVoucherAllotment::failedSaveLeavesACleanSession()
{
    QFETCH(QString, driver);
    QFETCH(QString, failure);
    const bool inAllotment = failure == QLatin1String("inside the allotment");
    const bool refusedByClient = failure == QLatin1String("a later row refused before sending");
    TestDatabase database(driver);
    const QString date = QStringLiteral("2001-05-30");
    const QString taken = QStringLiteral("2001-05-30-00000001");
    database.insertVoucherRow(taken, QStringLiteral("01"), QStringLiteral("01"), date, QStringLiteral("00000"),
                              QStringLiteral("A006"));
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::Query querySql(QStringLiteral("Query_Sql"));
    // Three lines; line 2's credit text holds a NUL, which no server can take.
    NewVoucher voucher = voucherOfLines(date, {"01", "02", "03"});
    voucher.lines[1].credit.Ac_Text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");

    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            if (refusedByClient) {
                saveNewVoucher(queryMax, querySql, voucher);
                QFAIL("a row with a NUL was written");
            }
            std::unique_ptr<db::AllotmentTransaction> allotment;
            if (inAllotment) {
                allotment = std::make_unique<db::AllotmentTransaction>(date);
                QCOMPARE(nextVoucherNumber(queryMax, date), QStringLiteral("2001-05-30-00000002"));
            }
            insertOnAlias(taken, date);
            QFAIL("the duplicate line was written");
        } catch (const DbError& e) {
            const QString reason = refusedByClient ? QStringLiteral("NUL")
                                   : database.isPostgres() ? QStringLiteral("duplicate key value violates unique constraint")
                                                           : QStringLiteral("UNIQUE constraint failed");
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("Unable to free")), qPrintable(e.message()));
        }
        QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 1);
    }

    if (database.isPostgres()) {
        // Asked on the alias's own session: after a server's refusal only the
        // asking statement is prepared (a client's refusal failed no statement,
        // and the program's statements stay prepared for their next run).
        db::Query prepared(QStringLiteral("Query_Check"));
        prepared.setSql({QStringLiteral("select statement from pg_prepared_statements")});
        prepared.open();
        if (!refusedByClient)
            QCOMPARE(prepared.recordCount(), 1);
        QVERIFY(prepared.locate(QStringLiteral("statement"), QStringLiteral("select statement from pg_prepared_statements")));
        // No transaction was left open or failed on it.
        prepared.setSql({QStringLiteral("select pg_backend_pid() as pid")});
        prepared.open();
        QCOMPARE(database.scalar(QStringLiteral("select state from pg_stat_activity where pid = %1")
                                     .arg(prepared.fieldAsInteger(QStringLiteral("pid"))))
                     .toString(),
                 QStringLiteral("idle"));
    }

    // The next save allots the next number and writes.
    db::AllotmentTransaction allotment(date);
    const QString number = nextVoucherNumber(queryMax, date);
    QCOMPARE(number, QStringLiteral("2001-05-30-00000002"));
    insertOnAlias(number, date);
    allotment.commit();
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 2);
}

// The server ends the session while a save's rows are on their way: the save
// fails with a message, nothing is written, and the next save opens a new
// session and writes.
void TestVoucherAllotment::sessionEndedDuringASave()
{
    SKIP_WITHOUT_POSTGRES();
    TestDatabase database(QStringLiteral("QPSQL"));
    database.exec(QStringLiteral(
        "create function end_session() returns trigger language plpgsql as $$ begin"
        " if rtrim(new.Ac_Text) = 'end session' then perform pg_terminate_backend(pg_backend_pid()); end if;"
        " return new; end $$"));
    database.exec(QStringLiteral("create trigger end_session before insert on Account_Zov_AA for each row"
                                 " execute function end_session()"));
    const QString date = QStringLiteral("2001-05-30");
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::Query querySql(QStringLiteral("Query_Sql"));
    NewVoucher voucher = voucherOfLines(date, {"01", "02"});
    voucher.lines[1].debit.Ac_Text = QStringLiteral("end session");
    try {
        saveNewVoucher(queryMax, querySql, voucher);
        QFAIL("the save went through a session the server ended");
    } catch (const DbError& e) {
        // In the system's own words, not the server's.
        QCOMPARE(e.message(), db::errorText(QStringLiteral("57P01"), QString()) + QStringLiteral("\n전표는 저장되지 않았습니다."));
    }
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 0);

    voucher.lines[1].debit.Ac_Text = QStringLiteral("kept");
    QCOMPARE(saveNewVoucher(queryMax, querySql, voucher), QStringLiteral("2001-05-30-00000001"));
    QCOMPARE(database.scalar(QStringLiteral("select count(*) from Account_Zov_AA")).toInt(), 4);
}

// A program frozen inside its save (it stops talking, its connection stays):
// the server ends its session after the alias's statement timeout, so the
// date's allotment does not stay held, and the others save.
void TestVoucherAllotment::frozenSaverLosesTheAllotment()
{
    SKIP_WITHOUT_POSTGRES();
    TestDatabase database(QStringLiteral("QPSQL"));
    database.setAlias(QStringLiteral("StatementTimeout"), 1);
    const QString date = QStringLiteral("2001-05-30");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), database.configPath());
    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(ZOV_ALLOT_WORKER), {QStringLiteral("--hold"), date, QStringLiteral("120")});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));
    QVERIFY(!allotmentFree(database, date));

    QDeadlineTimer deadline(15000);
    while (!allotmentFree(database, date) && !deadline.hasExpired())
        QThread::msleep(100);
    QVERIFY2(allotmentFree(database, date), "the frozen program still holds the date's allotment");
    QCOMPARE(holder.state(), QProcess::Running);
    holder.kill();
    holder.waitForFinished();
}

// The server ends the savers' sessions at random moments, many times over,
// while four programs save on one date: every voucher the database holds was
// reported saved (or, when not even the check of a lost answer reached the
// server, reported as maybe saved under its number), and every voucher
// reported saved is there whole.
void TestVoucherAllotment::sessionsEndedAtRandomDuringSaves()
{
    SKIP_WITHOUT_POSTGRES();
    TestDatabase database(QStringLiteral("QPSQL"));
    const QString date = QStringLiteral("2001-05-30");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), database.configPath());
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(ZOV_ALLOT_WORKER), {QStringLiteral("--report"), date, QStringLiteral("150")});
        QVERIFY(p->waitForStarted());
        savers.push_back(std::move(p));
    }
    QSqlQuery end(database.fixture());
    int ended = 0;
    QDeadlineTimer deadline(240000);
    auto running = [&] {
        bool any = false;
        for (auto& p : savers)
            any = !p->waitForFinished(0) && p->state() != QProcess::NotRunning ? true : any;
        return any;
    };
    while (running() && !deadline.hasExpired()) {
        QThread::msleep(QRandomGenerator::global()->bounded(1, 12));
        QVERIFY2(end.exec(QStringLiteral("select count(*) filter (where pg_terminate_backend(pid)) from"
                                         " (select pid from pg_stat_activity where datname = current_database()"
                                         " and pid <> pg_backend_pid() order by random() limit 1) s")),
                 qPrintable(end.lastError().text()));
        if (end.next())
            ended += end.value(0).toInt();
    }
    QSet<QString> saved, maybe;
    QStringList failures;
    const QRegularExpression number(QStringLiteral("\\d{4}-\\d{2}-\\d{2}-\\d{8}"));
    for (auto& p : savers) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
            QFAIL("a saver did not finish");
        }
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QStringLiteral("saved ")))
                saved.insert(text.mid(6));
            else if (text.contains(QStringLiteral("저장되었을 수 있습니다")))
                maybe.insert(number.match(text).captured());
            else if (text.startsWith(QStringLiteral("failed ")))
                failures << text;
        }
    }
    qInfo("%d sessions ended: %d saves reported, %d maybe saved, %d failed", ended, int(saved.size()),
          int(maybe.size()), int(failures.size()));
    QVERIFY(ended > 0);
    const QList<QStringList> stored = database.rows(QStringLiteral(
        "select Serial_Zov, count(*) from Account_Zov_AA group by Serial_Zov order by Serial_Zov"));
    QSet<QString> inDatabase;
    for (const QStringList& row : stored) {
        QVERIFY2(row.at(1) == QLatin1String("4"), qPrintable(row.join(QLatin1Char(' '))));
        inDatabase.insert(row.at(0));
        QVERIFY2(saved.contains(row.at(0)) || maybe.contains(row.at(0)),
                 qPrintable(QStringLiteral("%1 is stored but was reported not saved").arg(row.at(0))));
    }
    for (const QString& n : saved)
        QVERIFY2(inDatabase.contains(n), qPrintable(QStringLiteral("%1 was reported saved but is not stored").arg(n)));
}

QTEST_MAIN(TestVoucherAllotment)
#include "tst_voucher_allotment.moc"
