#pragma once
// The statements are kept in the text the system gives them, written for a
// Transact-SQL server. Before a statement runs, it is adapted for the server
// the alias talks to:
//  - a select item "name = expression" becomes "expression AS name";
//  - "+" becomes "||" (the system joins texts with "+" and never adds numbers
//    in a statement);
//  - on PostgreSQL, "a LIKE p" becomes "a ILIKE p COLLATE "C" ESCAPE ''", so
//    that a search matches there as on the system's server and on SQLite:
//    only "%" and "_" are wildcards (a backslash is an ordinary character),
//    and the letters A-Z match whatever their case. Under the "C" rule every
//    other character matches only itself, whatever locale the server was set
//    up with; SQLite's LIKE folds no more than A-Z either;
//  - a column standing alone before LIKE is compared without trailing blanks
//    ("col::text" on PostgreSQL, which drops a char column's padding and is
//    what the trigram indexes of the schema are built on; "rtrim(col)" on
//    SQLite, which keeps blanks as stored), so that "_" before the closing
//    "%" of a search never matches padding on one server only;
//  - on PostgreSQL, "col LIKE p" and "rtrim(col) LIKE p" become a CASE on the
//    pattern that the planner, planning each run for its values, reduces to
//    the cheapest form finding the same rows: the column read as stored when
//    no padding can change the match, LIKE when the pattern has no letter to
//    fold, and the trimmed ILIKE beside it where the trigram index can help.
// String literals, parameters and everything else pass unchanged.

#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

QString adaptSql(const QString& tsql, Dialect dialect);

// The names of the parameters (":name") of a statement, each once, in order.
QStringList parameterNames(const QString& sql);

// The statement with its parameters numbered for PostgreSQL: every
// occurrence of a name becomes $1, $2, ... of its own, so each takes the type
// its place asks for. `occurrences` receives, per number, the index of the
// name in `names`, the order the values come in.
QString numberedParameters(const QString& sql, const QStringList& names, QVector<int>& occurrences);

} // namespace db
