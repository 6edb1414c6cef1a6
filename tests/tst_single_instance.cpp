// One instance per program file: real program processes, offscreen and, where
// an X server can be started, under Xvfb.

#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace testsupport;

namespace {

QString program(const QString& name) { return QStringLiteral(ZOV_BINARY_DIR "/") + name; }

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

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartRaisesTheFirst_data();
    void secondStartRaisesTheFirst();
    void staleLockOfAKilledInstanceIsTakenOver();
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

    QProcess first8, first7;
    first8.setProcessEnvironment(env);
    first8.setProcessChannelMode(QProcess::MergedChannels);
    first8.start(program("Zov_Project8"));
    QVERIFY(first8.waitForStarted());
    QVERIFY(waitForLock(tmp.path(), 1));

    // Another program runs beside it.
    first7.setProcessEnvironment(env);
    first7.setProcessChannelMode(QProcess::MergedChannels);
    first7.start(program("Zov_Project7"));
    QVERIFY(first7.waitForStarted());
    QVERIFY(waitForLock(tmp.path(), 2));
    QVERIFY(!first7.waitForFinished(1000));

    for (QProcess* first : {&first8, &first7}) {
        const QString name = first == &first8 ? "Zov_Project8" : "Zov_Project7";
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program(name));
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The running instance of the same program was asked to come to the front.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first->readAll()).contains("brought to the front"), 5000);
    }
    QCOMPARE(first8.state(), QProcess::Running);
    QCOMPARE(first7.state(), QProcess::Running);
    first8.kill();
    first7.kill();
    first8.waitForFinished();
    first7.waitForFinished();
}

void TestSingleInstance::staleLockOfAKilledInstanceIsTakenOver()
{
    QTemporaryDir tmp;
    const QProcessEnvironment env = environment("offscreen", tmp.path());
    QProcess killed;
    killed.setProcessEnvironment(env);
    killed.start(program("Zov_Project9"));
    QVERIFY(waitForLock(tmp.path(), 1));
    killed.kill();
    killed.waitForFinished();

    QProcess next;
    next.setProcessEnvironment(env);
    next.start(program("Zov_Project9"));
    QVERIFY(next.waitForStarted());
    // It starts as a first instance instead of ending.
    QVERIFY(!next.waitForFinished(2000));
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(program("Zov_Project9"));
    QVERIFY(third.waitForFinished(15000));
    QCOMPARE(third.exitCode(), 0);
    next.kill();
    next.waitForFinished();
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
