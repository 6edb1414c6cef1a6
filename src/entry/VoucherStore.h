#pragma once
// Writing vouchers: plain values read from the screen, written all or nothing.
// The entry form reads its panels into these values first (so a conversion
// error stops before anything is written), then hands them to these routines.
// The concurrency workers and benchmarks save through the same routines.

#include <QString>
#include <QVector>

namespace db {
class Query;
}

// The values of one voucher row that the operator enters.
struct VoucherRowValues {
    QString Ac_ZovCode, Ac_ZovName;
    QString Ac_Text;
    QString Item_Code, Item_Name;
    QString Kubun_Code, Kubun_Name;
    QString Project_Code, Project_Name;
    QString Buser_Code, Buser_Name;
    QString Sawon_Code, Sawon_Name;
    double Cr_Amt = 0;
    double Dr_Amt = 0;
};

// One line of a voucher: its number text ("01" .. "04") and its two rows.
struct VoucherLine {
    QString lineText;
    VoucherRowValues debit;  // side "01"
    VoucherRowValues credit; // side "02"
};

// A new voucher: the lines to write (those with an amount), in order.
struct NewVoucher {
    QString dateText;   // "yyyy-MM-dd", as typed
    QString branchCode; // "00000" ..
    QString formKind;   // "A005", "A006", "A007"
    QVector<VoucherLine> lines;
};

// The row key: "AA", branch, "3", number, line, form kind and side joined by
// "*", each part without blanks.
QString voucherRowKey(const QString& branchCode, const QString& number, const QString& lineText,
                      const QString& formKindAndSide);

// Allots the date's next voucher number and inserts two rows per line, in one
// transaction that holds the date's allotment. Returns the number. On any
// error nothing is written and the number stays free.
QString saveNewVoucher(db::Query& queryMax, db::Query& querySql, const NewVoucher& voucher);

// What the operator is told when the answer to a change or a delete
// (`action`: "수정", "삭제") was lost: it may have been done, and doing it
// again does no harm.
QString unconfirmedWriteText(const QString& action);

// Rewrites the changeable columns of the line pair found by date, number and
// line, both rows in one transaction. Returns false (and writes nothing) when
// either row is not there.
bool changeLinePair(db::Query& querySql, const QString& dateText, const QString& number,
                    const QString& lineText, const VoucherRowValues& debit, const VoucherRowValues& credit);

