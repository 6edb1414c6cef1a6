// The PostgreSQL session when the server or the network misbehaves, through
// the test relay: every wait for the server ends within its bound with the
// message of a server that did not answer, nothing is left waiting behind,
// and the next statement works on a new session.

#include "TcpRelay.h"
#include "TestSupport.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/StatementCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace testsupport;

namespace {

// The server's ReadyForQuery of an idle session: the last message of a login.
const QByteArray kReadyAfterLogin("Z\0\0\0\x05I", 6);

// The threads of this process.
int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

} // namespace

class TestPgSession : public QObject {
    Q_OBJECT
private slots:
    void init() { SKIP_WITHOUT_POSTGRES(); }
    void cleanup() { db::Database::reset(); }
    void openingEndsWithinItsBound_data();
    void openingEndsWithinItsBound();
    void connectionLostWhileOpeningSaysSo();
    void longAnswerIsCutAtTheDeadline();
    void timeoutsLeaveNoThreadBehind();
    void endingALostSessionEndsThatOneOnly();
};

void TestPgSession::openingEndsWithinItsBound_data()
{
    QTest::addColumn<bool>("afterDroppedSession");
    QTest::newRow("the first session") << false;
    QTest::newRow("the session after a dropped one") << true;
}

// The server stops answering right after the login, while Qt's driver still
// runs its own start-up statements: the open gives up after the login's
// bound and StatementTimeout, and once the server answers again the next
// statement opens a session. Meanwhile a second try waits for the first
// open instead of starting another.
void TestPgSession::openingEndsWithinItsBound()
{
    QFETCH(bool, afterDroppedSession);
    TestDatabase database(QStringLiteral("QPSQL"));
    constexpr int kStatementTimeout = 1;
    auto relay = relayTheAlias(database, kStatementTimeout);
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select 1 as n"});
    if (afterDroppedSession) {
        q.open();
        database.endProgramSession();
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!db::Database::isOpen());
    }
    // Thaws by itself long after any bound the program should keep.
    relay->freezeAfter(kReadyAfterLogin, 60000);
    const int threads = threadCount();
    const int bound = (db::kConnectTimeoutSeconds + kStatementTimeout) * 1000;
    const QString noAnswer = db::noAnswerText(db::kConnectTimeoutSeconds + kStatementTimeout);
    const int tries = afterDroppedSession ? 1 : 2;
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(errorOf<db::AnswerLost>([&] { q.open(); }), noAnswer);
        QVERIFY2(waited.elapsed() >= bound - 50 && waited.elapsed() < bound + 3000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(threadCount() <= threads + 1, "more than one open is under way");
    }
    relay->thaw();
    q.open();
    QCOMPARE(q.fieldAsInteger(QStringLiteral("n")), 1);
    // The open left behind closed its session once the server answered: the
    // program has one session on the server, the one it uses.
    QTRY_COMPARE(database.rows(QStringLiteral("select application_name from pg_stat_activity"
                                              " where application_name like 'tst_pg_session-%'")),
                 QList<QStringList>{{db::Database::session().applicationName}});
}

// The connection is lost right after the login, while Qt's driver runs its
// own start-up statements: the operator hears that the connection was lost,
// and the next statement opens a session.
void TestPgSession::connectionLostWhileOpeningSaysSo()
{
    TestDatabase database(QStringLiteral("QPSQL"));
    auto relay = relayTheAlias(database, 2);
    relay->cutAt(kReadyAfterLogin, TcpRelay::Cut::AfterServerBytes);
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select 1 as n"});
    QCOMPARE(errorOf([&] { q.open(); }), db::connectionLostText());
    QVERIFY(relay->hasCut());
    q.open();
    QCOMPARE(q.fieldAsInteger(QStringLiteral("n")), 1);
}

// An answer that keeps coming past the deadline (rows arriving faster than
// the program takes them in, so bytes are waiting at every look) is cut there
// as a silent one is; the server ends the statement itself, and the next
// statement works on a new session.
void TestPgSession::longAnswerIsCutAtTheDeadline()
{
    TestDatabase database(QStringLiteral("QPSQL"));
    auto relay = relayTheAlias(database, 1);
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select g, repeat('x', 100) as pad from generate_series(1, 3000000) g"});
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(errorOf<db::AnswerLost>([&] { q.open(); }), db::noAnswerText(1));
    QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(database.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid()"
                                                             " and query like '%generate_series(1, 3000000)%'"))
                                  .toInt(),
                              0, 20000);
    q.setSql({"select 1 as n"});
    q.open();
    QCOMPARE(q.fieldAsInteger(QStringLiteral("n")), 1);
}

// Statements that run past the deadline, one after another, while the
// network swallows every cancel request: no thread stays behind.
void TestPgSession::timeoutsLeaveNoThreadBehind()
{
    TestDatabase database(QStringLiteral("QPSQL"));
    auto relay = relayTheAlias(database, 1);
    relay->swallowCancelRequests();
    db::Query slow(QStringLiteral("Query1"));
    slow.setSql({"select pg_sleep(5) as pause"});
    db::Query quick(QStringLiteral("Query2"));
    quick.setSql({"select 1 as n"});
    quick.open();
    const int threads = threadCount();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(errorOf<db::AnswerLost>([&] { slow.open(); }), db::noAnswerText(1));
        quick.open();
        QCOMPARE(quick.fieldAsInteger(QStringLiteral("n")), 1);
    }
    // A session's opening thread has ended by the time the session is open.
    QCOMPARE(threadCount(), threads);
}

// A lost session is ended by its process id and its name together: the
// process id alone may since belong to another session, which stays.
void TestPgSession::endingALostSessionEndsThatOneOnly()
{
    TestDatabase database(QStringLiteral("QPSQL"));
    const int other = database.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select 1 as n"});
    q.open();
    db::Database::endSession({other, db::Database::session().applicationName});
    QCOMPARE(database.scalar(QStringLiteral("select pg_backend_pid()")).toInt(), other);
    q.open();
    QCOMPARE(q.fieldAsInteger(QStringLiteral("n")), 1);
}

QTEST_MAIN(TestPgSession)
#include "tst_pg_session.moc"
