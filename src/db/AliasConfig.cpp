#include "db/AliasConfig.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace db {
namespace {

// An empty or missing Port means the driver's default port; anything else must
// be a port number, or the programs might talk to another server on 5432.
int portSetting(const QString& value, const QString& path)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw DbError(QStringLiteral("별칭 설정 파일 %1의 Port 값 '%2'은(는) 포트 번호가 아닙니다.\n"
                                     "1에서 65535 사이의 수를 쓰거나 줄을 지우세요.")
                          .arg(path, value));
    return port;
}

} // namespace

QString AliasConfig::configPath()
{
    const QString fromEnv = qEnvironmentVariable("ZOV_ACCOUNT_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/zov/account.ini");
}

QString AliasConfig::defaultSqlitePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/zov/account.sqlite");
}

AliasConfig AliasConfig::load()
{
    AliasConfig c;
    const QString path = configPath();
    if (!QFileInfo::exists(path)) {
        c.database = defaultSqlitePath();
        return c;
    }
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Account"));
    c.driver = s.value(QStringLiteral("Driver"), QStringLiteral("QSQLITE")).toString();
    c.database = s.value(QStringLiteral("Database")).toString();
    c.host = s.value(QStringLiteral("Host")).toString();
    c.port = portSetting(s.value(QStringLiteral("Port")).toString(), path);
    c.user = s.value(QStringLiteral("User")).toString();
    c.loginPrompt = s.value(QStringLiteral("Login"), false).toBool();
    const QString timeout = s.value(QStringLiteral("StatementTimeout")).toString().trimmed();
    if (!timeout.isEmpty()) {
        bool isNumber = false;
        c.statementTimeout = timeout.toInt(&isNumber);
        if (!isNumber || c.statementTimeout < 1 || c.statementTimeout > kMaxStatementTimeout)
            throw DbError(QStringLiteral("별칭 설정 %1의 StatementTimeout '%2'이(가) 올바르지 않습니다. "
                                         "1부터 %3까지의 초 수를 쓰세요.")
                              .arg(path, timeout)
                              .arg(kMaxStatementTimeout));
    }
    if (c.driver == QLatin1String("QSQLITE") && c.database.isEmpty())
        c.database = defaultSqlitePath();
    return c;
}

} // namespace db
