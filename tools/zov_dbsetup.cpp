// Loads the schema and, when asked, the demo data into a SQLite file or a
// PostgreSQL database. The password of a PostgreSQL user comes from the
// server's own password file or PGPASSWORD, never from the command line.
//
//   zov_dbsetup --driver QSQLITE --database ~/.local/share/zov/account.sqlite db/schema.sqlite.sql db/demo-data.sql
//   zov_dbsetup --driver QPSQL --database zov --host 127.0.0.1 --port 5432 --user clerk db/schema.postgres.sql

#include "db/SqlScript.h"
#include "platform/Errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the voucher database tables and loads data."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("driver"), QStringLiteral("QSQLITE or QPSQL"), QStringLiteral("driver"), QStringLiteral("QSQLITE")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("SQLite file or PostgreSQL database"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("PostgreSQL host or socket folder"), QStringLiteral("host")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("PostgreSQL user"), QStringLiteral("user")});
    parser.addPositionalArgument(QStringLiteral("scripts"), QStringLiteral("SQL scripts to run, in order"));
    parser.process(app);

    const QString driver = parser.value(QStringLiteral("driver"));
    const QString database = parser.value(QStringLiteral("database"));
    if (database.isEmpty() || parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "zov_dbsetup: --database and at least one script are required\n");
        return 2;
    }
    if (driver == QLatin1String("QSQLITE"))
        QDir().mkpath(QFileInfo(database).absolutePath());

    QSqlDatabase connection = QSqlDatabase::addDatabase(driver, QStringLiteral("setup"));
    connection.setDatabaseName(database);
    connection.setHostName(parser.value(QStringLiteral("host")));
    if (parser.isSet(QStringLiteral("port")))
        connection.setPort(parser.value(QStringLiteral("port")).toInt());
    connection.setUserName(parser.value(QStringLiteral("user")));
    if (!connection.open()) {
        std::fprintf(stderr, "zov_dbsetup: %s\n", qPrintable(connection.lastError().text()));
        return 1;
    }
    try {
        for (const QString& script : parser.positionalArguments())
            db::runSqlScript(connection, script, db::demoDataValues(QDate::currentDate()));
    } catch (const ZovError& e) {
        std::fprintf(stderr, "zov_dbsetup: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
