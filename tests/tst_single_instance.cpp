// One instance per program file: real program processes, offscreen and, where
// an X server can be started, under Xvfb.

#include "TestSupport.h"

#include "platform/SingleInstance.h"
#include "profiles/Profile.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <csignal>

using namespace testsupport;

// CI installs Xvfb, openbox, xprop and xdotool, so the real window system is always part of the run there.
#define SKIP_WITHOUT_X()                                                       \
    do {                                                                       \
        REQUIRE_X_TOOLS();                                                     \
        QVERIFY2(!m_display.isEmpty(), "the X server did not start");          \
    } while (false)

namespace {

QString programPath(const QString& name) { return QStringLiteral(ZOV_BINARY_DIR "/") + name; }

// A bound on a second start: far beyond the wait for an answer, far below an
// operator's answer to a box.
constexpr int kPromptly = 5000;

// The alias a first instance starts with, for what it should be doing when a
// second start comes: at its entry form (the test database), at its login
// dialog, or at the box about a missing database file.
QString aliasFor(const QString& state, const QString& dir, const QString& testDatabase)
{
    if (state == QLatin1String("login dialog"))
        return writeAliasConfig(dir, "QSQLITE", dir + "/account.sqlite", {}, 0, "clerk", true);
    if (state == QLatin1String("message box"))
        return writeAliasConfig(dir, "QSQLITE", dir + "/missing.sqlite");
    return testDatabase;
}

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
struct Program : ProgramProcess {
    Program(const QString& name, const QProcessEnvironment& env) : ProgramProcess(programPath(name), env) {}
    QByteArray output;
    int timesRaised()
    {
        output += readAll();
        return int(output.count("brought to the front"));
    }
    // Everything an ended program wrote.
    QByteArray endOutput()
    {
        output += readAll();
        return output;
    }
};

// What a start that got no answer says: one line, after its program's name.
bool saysItGotNoAnswer(const QByteArray& output, const QByteArray& program)
{
    return output.count('\n') == 1 && output.startsWith(program + ": ");
}

// The active window of an X display, as the window manager keeps it.
struct ActiveWindow {
    QString id;
    qint64 pid = 0;
    QString title;
};

ActiveWindow activeWindow(const QString& display)
{
    const auto xprop = [&display](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("LC_ALL", "C.UTF-8");
        p.setProcessEnvironment(env);
        p.start("xprop", args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x400009"
    const QString id = xprop({"-root", "_NET_ACTIVE_WINDOW"}).trimmed().section(QLatin1Char(' '), -1);
    ActiveWindow active{id};
    if (!id.startsWith(QLatin1String("0x")) || id == QLatin1String("0x0"))
        return active;
    // "_NET_WM_PID(CARDINAL) = 1234" and "_NET_WM_NAME(UTF8_STRING) = "title""
    for (const QString& line : xprop({"-id", id, "_NET_WM_PID", "_NET_WM_NAME"}).split(QLatin1Char('\n'))) {
        const QString value = line.section(QStringLiteral(" = "), 1);
        if (line.startsWith(QLatin1String("_NET_WM_PID")))
            active.pid = value.toLongLong();
        else if (line.startsWith(QLatin1String("_NET_WM_NAME")))
            active.title = value.mid(1, value.size() - 2);
    }
    return active;
}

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
    void firstInstanceWaitingForTheOperatorAnswersAtOnce_data();
    void firstInstanceWaitingForTheOperatorAnswersAtOnce();
    void startingFirstInstanceIsAskedOnceItRuns();
    void frozenFirstInstanceIsStillTheRunningOne();
    void raiseBringsForwardTheWindowInUse_data();
    void raiseBringsForwardTheWindowInUse();
    void instanceIsPerUserAndDesktop_data();
    void instanceIsPerUserAndDesktop();
    void minimisedWindowIsRestored();

private:
    QProcessEnvironment environment(const QString& platform, const QString& tmp) const;
    // Keys and window activations as the keyboard and the window manager give them.
    void xdotool(const QStringList& args) const;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<XSession> m_x;
    QString m_display;
};

void TestSingleInstance::initTestCase()
{
    m_database = std::make_unique<TestDatabase>("QSQLITE", true);
    // A real X server with a real window manager, which decides what is
    // active and raised.
    if (XSession::missingTools().isEmpty()) {
        m_x = std::make_unique<XSession>(QSize(1280, 1024));
        m_display = m_x->display();
    }
}

void TestSingleInstance::cleanupTestCase()
{
    m_x.reset();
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
    QTest::newRow("xvfb") << "xcb";
}

void TestSingleInstance::secondStartRaisesTheFirst()
{
    QFETCH(QString, platform);
    if (platform == QLatin1String("xcb"))
        SKIP_WITHOUT_X();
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

void TestSingleInstance::firstInstanceWaitingForTheOperatorAnswersAtOnce_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("at its login, before its entry form exists") << "login dialog";
    QTest::newRow("at a box, before its entry form exists") << "message box";
}

void TestSingleInstance::firstInstanceWaitingForTheOperatorAnswersAtOnce()
{
    QFETCH(QString, state);
    QTemporaryDir tmp;
    QProcessEnvironment env = environment("offscreen", tmp.path());
    env.insert("ZOV_ACCOUNT_CONFIG", aliasFor(state, tmp.path(), m_database->configPath()));
    Program first("Zov_Project9", env);
    QVERIFY(waitForLock(tmp.path(), 1));
    // Its box or dialog is on screen by then, as the operator sees it.
    QTest::qWait(1000);
    Program second("Zov_Project9", env);
    // Answered: it ends without a word, the first waits on for its operator.
    QVERIFY(second.waitForFinished(kPromptly));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.endOutput(), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 1, 5000);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockHolder(tmp.path()), first.processId());
}

