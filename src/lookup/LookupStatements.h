#pragma once
// The fixed statements of the lookup dialogs (the account lists belong to the
// deliverable profiles). Each dialog keeps its statement and only binds and
// reopens it, but for the client and bank dialog, which rebuilds its own.

#include <QString>
#include <QStringList>

namespace lookup {

// Employees, departments, projects, items: one search parameter tbName.
QStringList employeeSql();
QStringList departmentSql();
QStringList projectSql();
QStringList itemSql();

// Clients and banks: fourteen lines, the kind filter chosen by the item index
// of cbCheck (0 all, 1 clients, 2 banks, any other index no filter), the order.
QStringList clientBankSql(int kindIndex);

} // namespace lookup
