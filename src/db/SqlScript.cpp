/*
 * Splits a script into statements, replacing placeholders such as those of demoDataValues line by
 * line, and runs the statements in one transaction on the given connection. It returns the rows
 * that INSERT statements added.
 */
#include "db/SqlScript.h"

#include "db/Database.h"
#include "platform/Errors.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

QStringList splitSqlScript(const QString& script, const QMap<QString, QString>& values)
{
    QStringList statements;
    QString current;
    for (QString line : script.split(QLatin1Char('\n'))) {
        // Only whole-line comments are skipped; a "--" after code stays in the line.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        for (auto it = values.begin(); it != values.end(); ++it)
            line.replace(it.key(), it.value());
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            // Removes the final ";", which trimming has made the last character.
            s.chop(1);
            if (!s.trimmed().isEmpty())
                statements << s;
            current.clear();
        }
    }
    // Text after the last ";" is kept as one more statement.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

int runSqlScript(QSqlDatabase& connection, const QString& path, const QMap<QString, QString>& values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("Cannot read %1").arg(path));
    const QStringList statements = splitSqlScript(QString::fromUtf8(file.readAll()), values);
    if (!connection.transaction())
        throw DbError(errorText(connection.lastError()));
    QSqlQuery q(connection);
    int rowsAdded = 0;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            const QString text = errorText(q.lastError());
            // Rolling back undoes the statements before the failed one, so a failed script adds
            // nothing.
            connection.rollback();
            throw DbError(QStringLiteral("%1\n%2").arg(text, s.left(300)));
        }
        // Other statements may report a stale count (SQLite).
        if (s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
            rowsAdded += qMax(0, q.numRowsAffected());
    }
    if (!connection.commit())
        throw DbError(errorText(connection.lastError()));
    return rowsAdded;
}

QMap<QString, QString> demoDataValues(const QDate& today)
{
    return {{QStringLiteral("@TODAY@"), today.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("@YEAR@"), today.toString(QStringLiteral("yyyy"))},
            {QStringLiteral("@MONTH@"), today.toString(QStringLiteral("MM"))}};
}

} // namespace db
