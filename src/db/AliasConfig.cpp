/*
 * Reads the "Account" alias settings into an AliasConfig. The file comes from ZOV_ACCOUNT_CONFIG
 * when that is set, otherwise from the user's configuration folder. With no file, every field
 * keeps its struct default and the database is the SQLite file in the data folder. Port and
 * StatementTimeout go through numberSetting, which throws a DbError on a bad value instead of
 * falling back to a default.
 */
#include "db/AliasConfig.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace db {
namespace {

// A whole-number setting: `absent` when its line is missing or empty, and
// anything that is no number from `min` to `max` refused, naming the setting,
// its value and the file. A port that silently became the default could
// reach another server on 5432.
int numberSetting(const QSettings& s, const QString& key, int min, int max, int absent, const QString& path,
                  const QString& whatItIsNot)
{
    const QString value = s.value(key).toString();
    const QString text = value.trimmed();
    // A blank or whitespace-only line counts as absent; the error message quotes the untrimmed
    // value.
    if (text.isEmpty())
        return absent;
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt fails on text like "54x" and on numbers beyond int, so both Port=abc and Port=70000
    // throw here.
    if (!ok || number < min || number > max)
        throw DbError(QStringLiteral("별칭 설정 파일 %1의 %2 값 '%3'은(는) %4.\n%5에서 %6 사이의 수를 쓰거나 줄을 지우세요.")
                          .arg(path, key, value, whatItIsNot)
                          .arg(min)
                          .arg(max));
    return number;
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
    // Only the database path is set; the driver stays QSQLITE and login stays off.
    if (!QFileInfo::exists(path)) {
        c.database = defaultSqlitePath();
        return c;
    }
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Account"));
    c.driver = s.value(QStringLiteral("Driver"), QStringLiteral("QSQLITE")).toString();
    c.database = s.value(QStringLiteral("Database")).toString();
    c.host = s.value(QStringLiteral("Host")).toString();
    c.port = numberSetting(s, QStringLiteral("Port"), 1, 65535, 0, path, QStringLiteral("포트 번호가 아닙니다"));
    c.user = s.value(QStringLiteral("User")).toString();
    c.loginPrompt = s.value(QStringLiteral("Login"), false).toBool();
    // The struct's own default of 30 seconds serves as the absent value.
    c.statementTimeout = numberSetting(s, QStringLiteral("StatementTimeout"), 1, kMaxStatementTimeout,
                                       c.statementTimeout, path, QStringLiteral("기다릴 초 수가 아닙니다"));
    // Only SQLite gets the default file; an empty Database for any other driver is left empty.
    if (c.driver == QLatin1String("QSQLITE") && c.database.isEmpty())
        c.database = defaultSqlitePath();
    return c;
}

} // namespace db
