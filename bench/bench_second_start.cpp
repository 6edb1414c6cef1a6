// How long a second start of Zov_Project8 takes to end while the first
// instance is at its entry form, at a box, at its login dialog, hanging in its
// database connect before any window exists, or stopped (SIGSTOP). Each state
// gets one first instance and --runs second starts, timed from the start to
// the exit; the figures are the median and the largest.
//
//   build/bench/bench_second_start [--runs N] [--platform offscreen|xcb]
//
// xcb needs DISPLAY (an X server with a window manager, for the real thing).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

QString binary(const QString& name) { return QStringLiteral(ZOV_BINARY_DIR "/") + name; }

QString writeAlias(const QString& path, const QMap<QString, QVariant>& values)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Account"));
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
    s.endGroup();
    s.sync();
    return path;
}

bool holdsLock(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("zov-instance-*.lock")}, QDir::Files).isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.contains("--runs") ? args.value(args.indexOf("--runs") + 1).toInt() : 9;
    const QString platform = args.contains("--platform") ? args.value(args.indexOf("--platform") + 1)
                                                         : QStringLiteral("offscreen");

    QTemporaryDir dir;
    const QString database = dir.path() + "/account.sqlite";
    QProcess setup;
    setup.start(binary("zov_dbsetup"), {"--driver", "QSQLITE", "--database", database,
                                        ZOV_SOURCE_DIR "/db/schema.sqlite.sql", ZOV_SOURCE_DIR "/db/demo-data.sql"});
    if (!setup.waitForFinished(60000) || setup.exitCode() != 0) {
        std::fprintf(stderr, "zov_dbsetup failed\n");
        return 1;
    }
    QTcpServer silentServer;
    silentServer.listen(QHostAddress::LocalHost);
    silentServer.pauseAccepting();

    struct State {
        const char* name;
        QMap<QString, QVariant> alias;
        bool stop;
    };
    const QList<State> states = {
        {"entry form", {{"Driver", "QSQLITE"}, {"Database", database}}, false},
        {"message box", {{"Driver", "QSQLITE"}, {"Database", dir.path() + "/missing.sqlite"}}, false},
        {"login dialog", {{"Driver", "QSQLITE"}, {"Database", database}, {"User", "clerk"}, {"Login", true}}, false},
        {"hanging in its connect",
         {{"Driver", "QPSQL"}, {"Database", "zov"}, {"Host", "127.0.0.1"}, {"Port", silentServer.serverPort()},
          {"User", "clerk"}},
         false},
        {"stopped", {{"Driver", "QSQLITE"}, {"Database", database}}, true},
    };

    std::printf("second start of Zov_Project8 (%s), %d runs each, ms\n", qPrintable(platform), runs);
    std::printf("%-24s %8s %8s %s\n", "first instance", "median", "largest", "answered");
    for (const State& state : states) {
        QTemporaryDir markers;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("XDG_RUNTIME_DIR", markers.path());
        env.insert("TMPDIR", markers.path());
        env.insert("ZOV_ACCOUNT_CONFIG", writeAlias(markers.path() + "/account.ini", state.alias));
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(binary("Zov_Project8"));
        for (int i = 0; i < 100 && !holdsLock(markers.path()); ++i)
            QThread::msleep(50);
        // Its box or form is on screen by then.
        QThread::msleep(1500);
        if (state.stop)
            ::kill(pid_t(first.processId()), SIGSTOP);

        QList<qint64> times;
        int answered = 0;
        for (int run = 0; run < runs; ++run) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.setProcessChannelMode(QProcess::MergedChannels);
            QElapsedTimer t;
            t.start();
            second.start(binary("Zov_Project8"));
            if (!second.waitForFinished(30000)) {
                second.kill();
                second.waitForFinished();
            }
            times << t.elapsed();
            if (second.readAll().isEmpty())
                ++answered;
        }
        if (state.stop)
            ::kill(pid_t(first.processId()), SIGCONT);
        first.kill();
        first.waitForFinished();
        std::sort(times.begin(), times.end());
        std::printf("%-24s %8lld %8lld %d/%d\n", state.name, times.at(times.size() / 2), times.last(), answered,
                    runs);
    }
    return 0;
}
