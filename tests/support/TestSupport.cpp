/*
 * Sets up and drives the test fixtures. These cover per-test databases on SQLite or on a
 * PostgreSQL server named by environment variables, the account.ini alias the program reads,
 * synthetic keyboard input, program forms in an active window, and child processes, among them a
 * private X session. TestDatabase creates its database and schema, then writes the alias file and
 * points ZOV_ACCOUNT_CONFIG at it; setAlias edits that file and calls db::Database::reset. Fixture
 * queries use their own QSqlDatabase connection, apart from the program's. The key helpers look up
 * keyboardTarget again before each event, since a key may move focus or close a window.
 */
#include "TestSupport.h"

#include "db/Database.h"
#include "db/SqlScript.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace testsupport {
namespace {

// Numbers each TestDatabase in this process, so connection names and PostgreSQL database names
// differ between fixtures.
QAtomicInt g_counter;

QString pgHost() { return qEnvironmentVariable("ZOV_TEST_PG_HOST"); }
int pgPort() { return qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT"); }
QString pgUser() { return qEnvironmentVariable("ZOV_TEST_PG_USER", QStringLiteral("postgres")); }

void failIf(bool bad, const QString& what)
{
    if (bad)
        throw DbError(what);
}

QSqlDatabase pgAdmin(const QString& name)
{
    // A connection of its own to the server's "postgres" database, for CREATE and DROP DATABASE,
    // since a database cannot be dropped from inside itself.
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    admin.setHostName(pgHost());
    if (pgPort() > 0)
        admin.setPort(pgPort());
    admin.setUserName(pgUser());
    admin.setDatabaseName(QStringLiteral("postgres"));
    failIf(!admin.open(), QStringLiteral("cannot reach the test PostgreSQL server: ") + admin.lastError().text());
    return admin;
}

} // namespace

QStringList drivers()
{
    QStringList d{QStringLiteral("QSQLITE")};
    // SQLite always runs. PostgreSQL joins only when ZOV_TEST_PG_HOST is set, and ZOV_REQUIRE_PG=1
    // turns its absence into a fatal error instead of a silent skip.
    if (!pgHost().isEmpty())
        d << QStringLiteral("QPSQL");
    else if (qEnvironmentVariableIntValue("ZOV_REQUIRE_PG") == 1)
        qFatal("ZOV_REQUIRE_PG=1 but ZOV_TEST_PG_HOST is not set: the PostgreSQL tests cannot run");
    return d;
}

QString driverLabel(const QString& driver)
{
    return driver == QLatin1String("QPSQL") ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

void addDriverRows()
{
    QTest::addColumn<QString>("driver");
    // Each driver becomes one data row, labelled sqlite or postgres.
    for (const QString& d : drivers())
        QTest::newRow(qPrintable(driverLabel(d))) << d;
}

QString writeAliasConfig(const QString& dir, const QString& driver, const QString& database, const QString& host,
                         int port, const QString& user, bool login)
{
    const QString path = dir + QStringLiteral("/account.ini");
    {
        QSettings s(path, QSettings::IniFormat);
        // clear() drops keys from an earlier fixture, and the QSettings is closed by the end of
        // the scope before ZOV_ACCOUNT_CONFIG names the file.
        s.clear();
        s.beginGroup(QStringLiteral("Account"));
        s.setValue(QStringLiteral("Driver"), driver);
        s.setValue(QStringLiteral("Database"), database);
        // An empty host, a port of 0 and an empty user leave their keys out, as for SQLite.
        if (!host.isEmpty())
            s.setValue(QStringLiteral("Host"), host);
        if (port > 0)
            s.setValue(QStringLiteral("Port"), port);
        if (!user.isEmpty())
            s.setValue(QStringLiteral("User"), user);
        s.setValue(QStringLiteral("Login"), login);
        s.endGroup();
        s.sync();
    }
    qputenv("ZOV_ACCOUNT_CONFIG", path.toLocal8Bit());
    db::Database::reset();
    return path;
}

TestDatabase::TestDatabase(const QString& driver, bool demoData, const QString& pgCreateOptions) : m_driver(driver)
{
    // fetchAndAddRelaxed hands each fixture a distinct n, even across threads.
    const int n = g_counter.fetchAndAddRelaxed(1);
    m_connectionName = QStringLiteral("fixture%1").arg(n);
    QString database;
    if (isPostgres()) {
        // The process id keeps apart the databases of test processes that share one server, as in
        // "zovtest_<pid>_0".
        m_pgDatabase = QStringLiteral("zovtest_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
        {
            QSqlDatabase admin = pgAdmin(m_connectionName + QStringLiteral("admin"));
            QSqlQuery q(admin);
            // template0 with UTF8 gives a database that holds nothing from template1;
            // pgCreateOptions is appended as raw SQL.
            failIf(!q.exec(QStringLiteral("CREATE DATABASE ") + m_pgDatabase + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' ") +
                           pgCreateOptions),
                   q.lastError().text());
            admin.close();
        }
        // The admin handle has gone out of scope before removeDatabase, so Qt does not find the
        // connection still in use.
        QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("admin"));
        database = m_pgDatabase;
        m_fixture = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        m_fixture.setHostName(pgHost());
        if (pgPort() > 0)
            m_fixture.setPort(pgPort());
        m_fixture.setUserName(pgUser());
    } else {
        // SQLite's file lives in the fixture's own m_dir, beside account.ini.
        database = m_dir.path() + QStringLiteral("/account.sqlite");
        m_fixture = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    }
    m_fixture.setDatabaseName(database);
    failIf(!m_fixture.open(), m_fixture.lastError().text());
    // The schema goes in first, then the optional demo data, both through runScript.
    runScript(schemaPath());
    if (demoData)
        runScript(QStringLiteral(ZOV_SOURCE_DIR "/db/demo-data.sql"));
    m_configPath = writeAliasConfig(m_dir.path(), driver, database, isPostgres() ? pgHost() : QString(),
                                    isPostgres() ? pgPort() : 0, isPostgres() ? pgUser() : QString());
}

TestDatabase::~TestDatabase()
{
    // The program's database is reset before the fixture connection closes and the PostgreSQL
    // database is dropped. WITH (FORCE) ends any session still on the database, and a failed drop
    // is not checked, so teardown goes on.
    db::Database::reset();
    m_fixture.close();
    // The handle is released before removeDatabase, so no copy of the connection is still alive.
    m_fixture = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (isPostgres()) {
        {
            QSqlDatabase admin = pgAdmin(m_connectionName + QStringLiteral("drop"));
            QSqlQuery q(admin);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase + QStringLiteral(" WITH (FORCE)"));
            admin.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("drop"));
    }
}

void TestDatabase::setAlias(const QString& key, const QVariant& value)
{
    {
        QSettings s(m_configPath, QSettings::IniFormat);
        // Writes one key of the Account group, such as Account/Port; the QSettings is flushed when
        // it leaves scope, before the reset.
        s.setValue(QStringLiteral("Account/") + key, value);
    }
    db::Database::reset();
}

void TestDatabase::endProgramSession()
{
    // PostgreSQL only: ends on the server each backend whose application_name is the program
    // session's. Exactly one must match, so no match or several matches throw.
    const QVariant ended = scalar(QStringLiteral("select count(*) filter (where pg_terminate_backend(pid))"
                                                 " from pg_stat_activity where application_name = '%1'")
                                      .arg(db::Database::session().applicationName));
    if (ended.toInt() != 1)
        throw DbError(QStringLiteral("the program's session was not found on the server"));
}

QString TestDatabase::schemaPath() const
{
    return QStringLiteral(ZOV_SOURCE_DIR "/db/") +
           (isPostgres() ? QStringLiteral("schema.postgres.sql") : QStringLiteral("schema.sqlite.sql"));
}

void TestDatabase::runScript(const QString& path)
{
    db::runSqlScript(m_fixture, path, db::demoDataValues(QDate::currentDate()));
}

void TestDatabase::exec(const QString& sql)
{
    QSqlQuery q(m_fixture);
    failIf(!q.exec(sql), q.lastError().text() + QStringLiteral("\n") + sql);
}

QVariant TestDatabase::scalar(const QString& sql)
{
    QSqlQuery q(m_fixture);
    failIf(!q.exec(sql), q.lastError().text() + QStringLiteral("\n") + sql);
    // Only the first column of the first row; with no rows an invalid QVariant comes back.
    return q.next() ? q.value(0) : QVariant();
}

QList<QStringList> TestDatabase::rows(const QString& sql)
{
    QSqlQuery q(m_fixture);
    failIf(!q.exec(sql), q.lastError().text() + QStringLiteral("\n") + sql);
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            QString v = q.value(i).toString();
            // Trailing blanks are chopped from every value, so CHAR columns padded by the server
            // compare equal to plain text.
            while (v.endsWith(QLatin1Char(' ')))
                v.chop(1);
            row << v;
        }
        out << row;
    }
    return out;
}

