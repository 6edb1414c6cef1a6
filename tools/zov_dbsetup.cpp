// Loads the schema and, when asked, the demo data into a SQLite file or a
// PostgreSQL database, and says what each script made. The password of a
// PostgreSQL user comes from the server's own password file or PGPASSWORD,
// never from the command line. It may run again: what exists stays.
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
#include <QSqlQuery>
#include <cstdio>

namespace {

// The tables, indexes and extensions the database holds, as "kind name".
QStringList schemaObjects(QSqlDatabase& connection)
{
    // Each entry is "kind name" with table and index names lowercased, so that snapshots taken
    // before and after a script compare equal whatever case the driver reports.
    QStringList objects;
    for (const QString& table : connection.tables())
        objects << QStringLiteral("table ") + table.toLower();
    const bool sqlite = connection.driverName() == QLatin1String("QSQLITE");
    // In SQLite, indexes made automatically for UNIQUE or PRIMARY KEY constraints have a NULL sql
    // column, so only explicitly created indexes are listed; PostgreSQL lists every index in the
    // current schema.
    const QString indexes = sqlite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")
                                   : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    QSqlQuery q(connection);
    // If the index query fails, indexes are simply left out of the snapshot and no error is
    // raised.
    if (q.exec(indexes)) {
        while (q.next())
            objects << QStringLiteral("index ") + q.value(0).toString().toLower();
    }
    // plpgsql is left out because PostgreSQL databases carry it by default.
    if (!sqlite && q.exec(QStringLiteral("SELECT extname FROM pg_extension WHERE extname <> 'plpgsql'"))) {
        while (q.next())
            objects << QStringLiteral("extension ") + q.value(0).toString();
    }
    return objects;
}

// "3 tables (a, b, c), 1 index" for the objects that are new.
QString describeMade(const QStringList& before, const QStringList& after)
{
    QStringList parts;
    // For each kind in a fixed order, this keeps the names found in the after snapshot but not in
    // the before one. With before {"table a"} and after {"table a", "table b", "index i"}, the
    // result is "1 table (b), 1 index (i)".
    for (const char* kind : {"table", "index", "extension"}) {
        const QString prefix = QLatin1String(kind) + QLatin1Char(' ');
        QStringList names;
        for (const QString& o : after) {
            if (o.startsWith(prefix) && !before.contains(o))
                names << o.mid(prefix.size());
        }
        if (names.isEmpty())
            continue;
        // A count of one keeps the singular; "index" becomes "indexes"; any other kind just gets
        // an "s".
        const QString plural = names.size() == 1 ? QString::fromLatin1(kind)
                               : QLatin1String(kind) == QLatin1String("index") ? QStringLiteral("indexes")
                                                                               : QLatin1String(kind) + QLatin1Char('s');
        parts << QStringLiteral("%1 %2 (%3)").arg(names.size()).arg(plural, names.join(QStringLiteral(", ")));
    }
    // This is empty when nothing is new; main turns that into its own wording.
    return parts.join(QStringLiteral(", "));
}

} // namespace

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
    // Usage errors end with exit code 2, while connection and script failures end with 1.
    if (database.isEmpty() || parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "zov_dbsetup: --database and at least one script are required\n");
        return 2;
    }
    // SQLite creates a missing database file when it opens, but not missing folders, so the folder
    // path is made first.
    if (driver == QLatin1String("QSQLITE"))
        QDir().mkpath(QFileInfo(database).absolutePath());

    // The named connection "setup" keeps this tool's connection apart from Qt's default
    // connection.
    QSqlDatabase connection = QSqlDatabase::addDatabase(driver, QStringLiteral("setup"));
    connection.setDatabaseName(database);
    connection.setHostName(parser.value(QStringLiteral("host")));
    // Without --port, the driver's own default port applies; the summary below then shows 5432.
    if (parser.isSet(QStringLiteral("port")))
        connection.setPort(parser.value(QStringLiteral("port")).toInt());
    connection.setUserName(parser.value(QStringLiteral("user")));
    // A second run meets what exists; the server's "already exists" notices say nothing new.
    if (driver == QLatin1String("QPSQL"))
        connection.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
    if (!connection.open()) {
        std::fprintf(stderr, "zov_dbsetup: %s\n", qPrintable(connection.lastError().text()));
        return 1;
    }
    // With --database zov and --user clerk but no host or port, this reads "database zov on the
    // local socket:5432 as clerk".
    const QString where = driver == QLatin1String("QSQLITE")
        ? database
        : QStringLiteral("database %1 on %2:%3 as %4")
              .arg(database, connection.hostName().isEmpty() ? QStringLiteral("the local socket") : connection.hostName(),
                   connection.port() > 0 ? QString::number(connection.port()) : QStringLiteral("5432"),
                   connection.userName().isEmpty() ? QStringLiteral("the login user") : connection.userName());
    std::printf("zov_dbsetup: %s\n", qPrintable(where));
    // The first script that throws ends the run with exit code 1; scripts that ran before it keep
    // their effects.
    try {
        for (const QString& script : parser.positionalArguments()) {
            // A fresh snapshot is taken before every script, so each printed line credits only
            // what that script made.
            const QStringList before = schemaObjects(connection);
            // Each script gets values built from today's date, and the call returns the number of
            // rows it added.
            const int rows = db::runSqlScript(connection, script, db::demoDataValues(QDate::currentDate()));
            QString made = describeMade(before, schemaObjects(connection));
            if (made.isEmpty())
                made = QStringLiteral("nothing new (it was all there)");
            std::printf("  %s: made %s; added %d rows\n", qPrintable(script), qPrintable(made), rows);
        }
    } catch (const ZovError& e) {
        std::fprintf(stderr, "zov_dbsetup: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("zov_dbsetup: done\n");
    return 0;
}