void TestSingleInstance::startingFirstInstanceIsAskedOnceItRuns()
{
    // The first instance hangs in its database connect, before any window
    // exists and before any event loop runs: the server takes the connection
    // and never says a word.
    QTcpServer silentServer;
    QVERIFY(silentServer.listen(QHostAddress::LocalHost));
    silentServer.pauseAccepting();
    QTemporaryDir tmp;
    QProcessEnvironment env = environment("offscreen", tmp.path());
    env.insert("ZOV_ACCOUNT_CONFIG",
               writeAliasConfig(tmp.path(), "QPSQL", "zov", "127.0.0.1", silentServer.serverPort(), "clerk"));
    Program first("Zov_Project8", env);
    QVERIFY(waitForLock(tmp.path(), 1));
    QTest::qWait(300);
    Program second("Zov_Project8", env);
    QVERIFY(second.waitForFinished(kPromptly));
    QCOMPARE(second.exitCode(), 0);
    // Not answered: one line says why it ended.
    const QByteArray said = second.endOutput();
    QVERIFY2(saysItGotNoAnswer(said, "Zov_Project8"), said.constData());
    QCOMPARE(first.timesRaised(), 0);
    // The connect fails, the first shows its error box and meets the request.
    silentServer.close();
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 1, 15000);
    QCOMPARE(first.state(), QProcess::Running);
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
    // It ends without waiting for the frozen one, saying so in one line, and
    // leaves the lock to its holder.
    QVERIFY(second.waitForFinished(kPromptly));
    QCOMPARE(second.exitCode(), 0);
    const QByteArray said = second.endOutput();
    QVERIFY2(saysItGotNoAnswer(said, "Zov_Project8"), said.constData());
    QCOMPARE(lockHolder(tmp.path()), first.processId());
    // Running again, the first meets the request it could not answer.
    ::kill(pid_t(first.processId()), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 2, 5000);
    QCOMPARE(first.state(), QProcess::Running);
}

void TestSingleInstance::xdotool(const QStringList& args) const { m_x->xdotool(args); }

void TestSingleInstance::raiseBringsForwardTheWindowInUse_data()
{
    const QString account = QStringLiteral("회계 계정과목을 검색하는 창입니다.");
    const QString form = profileZov_Project8().caption;
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("operatorWork");
    QTest::addColumn<QString>("title");
    QTest::newRow("message box") << "message box" << "" << "Zov_Project8";
    QTest::newRow("login dialog") << "login dialog" << "" << "데이터베이스 로그인: Account";
    QTest::newRow("entry form") << "entry form" << "" << form;
    QTest::newRow("lookup dialog beside the form") << "entry form" << "open the account dialog" << account;
    QTest::newRow("entry form, the dialog open beside it") << "entry form" << "open the account dialog, back to the form"
                                                           << form;
}

void TestSingleInstance::raiseBringsForwardTheWindowInUse()
{
    QFETCH(QString, state);
    QFETCH(QString, operatorWork);
    QFETCH(QString, title);
    SKIP_WITHOUT_X();
    QTemporaryDir tmp;
    QProcessEnvironment env = environment("xcb", tmp.path());
    env.insert("ZOV_ACCOUNT_CONFIG", aliasFor(state, tmp.path(), m_database->configPath()));
    Program first("Zov_Project8", env);
    QVERIFY(first.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(m_display).pid, first.processId(), 10000);
    if (!operatorWork.isEmpty()) {
        const QString form = activeWindow(m_display).id;
        // Register, type an account name and leave the field: the account
        // dialog opens beside the form.
        xdotool({"key", "alt+i"});
        QTest::qWait(300);
        xdotool({"type", "a"});
        xdotool({"key", "Tab"});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(m_display).title, QStringLiteral("회계 계정과목을 검색하는 창입니다."),
                                  5000);
        if (operatorWork.endsWith(QLatin1String("back to the form"))) {
            xdotool({"windowactivate", form});
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(m_display).id, form, 5000);
        }
    }
    // Another program takes the front.
    Program other("Zov_Project7", environment("xcb", tmp.path()));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(m_display).pid, other.processId(), 10000);

    Program second("Zov_Project8", env);
    QVERIFY(second.waitForFinished(kPromptly));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(m_display).pid, first.processId(), 5000);
    QCOMPARE(activeWindow(m_display).title, title);
    QTRY_COMPARE_WITH_TIMEOUT(first.timesRaised(), 1, 5000);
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