void TestDatabase::insertVoucherRow(const QString& serialZov, const QString& line, const QString& side,
                                    const QString& date, const QString& branch, const QString& formKind,
                                    const QString& account, const QString& text, double amount,
                                    const QString& kubunZov)
{
    QSqlQuery q(m_fixture);
    q.prepare(QStringLiteral(
        "INSERT INTO Account_Zov_AA (Serial, Serial_Zov, Serial_Bun, Serial_CrDr, Month_Char, Year_Char, Date_Day,"
        " Table_Kubun, Kubun_Bon, Kubun_Zov, Kubun_Amt, Form_Kubun, Giel_Serial, Ac_ZovCode, Ac_ZovName, Ac_Text,"
        " Item_Code, Item_Name, Kubun_Code, Kubun_Name, Project_Code, Project_Name, Buser_Code, Buser_Name,"
        " Sawon_Code, Sawon_Name, Cr_Amt, Dr_Amt, End_Day) VALUES (:serial, :zov, :bun, :crdr, :month, :year, :day,"
        " 'AA', :bon, :kzov, '5', :kind, '999', :accode, :acname, :actext, '', '', '', '', '', '', '', '', '', '',"
        " :cr, :dr, :end)"));
    q.bindValue(QStringLiteral(":serial"), QStringLiteral("AA*%1*3*%2*%3*%4*%5").arg(branch, serialZov, line, formKind, side));
    q.bindValue(QStringLiteral(":zov"), serialZov);
    q.bindValue(QStringLiteral(":bun"), line);
    q.bindValue(QStringLiteral(":crdr"), side);
    // date is read by position: characters 5 and 6 give the month, the first four the year.
    q.bindValue(QStringLiteral(":month"), date.mid(5, 2));
    q.bindValue(QStringLiteral(":year"), date.left(4));
    q.bindValue(QStringLiteral(":day"), date);
    q.bindValue(QStringLiteral(":bon"), branch);
    q.bindValue(QStringLiteral(":kzov"), kubunZov);
    q.bindValue(QStringLiteral(":kind"), formKind);
    // An empty account stores a null code; any other stores "C" plus its first ten characters.
    q.bindValue(QStringLiteral(":accode"), account.isEmpty() ? QString() : QStringLiteral("C") + account.left(10));
    q.bindValue(QStringLiteral(":acname"), account);
    q.bindValue(QStringLiteral(":actext"), text);
    // Side 01 puts the amount in Cr_Amt and side 02 in Dr_Amt; any other side stores zero in both.
    q.bindValue(QStringLiteral(":cr"), side == QLatin1String("01") ? amount : 0.0);
    q.bindValue(QStringLiteral(":dr"), side == QLatin1String("02") ? amount : 0.0);
    q.bindValue(QStringLiteral(":end"), QDateTime::currentDateTime());
    failIf(!q.exec(), q.lastError().text());
}

