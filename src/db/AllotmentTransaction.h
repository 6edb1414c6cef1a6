#pragma once
// The scope of one save on the alias "Account": voucher-number allotment and
// the inserts run in one transaction that holds the date's allotment, so two
// instances saving on the same date never read the same largest number.
//
//   db::AllotmentTransaction t(date);
//   number = nextVoucherNumber(queryMax, date);
//   ... inserts ...
//   t.commit();
//
// Leaving the scope without commit() (an error, an early return) rolls back.

#include <QString>

namespace db {

class AllotmentTransaction {
public:
    // Begins the transaction and waits for the date's allotment.
    // SQLite takes the database's write lock (there is one writer at a time
    // anyway); PostgreSQL takes a transaction lock keyed by the date, so saves
    // of other dates do not wait. A DbError when either fails.
    explicit AllotmentTransaction(const QString& dateText);
    ~AllotmentTransaction();
    AllotmentTransaction(const AllotmentTransaction&) = delete;
    AllotmentTransaction& operator=(const AllotmentTransaction&) = delete;

    // Makes the rows written in the scope permanent and releases the allotment.
    void commit();
    bool isActive() const { return m_active; }

private:
    void rollback() noexcept;

    bool m_active = false;
};

} // namespace db
