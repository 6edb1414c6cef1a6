// One instance per program file: real program processes, offscreen and, where
// an X server can be started, under Xvfb.

#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace testsupport;

namespace {

QString programPath(const QString& name) { return QStringLiteral(ZOV_BINARY_DIR "/") + name; }

// Waits until the first instance holds its lock, that is until it can answer.
bool waitForLock(const QString& tmp, int count)
{
    for (int i = 0; i < 200; ++i) {
        if (QDir(tmp).entryList({"zov-instance-*.lock"}, QDir::Files).size() >= count)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The process that holds the one instance lock in `folder`, or 0.
qint64 lockHolder(const QString& folder)
{
    const QStringList locks = QDir(folder).entryList({"zov-instance-*.lock"}, QDir::Files);
    if (locks.size() != 1)
        return 0;
    qint64 pid = 0;
    QString host, app;
    return QLockFile(folder + QLatin1Char('/') + locks.first()).getLockInfo(&pid, &host, &app) ? pid : 0;
}

// A program process; killed when the test ends, whatever its outcome.
struct Program : QProcess {
    Program(const QString& name, const QProcessEnvironment& env)
    {
        setProcessEnvironment(env);
        setProcessChannelMode(QProcess::MergedChannels);
        start(programPath(name));
    }
    ~Program() override
    {
        if (state() != QProcess::NotRunning) {
            ::kill(pid_t(processId()), SIGCONT);
            kill();
            waitForFinished();
        }
    }
    QByteArray output;
    int timesRaised()
    {
        output += readAll();
        return int(output.count("brought to the front"));
    }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartRaisesTheFirst_data();
    void secondStartRaisesTheFirst();
    void staleLockOfAKilledInstanceIsTakenOver();
    void startsAtTheSameMomentRunOneInstance();
    void startingFirstInstanceAnswersOnceItsWindowIsShown();
    void frozenFirstInstanceIsStillTheRunningOne();
    void instanceIsPerUserAndDesktop_data();
    void instanceIsPerUserAndDesktop();
    void minimisedWindowIsRestored();

private:
    QProcessEnvironment environment(const QString& platform, const QString& tmp) const;
    std::unique_ptr<TestDatabase> m_database;
    QProcess m_xvfb;
    QString m_display;
};

void TestSingleInstance::initTestCase()
{
    m_database = std::make_unique<TestDatabase>("QSQLITE", true);
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (!xvfb.isEmpty()) {
        m_display = QStringLiteral(":%1").arg(90 + QCoreApplication::applicationPid() % 500);
        m_xvfb.start(xvfb, {m_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(5000))
            m_display.clear();
        else
            QTest::qWait(700);
    }
}

void TestSingleInstance::cleanupTestCase()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(3000);
    }
    m_database.reset();
}

QProcessEnvironment TestSingleInstance::environment(const QString& platform, const QString& tmp) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZOV_ACCOUNT_CONFIG", m_database->configPath());
    env.insert("QT_QPA_PLATFORM", platform);
    // Each run has its own instance markers, apart from any real program running.
    env.insert("TMPDIR", tmp);
    env.insert("XDG_RUNTIME_DIR", tmp);
    if (platform == QLatin1String("xcb"))
        env.insert("DISPLAY", m_display);
    return env;
}

void TestSingleInstance::secondStartRaisesTheFirst_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("offscreen") << "offscreen";
    // CI installs Xvfb, so the real X server is always part of the run there.
    QTest::newRow("xvfb") << "xcb";
}

void TestSingleInstance::secondStartRaisesTheFirst()
{
    QFETCH(QString, platform);
    if (platform == QLatin1String("xcb") && m_display.isEmpty()) {
        if (qEnvironmentVariableIntValue("ZOV_REQUIRE_PG") == 1)
            QFAIL("Xvfb is not available");
        QSKIP("no Xvfb on this machine");
    }
    QTemporaryDir tmp;
    const QProcessEnvironment env = environment(platform, tmp.path());

    Program first8("Zov_Project8", env);
    QVERIFY(first8.waitForStarted());
    QVERIFY(waitForLock(tmp.path(), 1));

    // Another program runs beside it.
    Program first7("Zov_Project7", env);
    QVERIFY(first7.waitForStarted());
    QVERIFY(waitForLock(tmp.path(), 2));
    QVERIFY(!first7.waitForFinished(1000));

    for (QProcess* first : {&first8, &first7}) {
        const QString name = first == &first8 ? "Zov_Project8" : "Zov_Project7";
        Program second(name, env);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The running instance of the same program was asked to come to the front.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first->readAll()).contains("brought to the front"), 5000);
    }
    QCOMPARE(first8.state(), QProcess::Running);
    QCOMPARE(first7.state(), QProcess::Running);
}