void storeBranches(TestDatabase& database)
{
    database.exec(QStringLiteral("INSERT INTO Kubun_Table VALUES ('00000', '본사', '서울')"));
    database.exec(QStringLiteral("INSERT INTO Kubun_Table VALUES ('00001', '부산지점', '부산')"));
}

MessageLog::MessageLog() : m_previous(msg::currentSink())
{
    // Every message is collected while the log lives, and the destructor puts back the sink that
    // was current at construction.
    msg::setSink([this](msg::Kind kind, const QString& text) { messages.push_back({kind, text}); });
}

MessageLog::~MessageLog() { msg::setSink(m_previous); }

QStringList MessageLog::texts() const
{
    QStringList t;
    for (const auto& m : messages)
        t << m.second;
    return t;
}

QObject* keyboardTarget()
{
    // An open popup takes keys before the focused window, through its own focus widget if it has
    // one.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QGuiApplication::focusObject();
}

namespace {

// As the window system does, a key that comes when no window holds the
// keyboard (a dialog closed by the key's press, say) goes nowhere.
void deliver(QObject* target, QEvent* event)
{
    if (target)
        QApplication::sendEvent(target, event);
}

} // namespace

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // As from the window system: a shortcut (a button's Alt+letter) takes the
    // key before the control holding the keyboard sees it.
    QObject* target = keyboardTarget();
    // An accepted shortcut override means a shortcut took the key, so only the release is sent and
    // no press.
    if (target && qt_sendShortcutOverrideEvent(target, 0, key, modifiers)) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        // The target is looked up again after each event, since the press may have moved focus or
        // closed the window.
        deliver(keyboardTarget(), &release);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    deliver(keyboardTarget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    deliver(keyboardTarget(), &release);
}

