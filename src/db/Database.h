#pragma once
// The connection behind the alias "Account". It opens at the first statement;
// when the alias asks for a login, the login dialog comes first. A cancelled or
// refused login, like every other failure, is a DbError.

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace db {

enum class Dialect { SQLite, PostgreSQL };

// How long a write waits for another instance's write (a save of the same
// date, a change of the same rows) before it gives up, on both servers.
constexpr int kLockWaitSeconds = 10;

class Database {
public:
    // The open connection; opens it (and asks for the login) when needed.
    static QSqlDatabase connection();
    static Dialect dialect();
    static bool isOpen();
    // Seconds a statement waits for the server's answer (the alias's
    // StatementTimeout, read when the connection opened).
    static int statementTimeout();
    // Closes and forgets the connection; the next statement reads the alias again.
    static void reset();

    // Asks for user name and password; returns false when cancelled.
    using LoginProvider = std::function<bool(QString& user, QString& password)>;
    static void setLoginProvider(LoginProvider provider);

    // Throws DbError with the server's message when `ok` is false.
    static void check(bool ok, const class QSqlError& error);
};

// The server's message of an error, for the error box. A wait for another
// instance that ran out gets a message of its own: the operator can retry.
QString errorText(const class QSqlError& error, bool reading = false);
// The same from the client library's own report: its error code (SQLite's
// primary result code, PostgreSQL's SQLSTATE) and message; `reading` when the
// statement only reads, so that a wait for a writer is not called a failed save.
QString errorText(const QString& nativeCode, const QString& serverText, bool reading = false);

} // namespace db
