#pragma once
// What the tests share: a fresh database per test on SQLite or on the
// throwaway PostgreSQL server, captured message boxes, and the real forms.

#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "profiles/Profile.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

class EntryForm;
class QWidget;
struct ProgramForms;

namespace testsupport {

// The drivers every database test runs on. PostgreSQL needs ZOV_TEST_PG_HOST
// (and ZOV_TEST_PG_PORT, ZOV_TEST_PG_USER); with ZOV_REQUIRE_PG=1, as in CI,
// its absence is a failure, never a silent skip.
QStringList drivers();
// Adds the column "driver" and one row per driver, named after it.
void addDriverRows();
// The message of the `Error` that `action` ends with; empty when it ends without one.
template <typename Error = DbError>
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}
// The same, for a _data() function that also has its own columns: call once per case.
QString driverLabel(const QString& driver);

class TestDatabase {
public:
    // A new, empty database with the schema; the alias "Account" points at it.
    // `pgCreateOptions` go into PostgreSQL's CREATE DATABASE, e.g. a character
    // type other than the server's.
    explicit TestDatabase(const QString& driver, bool demoData = false, const QString& pgCreateOptions = QString());
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& driver() const { return m_driver; }
    bool isPostgres() const { return m_driver == QLatin1String("QPSQL"); }
    // A connection of its own for fixtures and checks.
    QSqlDatabase& fixture() { return m_fixture; }
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QList<QStringList> rows(const QString& sql);
    void runScript(const QString& path);
    // The schema file of this database's server.
    QString schemaPath() const;
    const QString& configPath() const { return m_configPath; }
    // Sets one value of the alias file; the next statement opens a new session with it.
    void setAlias(const QString& key, const QVariant& value);
    // Ends the program's PostgreSQL session from the fixture, as an
    // administrator would; the program finds out at its next statement.
    void endProgramSession();

    // A voucher row as the save writes it, for fixtures. Amount goes to Cr_Amt
    // on side "01" and to Dr_Amt on side "02".
    void insertVoucherRow(const QString& serialZov, const QString& line, const QString& side,
                          const QString& date, const QString& branch, const QString& formKind,
                          const QString& account = QString(), const QString& text = QString(),
                          double amount = 0, const QString& kubunZov = QStringLiteral("3"));

private:
    QString m_driver;
    QString m_connectionName;
    QString m_pgDatabase;
    QString m_configPath;
    QTemporaryDir m_dir;
    QSqlDatabase m_fixture;
};

// The branches "00000" (본사, 서울) and "00001" (부산지점, 부산).
void storeBranches(TestDatabase& database);

// Writes an alias configuration file and points ZOV_ACCOUNT_CONFIG at it.
QString writeAliasConfig(const QString& dir, const QString& driver, const QString& database,
                         const QString& host = QString(), int port = 0, const QString& user = QString(),
                         bool login = false);

// Captures every message box while alive.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    QList<QPair<msg::Kind, QString>> messages;
    QStringList texts() const;
    void clear() { messages.clear(); }

private:
    msg::Sink m_previous; // restored when this log ends, so logs may nest or be replaced
};

// Keys and input-method text as the window system delivers them: each to
// whatever holds the keyboard at that moment (an open popup, such as the
// branch field's list, else the focused control); a key's release goes to
// whatever holds the keyboard after the press.
QObject* keyboardTarget();
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Any text, Korean and emoji too, one character at a time as a keyboard would
// type it: to whatever holds the keyboard for each character.
void typeText(const QString& text);
// Text as an input method commits it (a Hangul syllable is never a key press).
void commitText(const QString& text);

// The program's forms as the program block creates them; the entry form shown.
std::unique_ptr<ProgramForms> startForms(const Profile& profile);

// The operator types a date over the entry form's date field ...
void typeDate(EntryForm* f, const QString& date);
// ... and moves on with the Insert button, which shows the date's list.
void showDate(EntryForm* f, const QString& date);

// A database on one server and the program's forms started on it, every
// message box captured. `prepare` fills the database (after the schema and
// any demo rows) before the forms start and read it.
struct FormsOnDatabase {
    explicit FormsOnDatabase(const QString& driver, bool demoData = false,
                             const std::function<void(TestDatabase&)>& prepare = {},
                             const Profile& profile = profileZov_Project8());
    ~FormsOnDatabase();
    TestDatabase database;
    MessageLog log;
    std::unique_ptr<ProgramForms> forms;
    EntryForm* f = nullptr; // the entry form, shown
};

template <typename T = QWidget>
T* child(QWidget* form, const QString& name);

// A program process (a program of the build, a helper); killed when the test
// ends, whatever its outcome, also when it was left stopped.
struct ProgramProcess : QProcess {
    ProgramProcess(const QString& path, const QProcessEnvironment& env);
    ~ProgramProcess() override;
};

// A real X server with a screen of the given size and openbox as its window
// manager, for program processes; both end with the object. Operator input
// reaches the display through xdotool, as from a real keyboard and mouse.
class XSession {
public:
    // The tools it needs that are not installed, joined by blanks, or an empty text.
    static QString missingTools();
    explicit XSession(QSize screen);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when the server did not start.
    const QString& display() const { return m_display; }
    // The test's environment for a program on this display.
    QProcessEnvironment environment() const;
    // Runs xdotool on the display; its output, trimmed.
    QString xdotool(const QStringList& args) const;

private:
    QProcess m_server, m_manager;
    QTemporaryDir m_home;
    QString m_display;
};

} // namespace testsupport

// For a test of what only PostgreSQL has (its sessions, its client library).
#define SKIP_WITHOUT_POSTGRES()                                                                    \
    if (!testsupport::drivers().contains(QStringLiteral("QPSQL")))                                 \
    QSKIP("needs the PostgreSQL test server")

// Fails where the X tools must be installed (as in CI, which also requires
// PostgreSQL), skips elsewhere.
#define REQUIRE_X_TOOLS()                                                                          \
    if (const QString missing = testsupport::XSession::missingTools(); !missing.isEmpty()) {      \
        if (qEnvironmentVariableIntValue("ZOV_REQUIRE_PG") == 1)                                  \
            QFAIL(qPrintable("not installed: " + missing));                                        \
        QSKIP(qPrintable("not installed: " + missing));                                            \
    }

#include <QWidget>
template <typename T>
T* testsupport::child(QWidget* form, const QString& name)
{
    return form->findChild<T*>(name);
}
