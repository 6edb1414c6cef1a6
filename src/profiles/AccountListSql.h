#pragma once
// The account lists of the two account dialogs share one form: a name branch
// over the classes of the list, one account group branch per class, folded to
// one row per account code. This builds the exact statement lines of a list.

#include <QString>
#include <QStringList>
#include <QVector>

struct AccountGroupBranch {
    QString label;            // class label, such as "15손익"
    QString classCode;        // five-digit account class, such as "40101"
    QStringList extraLines;   // lines after the branch's search line
};

struct AccountList {
    QString classLine;                  // the name branch's class line
    QStringList nameBranchExtraLines;   // lines after the name branch's search line
    QVector<AccountGroupBranch> branches;
    QString havingLine;                 // between the grouping and the ordering line, or empty
};

QStringList accountListSql(const AccountList& list);
