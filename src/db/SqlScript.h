#pragma once
// Runs a schema or data script: statements end with ";" at the end of a line,
// lines beginning with "--" are comments. Used by the set-up tool and the tests
// only; the programs never create or change tables.

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace db {

// Splits a script into its statements, substituting each key of `values`.
QStringList splitSqlScript(const QString& script, const QMap<QString, QString>& values = {});

// Runs every statement of the file inside one transaction; throws DbError.
// Returns the number of rows its inserts added.
int runSqlScript(QSqlDatabase& connection, const QString& path, const QMap<QString, QString>& values = {});

// @TODAY@, @YEAR@ and @MONTH@ of the demo data, for the given day.
QMap<QString, QString> demoDataValues(const QDate& today);

} // namespace db
