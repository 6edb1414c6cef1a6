#pragma once
// Writes that belong together run in one transaction on the alias "Account":
// the rows of one save, the two rows of one change.
//
//   db::AllotmentTransaction t(date);      // or db::Transaction t;
//   number = nextVoucherNumber(queryMax, date);
//   ... inserts ...
//   t.commit();
//
// On PostgreSQL the BEGIN, the lock and the rows queued with
// Query::execSqlQueued() go to the server with the next statement read or
// with the commit, so a save takes two round trips.
//
// Leaving the scope without commit() (an error, an early return) rolls back.
// Waiting for another instance's write is bounded (kLockWaitSeconds); when the
// wait runs out, the statement fails with a DbError and nothing is written.

#include <QString>

namespace db {

class Transaction {
public:
    // SQLite takes the database's write lock up front (one writer at a time
    // anyway); PostgreSQL begins at read committed, whatever the server's
    // default, with lock waits bounded. A DbError when either fails.
    Transaction();
    virtual ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the rows written in the scope permanent.
    void commit();
    bool isActive() const { return m_active; }
    // Whether a transaction is open on the alias connection.
    static bool isOpen();

protected:
    void rollback() noexcept;

private:
    bool m_active = false;
};

class AllotmentTransaction : public Transaction {
public:
    // Begins the transaction and waits for the date's allotment. PostgreSQL
    // takes a transaction lock keyed by the date, so saves of other dates do
    // not wait; it is released at commit or rollback.
    explicit AllotmentTransaction(const QString& dateText);
};

} // namespace db
