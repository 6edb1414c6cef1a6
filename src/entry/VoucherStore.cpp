#include "entry/VoucherStore.h"

#include "db/AllotmentTransaction.h"
#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStatements.h"
#include "text/sh_unit.h"
#include "platform/Errors.h"

#include <QDateTime>

namespace {

const QString kDebitSide = QStringLiteral("01");
const QString kCreditSide = QStringLiteral("02");

// The operator's columns of a row, bound by name; texts unchanged, neither
// trimmed nor cut (too-long texts were refused before).
void bindRowValues(db::Query& q, const VoucherRowValues& r)
{
    q.setText(QStringLiteral("tbAc_ZovCode"), r.Ac_ZovCode);
    q.setText(QStringLiteral("tbAc_ZovName"), r.Ac_ZovName);
    q.setText(QStringLiteral("tbAc_Text"), r.Ac_Text);
    q.setText(QStringLiteral("tbItem_Code"), r.Item_Code);
    q.setText(QStringLiteral("tbItem_Name"), r.Item_Name);
    q.setText(QStringLiteral("tbKubun_Code"), r.Kubun_Code);
    q.setText(QStringLiteral("tbKubun_Name"), r.Kubun_Name);
    q.setText(QStringLiteral("tbProject_Code"), r.Project_Code);
    q.setText(QStringLiteral("tbProject_Name"), r.Project_Name);
    q.setText(QStringLiteral("tbBuser_Code"), r.Buser_Code);
    q.setText(QStringLiteral("tbBuser_Name"), r.Buser_Name);
    q.setText(QStringLiteral("tbSawon_Code"), r.Sawon_Code);
    q.setText(QStringLiteral("tbSawon_Name"), r.Sawon_Name);
    q.setFloat(QStringLiteral("tbCr_Amt"), r.Cr_Amt);
    q.setFloat(QStringLiteral("tbDr_Amt"), r.Dr_Amt);
    // The time of the write, read again for every row.
    q.setDateTime(QStringLiteral("tbEnd_Day"), QDateTime::currentDateTime());
}

void insertRow(db::Query& q, const NewVoucher& v, const QString& number, const QString& lineText,
               const QString& side, const VoucherRowValues& row)
{
    q.close();
    q.setSql(vouchersql::insertSql());
    const QString& date = v.dateText;
    q.setText(QStringLiteral("tbSerial"), voucherRowKey(v.branchCode, number, lineText, v.formKind + QLatin1Char('*') + side));
    q.setText(QStringLiteral("tbSerial_Zov"), number);
    q.setText(QStringLiteral("tbSerial_Bun"), lineText);
    q.setText(QStringLiteral("tbSerial_CrDr"), side);
    q.setText(QStringLiteral("tbMonth_Char"), date.mid(5, 2));
    q.setText(QStringLiteral("tbYear_Char"), date.left(4));
    q.setText(QStringLiteral("tbDate_Day"), date);
    q.setText(QStringLiteral("tbTable_Kubun"), QStringLiteral("AA"));
    q.setText(QStringLiteral("tbKubun_Bon"), v.branchCode);
    q.setText(QStringLiteral("tbKubun_Zov"), QStringLiteral("3"));
    q.setText(QStringLiteral("tbKubun_Amt"), QStringLiteral("5"));
    q.setText(QStringLiteral("tbForm_Kubun"), v.formKind);
    q.setText(QStringLiteral("tbGiel_Serial"), QStringLiteral("999"));
    bindRowValues(q, row);
    q.prepare();
    // Its answer is read with the commit's: the rows of a voucher go to the
    // server together.
    q.execSqlQueued();
}

int updateRow(db::Query& q, const QString& key, const VoucherRowValues& row)
{
    q.close();
    q.setSql(vouchersql::updateSql());
    q.setText(QStringLiteral("tbSerial"), key);
    bindRowValues(q, row);
    q.prepare();
    return q.execSql();
}

} // namespace

QString voucherRowKey(const QString& branchCode, const QString& number, const QString& lineText,
                      const QString& formKindAndSide)
{
    return QStringLiteral("AA*") + Str_RemoveSpaces(branchCode) + QStringLiteral("*3*") + Str_RemoveSpaces(number)
           + QLatin1Char('*') + Str_RemoveSpaces(lineText) + QLatin1Char('*') + Str_RemoveSpaces(formKindAndSide);
}

QString saveNewVoucher(db::Query& queryMax, db::Query& querySql, const NewVoucher& voucher)
{
    db::AllotmentTransaction allotment(voucher.dateText);
    const QString number = nextVoucherNumber(queryMax, voucher.dateText);
    for (const VoucherLine& line : voucher.lines) {
        insertRow(querySql, voucher, number, line.lineText, kDebitSide, line.debit);
        insertRow(querySql, voucher, number, line.lineText, kCreditSide, line.credit);
    }
    allotment.commit();
    return number;
}

bool changeLinePair(db::Query& querySql, const QString& dateText, const QString& number, const QString& lineText,
                    const VoucherRowValues& debit, const VoucherRowValues& credit)
{
    const QString key = Str_RemoveSpaces(dateText) + Str_RemoveSpaces(number) + Str_RemoveSpaces(lineText);
    db::Transaction change;
    if (updateRow(querySql, key + kDebitSide, debit) == 0)
        return false;
    if (updateRow(querySql, key + kCreditSide, credit) == 0)
        return false;
    change.commit();
    return true;
}