// One character each: a pair of UTF-16 units (an emoji) is one key.
void typeText(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end has no partner and is sent alone.
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        // Skips the low surrogate already taken with its pair.
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
        deliver(keyboardTarget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
        deliver(keyboardTarget(), &release);
    }
}

void commitText(const QString& text)
{
    // The text arrives first as a preedit string and is then committed, as an input method
    // delivers composed text.
    QInputMethodEvent composing(text, {});
    deliver(keyboardTarget(), &composing);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    deliver(keyboardTarget(), &commit);
}

std::unique_ptr<ProgramForms> startForms(const Profile& profile)
{
    std::unique_ptr<ProgramForms> forms = createProgramForms(profile);
    forms->entry->show();
    forms->entry->activateWindow();
    // The form is made active and waited for, so keyboardTarget finds it; keys sent before that go
    // nowhere.
    QApplication::setActiveWindow(forms->entry);
    QTest::qWaitForWindowActive(forms->entry);
    return forms;
}

void typeDate(EntryForm* f, const QString& date)
{
    f->edDate->setFocus();
    // Selecting everything first makes the typed date replace the old text.
    f->edDate->selectAll();
    typeText(date);
}

void showDate(EntryForm* f, const QString& date)
{
    typeDate(f, date);
    QTest::mouseClick(f->InsertBtn, Qt::LeftButton);
}

FormsOnDatabase::FormsOnDatabase(const QString& driver, bool demoData,
                                 const std::function<void(TestDatabase&)>& prepare, const Profile& profile)
    : database(driver, demoData)
{
    // prepare works on the database before the forms are created.
    if (prepare)
        prepare(database);
    forms = startForms(profile);
    f = forms->entry;
}

FormsOnDatabase::~FormsOnDatabase() = default;

ProgramProcess::ProgramProcess(const QString& path, const QProcessEnvironment& env)
{
    setProcessEnvironment(env);
    setProcessChannelMode(QProcess::MergedChannels);
    start(path);
}

ProgramProcess::~ProgramProcess()
{
    if (state() != QProcess::NotRunning) {
        ::kill(pid_t(processId()), SIGCONT);
        kill();
        waitForFinished();
    }
}

QString XSession::missingTools()
{
    QStringList missing;
    // The missing tools come back joined by blanks, or as an empty string when all four are found.
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    return missing.join(QLatin1Char(' '));
}

namespace {

// The X server, the window manager and xdotool are the system's programs: a
// library the test preloads for itself (a second SQLite, the sanitizer's
// runtime) is none of theirs.
QProcessEnvironment toolEnvironment(QProcessEnvironment env)
{
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

} // namespace

XSession::XSession(QSize screen)
{
    // The server picks a free display itself and names it on its output.
    m_server.setProcessEnvironment(toolEnvironment(QProcessEnvironment::systemEnvironment()));
    // -displayfd 1 makes Xvfb write the display number it chose to its standard output, which is
    // read below.
    m_server.start(QStandardPaths::findExecutable("Xvfb"),
                   {"-displayfd", "1", "-screen", "0",
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), "-nolisten", "tcp"});
    // If the server does not start or names no display within 10 s, the session keeps an empty
    // display and starts no window manager.
    if (!m_server.waitForStarted() || !m_server.waitForReadyRead(10000))
        return;
    // A first line such as "99" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
    m_manager.setProcessEnvironment(toolEnvironment(environment()));
    m_manager.start(QStandardPaths::findExecutable("openbox"), {});
    m_manager.waitForStarted();
    // The window manager takes over the screen before the first window comes.
    QTest::qWait(700);
}

XSession::~XSession()
{
    // The window manager is ended before the X server it runs on.
    for (QProcess* p : {&m_manager, &m_server}) {
        p->kill();
        p->waitForFinished();
    }
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", m_home.path()); // the window manager's own settings stay out of the way
    return env;
}

QString XSession::xdotool(const QStringList& args) const
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(environment()));
    p.start(QStandardPaths::findExecutable("xdotool"), args);
    // A tool that hangs gets 10 s and then only a warning; whatever it printed is still returned.
    if (!p.waitForFinished(10000))
        qWarning("xdotool %s did not finish within 10 s", qPrintable(args.join(QLatin1Char(' '))));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace testsupport