void TestSingleInstance::staleLockOfAKilledInstanceIsTakenOver()
{
    QTemporaryDir tmp;
    const QProcessEnvironment env = environment("offscreen", tmp.path());
    Program killed("Zov_Project9", env);
    QVERIFY(waitForLock(tmp.path(), 1));
    killed.kill();
    killed.waitForFinished();

    Program next("Zov_Project9", env);
    QVERIFY(next.waitForStarted());
    // It starts as a first instance instead of ending.
    QVERIFY(!next.waitForFinished(2000));
    Program third("Zov_Project9", env);
    QVERIFY(third.waitForFinished(15000));
    QCOMPARE(third.exitCode(), 0);
}

void TestSingleInstance::startsAtTheSameMomentRunOneInstance()
{
    for (int trial = 0; trial < 10; ++trial) {
        QTemporaryDir tmp;
        const QProcessEnvironment env = environment("offscreen", tmp.path());
        Program a("Zov_Project8", env), b("Zov_Project8", env);
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 15000);
        Program& ended = a.state() == QProcess::NotRunning ? a : b;
        Program& running = &ended == &a ? b : a;
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QVERIFY2(!running.waitForFinished(300), qPrintable(QStringLiteral("trial %1").arg(trial)));
        QTRY_COMPARE_WITH_TIMEOUT(running.timesRaised(), 1, 5000);
        QCOMPARE(lockHolder(tmp.path()), running.processId());
    }
}

void TestSingleInstance::startingFirstInstanceAnswersOnceItsWindowIsShown()
{
    // The first instance stays at its login, before its window exists.
    QTemporaryDir tmp;
    const QString config = writeAliasConfig(tmp.path(), "QSQLITE", tmp.path() + "/account.sqlite", {}, 0, "clerk", true);
    QProcessEnvironment env = environment("offscreen", tmp.path());
    env.insert("ZOV_ACCOUNT_CONFIG", config);
    Program first("Zov_Project9", env);
    QVERIFY(waitForLock(tmp.path(), 1));
    Program second("Zov_Project9", env);
    // Longer than any fixed wait: the second start neither gives up nor runs.
    QVERIFY(!second.waitForFinished(4500));
    QCOMPARE(lockHolder(tmp.path()), first.processId());
    QCOMPARE(first.timesRaised(), 0);
    // Once the holder is gone, the waiting start is the first instance.
    first.kill();
    first.waitForFinished();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(tmp.path()), second.processId(), 5000);
    QCOMPARE(second.state(), QProcess::Running);
}

void TestSingleInstance::frozenFirstInstanceIsStillTheRunningOne()
{
    QTemporaryDir tmp;
    const QProcessEnvironment env = environment("offscreen", tmp.path());
    Program first("Zov_Project8", env);
    QVERIFY(waitForLock(tmp.path(), 1));
    {
        // Its window is shown once it answers a start.
        Program probe("Zov_Project8", env);
        QVERIFY(probe.waitForFinished(15000));
        QCOMPARE(probe.exitCode(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 1, 5000);
    ::kill(pid_t(first.processId()), SIGSTOP);
    Program second("Zov_Project8", env);
    QVERIFY(!second.waitForFinished(4500));
    QCOMPARE(lockHolder(tmp.path()), first.processId());
    ::kill(pid_t(first.processId()), SIGCONT);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 2, 5000);
}

void TestSingleInstance::instanceIsPerUserAndDesktop_data()
{
    QTest::addColumn<QString>("firstDisplay");
    QTest::addColumn<QString>("firstUser");
    QTest::addColumn<QString>("secondDisplay");
    QTest::addColumn<QString>("secondUser");
    QTest::addColumn<bool>("secondRaisesFirst");
    QTest::newRow("same user id, another or no USER text") << ":1" << "alice" << ":1" << "" << true;
    QTest::newRow("another screen of the same display") << ":1" << "alice" << ":1.1" << "alice" << true;
    QTest::newRow("another display") << ":1" << "alice" << ":2" << "alice" << false;
    QTest::newRow("no display, then a display") << "" << "" << ":1" << "" << false;
}

void TestSingleInstance::instanceIsPerUserAndDesktop()
{
    QFETCH(QString, firstDisplay);
    QFETCH(QString, firstUser);
    QFETCH(QString, secondDisplay);
    QFETCH(QString, secondUser);
    QFETCH(bool, secondRaisesFirst);
    QTemporaryDir tmp;
    auto env = [&](const QString& display, const QString& user) {
        QProcessEnvironment e = environment("offscreen", tmp.path());
        e.insert("DISPLAY", display);
        e.insert("USER", user);
        return e;
    };
    Program first("Zov_Project7", env(firstDisplay, firstUser));
    QVERIFY(waitForLock(tmp.path(), 1));
    Program second("Zov_Project7", env(secondDisplay, secondUser));
    if (secondRaisesFirst) {
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 1, 5000);
    } else {
        QVERIFY(waitForLock(tmp.path(), 2));
        QVERIFY(!second.waitForFinished(1000));
        QCOMPARE(first.timesRaised(), 0);
    }
}

void TestSingleInstance::minimisedWindowIsRestored()
{
    QWidget window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    bringToFront(&window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
