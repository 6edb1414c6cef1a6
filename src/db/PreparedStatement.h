#pragma once
// What the statement cache keeps for each statement text, whichever way the
// statement runs: through the client library on the driver's own handle
// (SqliteStatement.cpp, PgSession.cpp), or through Qt's query classes
// (QtQueryStatement.cpp).

#include "db/StatementResult.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace db::prepared {

class Prepared {
public:
    virtual ~Prepared() = default;
    virtual Result run(const QVariantList& values) = 0;
    // The session it belongs to is gone: nothing to free on the server.
    virtual void sessionGone() {}
};

// The value as the server takes a text parameter; null stays null.
QByteArray parameterText(const QVariant& v, bool& isNull);

// Whether the statement only reads: a wait for another program's write then
// ends it with a message of its own, not with "nothing was saved".
inline bool isReading(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

// `text` (SQLite's form) prepared through the SQLite C API on the driver's
// handle `db`. A DbError when SQLite refuses the text.
std::shared_ptr<Prepared> prepareSqlite(sqlite3* db, const QString& text, const QStringList& parameters);

// `text` (SQLite's form) through Qt's own query classes on `connection`, for a
// SQLite driver whose library cannot be reached for sure: slower, with the
// same results and messages. A DbError when SQLite refuses the text.
std::shared_ptr<Prepared> prepareThroughQt(QSqlDatabase& connection, const QString& text, const QStringList& parameters);

} // namespace db::prepared
