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
// On PostgreSQL a statement that may wait so is given that wait and this
// much more for the server's answer, whatever StatementTimeout is, so that a
// wait for another instance is told as what it is.
constexpr int kLockAnswerSeconds = kLockWaitSeconds + 2;
// How long a PostgreSQL login may take (libpq's connect_timeout).
constexpr int kConnectTimeoutSeconds = 10;

// A PostgreSQL session as the server knows it: its backend's process id and
// the application name it gave itself, which no other session has. Another
// session can find it by both, so a recycled process id is never mistaken
// for it.
struct SessionIdentity {
    int backendPid = 0;
    QString applicationName;
};

class Database {
public:
    // The open connection; opens it (and asks for the login) when needed.
    static QSqlDatabase connection();
    static Dialect dialect();
    static bool isOpen();
    // Seconds a statement waits for the server's answer (the alias's
    // StatementTimeout, read when the connection opened).
    static int statementTimeout();
    // Seconds the answer to a PostgreSQL statement may take: StatementTimeout,
    // and at least kLockAnswerSeconds for one that may wait for another
    // instance's write (any write, any statement inside a transaction).
    static int answerSeconds(bool mayWaitForWriters);
    // The PostgreSQL session opened last, also once its connection is lost.
    static SessionIdentity session();
    // Ends a session of this program whose connection was lost, from the open
    // one, so that the server lets go whatever that session held (its open
    // transaction rolls back; what it committed stays). Nothing when it has
    // ended already. PostgreSQL only; a DbError when the server refuses.
    static void endSession(const SessionIdentity& session);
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
// The connection to the server was lost without a reason the server gave.
QString connectionLostText();
// The server did not answer for `seconds`; the session is given up.
QString noAnswerText(int seconds);

} // namespace db
