#include "db/Database.h"

#include "db/AliasConfig.h"
#include "db/BoundedOpen.h"
#include "db/LoginDialog.h"
#include "db/StatementCache.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>

namespace db {
namespace {

// A connection of its own, outside Qt's list of named connections: an open
// left behind on its thread (BoundedOpen.h) must be nobody else's to close.
class AliasConnection : public QSqlDatabase {
public:
    explicit AliasConnection(const QString& driver) : QSqlDatabase(driver) {}
};

Database::LoginProvider& loginProvider()
{
    static Database::LoginProvider provider = [](QString& user, QString& password) {
        return LoginDialog::ask(user, password);
    };
    return provider;
}

Dialect& currentDialect()
{
    static Dialect d = Dialect::SQLite;
    return d;
}

int& currentStatementTimeout()
{
    static int seconds = AliasConfig().statementTimeout;
    return seconds;
}

SessionIdentity& currentSession()
{
    static SessionIdentity session;
    return session;
}

// A name for a new session, which no other session has: the program's name
// and a random number, in the letters the server keeps as they are.
QString newSessionName()
{
    QString program = QCoreApplication::applicationName();
    program.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    return program.left(40) + QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate64(), 16);
}

QSqlDatabase openConnection()
{
    // Whatever was prepared belonged to the session before this one.
    prepared::forgetAll();
    const AliasConfig c = AliasConfig::load();
    if (!QSqlDatabase::isDriverAvailable(c.driver))
        throw DbError(QStringLiteral("데이터베이스 드라이버 '%1'을(를) 찾을 수 없습니다.").arg(c.driver));

    QSqlDatabase d = AliasConnection(c.driver);
    d.setDatabaseName(c.database);
    d.setHostName(c.host);
    if (c.port > 0)
        d.setPort(c.port);
    QString user = c.user;
    QString password;
    if (c.loginPrompt) {
        if (!loginProvider()(user, password))
            throw DbError(QStringLiteral("로그인이 취소되었습니다."));
    }
    d.setUserName(user);
    d.setPassword(password);
    currentStatementTimeout() = c.statementTimeout;

    if (c.driver == QLatin1String("QSQLITE")) {
        currentDialect() = Dialect::SQLite;
        // The programs never create the database: a missing file is an error,
        // not a new empty database.
        if (!QFileInfo::exists(c.database))
            throw DbError(QStringLiteral("데이터베이스 파일이 없습니다: %1").arg(c.database));
        // A saver waiting for another's write lock waits instead of failing at once.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitSeconds * 1000));
    } else {
        currentDialect() = Dialect::PostgreSQL;
        // The session's settings go with the connection request, so opening
        // waits on no statement of its own:
        // - a frozen or half-dead instance holding a lock would otherwise keep
        //   every other writer waiting forever (SQLite has its busy timeout);
        // - a program that stops inside a save must not hold the date's
        //   allotment forever: the server ends a session left idle inside a
        //   transaction after as long as the program waits for the server;
        // - a statement the program gave up on is ended by the server itself
        //   soon after the longest wait the program has for an answer;
        // - statements stay prepared on the session; a plan made once for any
        //   value is blind to the '%...%' pattern of the voucher list and the
        //   lookups (half again slower on the list here): plan every run for
        //   its values, as a statement prepared afresh each time was;
        // - the session's name tells it apart from every other, so that a
        //   session whose connection was lost can be found and ended.
        // A server host that vanishes leaves what was sent unacknowledged:
        // tcp_user_timeout ends such a connection also inside the driver's own
        // calls, whose socket waits are not ours.
        currentSession() = {0, newSessionName()};
        d.setConnectOptions(QStringLiteral("connect_timeout=%1;tcp_user_timeout=%2;application_name=%3;"
                                           "options='-c lock_timeout=%4s -c idle_in_transaction_session_timeout=%5s"
                                           " -c statement_timeout=%6s -c plan_cache_mode=force_custom_plan'")
                                .arg(kConnectTimeoutSeconds)
                                .arg(c.statementTimeout * 1000)
                                .arg(currentSession().applicationName)
                                .arg(kLockWaitSeconds)
                                .arg(c.statementTimeout)
                                .arg(Database::answerSeconds(true) + 1));
    }
    if (currentDialect() == Dialect::SQLite)
        d.open();
    else
        d = openWithin(std::move(d), kConnectTimeoutSeconds + c.statementTimeout);
    // The password is not kept beyond the open connection.
    password.fill(QLatin1Char(' '));
    d.setPassword(QString());
    if (!d.isOpen()) {
        // Qt's PostgreSQL driver gives no reason when the connection is lost
        // during its own statements after the login.
        const QSqlError error = d.lastError();
        throw DbError(error.text().trimmed().isEmpty() ? connectionLostText() : errorText(error));
    }
    try {
        prepared::adopt(d);
    } catch (const DbError&) {
        d.close();
        throw;
    }
    // libpq tells the backend only while the connection is good.
    currentSession().backendPid = prepared::backendPid(d);
    return d;
}

} // namespace

