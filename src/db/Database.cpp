#include "db/Database.h"

#include "db/AliasConfig.h"
#include "db/LoginDialog.h"
#include "db/StatementCache.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

namespace db {
namespace {

const QString kConnection = QStringLiteral("Account");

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

QSqlDatabase openConnection()
{
    // Whatever was prepared belonged to the session before this one.
    prepared::forgetAll();
    const AliasConfig c = AliasConfig::load();
    if (!QSqlDatabase::isDriverAvailable(c.driver))
        throw DbError(QStringLiteral("데이터베이스 드라이버 '%1'을(를) 찾을 수 없습니다.").arg(c.driver));

    QSqlDatabase d = QSqlDatabase::contains(kConnection) ? QSqlDatabase::database(kConnection, false)
                                                        : QSqlDatabase::addDatabase(c.driver, kConnection);
    if (d.driverName() != c.driver) {
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnection);
        d = QSqlDatabase::addDatabase(c.driver, kConnection);
    }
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
        // - statements stay prepared on the session; a plan made once for any
        //   value is blind to the '%...%' pattern of the voucher list and the
        //   lookups (half again slower on the list here): plan every run for
        //   its values, as a statement prepared afresh each time was.
        // A server host that vanishes leaves what was sent unacknowledged:
        // tcp_user_timeout ends such a connection also inside the driver's own
        // calls, whose socket waits are not ours.
        d.setConnectOptions(QStringLiteral("connect_timeout=10;tcp_user_timeout=%1;"
                                           "options='-c lock_timeout=%2s -c idle_in_transaction_session_timeout=%3s"
                                           " -c plan_cache_mode=force_custom_plan'")
                                .arg(c.statementTimeout * 1000)
                                .arg(kLockWaitSeconds)
                                .arg(c.statementTimeout));
    }
    currentStatementTimeout() = c.statementTimeout;
    const bool ok = d.open();
    // The password is not kept beyond the open connection.
    password.fill(QLatin1Char(' '));
    if (!ok) {
        const QString text = errorText(d.lastError());
        d.setPassword(QString());
        throw DbError(text);
    }
    d.setPassword(QString());
    try {
        prepared::adopt(d);
    } catch (const DbError&) {
        d.close();
        throw;
    }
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
    // PostgreSQL ended one of two writes that waited for each other's rows.
    if (nativeCode == QLatin1String("40P01"))
        return QStringLiteral("다른 프로그램이 같은 전표를 동시에 쓰고 있어 끝내지 못했습니다.\n"
                              "아무것도 저장되지 않았습니다. 잠시 후 다시 하세요.");
    const QString text = serverText.trimmed();
    return text.isEmpty() ? QStringLiteral("데이터베이스 오류") : text;
}

namespace {
// The open connection, kept at hand: every statement asks for it, and a
// lookup in Qt's list of connections costs more than a short statement.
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
    atHand = QSqlDatabase();
    if (QSqlDatabase::contains(kConnection)) {
        QSqlDatabase d = QSqlDatabase::database(kConnection, false);
        if (d.isOpen() && !prepared::sessionLost(d))
            return d;
        if (d.isOpen()) {
            prepared::forgetAll();
            d.close();
        }
    }
    atHand = openConnection();
    return atHand;
}

int Database::statementTimeout() { return currentStatementTimeout(); }

Dialect Database::dialect()
{
    connection();
    return currentDialect();
}

bool Database::isOpen()
{
    if (!QSqlDatabase::contains(kConnection))
        return false;
    const QSqlDatabase d = QSqlDatabase::database(kConnection, false);
    return d.isOpen() && !prepared::sessionLost(d);
}

void Database::reset()
{
    openConnectionAtHand() = QSqlDatabase();
    if (QSqlDatabase::contains(kConnection)) {
        {
            QSqlDatabase d = QSqlDatabase::database(kConnection, false);
            if (d.isOpen())
                prepared::closing(d);
            prepared::forgetAll();
            d.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
}

void Database::setLoginProvider(LoginProvider provider) { loginProvider() = std::move(provider); }

void Database::check(bool ok, const QSqlError& error)
{
    if (!ok)
        throw DbError(errorText(error));
}

} // namespace db
