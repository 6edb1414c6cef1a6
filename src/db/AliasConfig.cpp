#include "db/AliasConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace db {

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
    c.port = s.value(QStringLiteral("Port"), 0).toInt();
    c.user = s.value(QStringLiteral("User")).toString();
    c.loginPrompt = s.value(QStringLiteral("Login"), false).toBool();
    if (c.driver == QLatin1String("QSQLITE") && c.database.isEmpty())
        c.database = defaultSqlitePath();
    return c;
}

} // namespace db