QString errorText(const QSqlError& error, bool reading)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return errorText(error.nativeErrorCode(), text, reading);
}

QString errorText(const QString& nativeCode, const QString& serverText, bool reading)
{
    // SQLite: busy or locked; PostgreSQL: lock_timeout ran out.
    if (nativeCode == QLatin1String("5") || nativeCode == QLatin1String("6") || nativeCode == QLatin1String("55P03")) {
        if (reading)
            return QStringLiteral("다른 프로그램이 전표를 쓰고 있어 %1초 동안 기다렸으나 데이터를 읽지 못했습니다.\n"
                                  "잠시 후 다시 하세요.")
                .arg(kLockWaitSeconds);
        return QStringLiteral("다른 프로그램이 전표를 쓰고 있어 %1초 동안 기다렸으나 끝나지 않았습니다.\n"
                              "아무것도 저장되지 않았습니다. 잠시 후 다시 하세요.")
            .arg(kLockWaitSeconds);
    }
    // PostgreSQL ended the session: an administrator, another session of
    // this program, a server going down, or the session's own idle limits.
    if (nativeCode == QLatin1String("57P01") || nativeCode == QLatin1String("57P02")
        || nativeCode == QLatin1String("25P03") || nativeCode == QLatin1String("57P05"))
        return QStringLiteral("데이터베이스 서버가 이 프로그램의 연결을 끝냈습니다.\n"
                              "다음 작업은 새 연결로 합니다.");
    // PostgreSQL ended one of two writes that waited for each other's rows.
    if (nativeCode == QLatin1String("40P01"))
        return QStringLiteral("다른 프로그램이 같은 전표를 동시에 쓰고 있어 끝내지 못했습니다.\n"
                              "아무것도 저장되지 않았습니다. 잠시 후 다시 하세요.");
    const QString text = serverText.trimmed();
    return text.isEmpty() ? QStringLiteral("데이터베이스 오류") : text;
}

QString connectionLostText()
{
    return QStringLiteral("데이터베이스 서버와의 연결이 끊겼습니다.\n"
                          "다음 작업은 새 연결로 합니다.");
}

QString noAnswerText(int seconds)
{
    return QStringLiteral("데이터베이스 서버가 %1초 동안 응답하지 않아 연결을 끊었습니다.\n"
                          "다음 작업은 새 연결로 합니다.")
        .arg(seconds);
}

namespace {
// The open connection, or none.
QSqlDatabase& openConnectionAtHand()
{
    static QSqlDatabase d;
    return d;
}
} // namespace

QSqlDatabase Database::connection()
{
    QSqlDatabase& atHand = openConnectionAtHand();
    if (atHand.isOpen() && !prepared::sessionLost(atHand))
        return atHand;
    if (atHand.isOpen()) {
        prepared::forgetAll();
        atHand.close();
    }
    atHand = QSqlDatabase();
    atHand = openConnection();
    return atHand;
}

int Database::statementTimeout() { return currentStatementTimeout(); }

int Database::answerSeconds(bool mayWaitForWriters)
{
    return mayWaitForWriters ? std::max(statementTimeout(), kLockAnswerSeconds) : statementTimeout();
}

SessionIdentity Database::session() { return currentSession(); }

void Database::endSession(const SessionIdentity& session)
{
    if (session.backendPid == 0 || dialect() != Dialect::PostgreSQL)
        return;
    // Only that very session: the process id alone may since belong to another.
    static const auto end = SqlText::empty()
                                ->withLine(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"))
                                ->withLine(QStringLiteral("WHERE pid = :pid AND application_name = :name"));
    QSqlDatabase c = connection();
    prepared::run(c, end, {session.backendPid, session.applicationName});
}

Dialect Database::dialect()
{
    connection();
    return currentDialect();
}

bool Database::isOpen()
{
    const QSqlDatabase& d = openConnectionAtHand();
    return d.isOpen() && !prepared::sessionLost(d);
}

void Database::reset()
{
    QSqlDatabase& d = openConnectionAtHand();
    if (d.isOpen())
        prepared::closing(d);
    prepared::forgetAll();
    d.close();
    d = QSqlDatabase();
}

void Database::setLoginProvider(LoginProvider provider) { loginProvider() = std::move(provider); }

void Database::check(bool ok, const QSqlError& error)
{
    if (!ok)
        throw DbError(errorText(error));
}

} // namespace db
