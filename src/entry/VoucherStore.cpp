#include "entry/VoucherStore.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStatements.h"
#include "text/sh_unit.h"
#include "platform/Errors.h"

#include <QDateTime>

namespace {

const QString kDebitSide = QStringLiteral("01");
const QString kCreditSide = QStringLiteral("02");

// A row as a save wrote it: enough to find it again.
struct WrittenRow {
    QString key;
    QDateTime endDay;
};

// The operator's columns of a row, bound by name; texts unchanged, neither
// trimmed nor cut (too-long texts were refused before).
void bindRowValues(db::Query& q, const VoucherRowValues& r, const QDateTime& endDay)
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
    q.setDateTime(QStringLiteral("tbEnd_Day"), endDay);
}

WrittenRow insertRow(db::Query& q, const NewVoucher& v, const QString& number, const QString& lineText,
                     const QString& side, const VoucherRowValues& row)
{
    q.close();
    q.setSql(vouchersql::insertSql());
    const QString& date = v.dateText;
    // The time of the write, read again for every row.
    const WrittenRow written{voucherRowKey(v.branchCode, number, lineText, v.formKind + QLatin1Char('*') + side),
                             QDateTime::currentDateTime()};
    q.setText(QStringLiteral("tbSerial"), written.key);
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
    bindRowValues(q, row, written.endDay);
    q.prepare();
    // Its answer is read with the commit's: the rows of a voucher go to the
    // server together.
    q.execSqlQueued();
    return written;
}

int updateRow(db::Query& q, const QString& key, const VoucherRowValues& row)
{
    q.close();
    q.setSql(vouchersql::updateSql());
    q.setText(QStringLiteral("tbSerial"), key);
    bindRowValues(q, row, QDateTime::currentDateTime());
    q.prepare();
    return q.execSql();
}

// Whether the save whose COMMIT went out without an answer was stored, asked
// on a new session. The lost session is ended first, should the server still
// keep it (a connection that vanished without a word): its transaction is
// then either committed or rolled back for good, and the date's allotment,
// taken next, is free once it has ended. A row of the same number and key
// written by another save after a failed one has another time of writing.
bool savedOnServer(db::Query& q, const QString& dateText, const QString& number, const WrittenRow& row,
                   const db::SessionIdentity& lostSession)
{
    db::Database::endSession(lostSession);
    db::AllotmentTransaction settled(dateText);
    q.close();
    q.setSql(vouchersql::writtenRowSql());
    q.setText(QStringLiteral("tbSerial_Zov"), number);
    q.setText(QStringLiteral("tbSerial"), row.key);
    q.setDateTime(QStringLiteral("tbEnd_Day"), row.endDay);
    q.open();
    return q.fieldAsInteger(QStringLiteral("Found")) > 0;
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
    QString number;
    QVector<WrittenRow> written;
    bool committing = false;
    try {
        db::AllotmentTransaction allotment(voucher.dateText);
        number = nextVoucherNumber(queryMax, voucher.dateText);
        for (const VoucherLine& line : voucher.lines) {
            written.push_back(insertRow(querySql, voucher, number, line.lineText, kDebitSide, line.debit));
            written.push_back(insertRow(querySql, voucher, number, line.lineText, kCreditSide, line.credit));
        }
        committing = true;
        allotment.commit();
    } catch (const db::AnswerLost& e) {
        // Nothing is stored without the COMMIT.
        if (!committing)
            throw DbError(e.message() + QStringLiteral("\n전표는 저장되지 않았습니다."));
        // The COMMIT went out and its answer did not come back: the save is
        // settled before the operator is told anything.
        if (written.isEmpty())
            return number;
        bool saved = false;
        try {
            saved = savedOnServer(queryMax, voucher.dateText, number, written.first(), e.session());
        } catch (const DbError&) {
            throw DbError(QStringLiteral("서버와의 연결이 끊겨 전표 %1이(가) 저장되었는지 확인하지 못했습니다.\n"
                                         "저장되었을 수 있습니다. 저장되었다면 서버에 다시 연결된 뒤 전표 목록에 "
                                         "나타나니, 다시 저장하기 전에 목록을 확인하세요.")
                              .arg(number));
        }
        if (!saved)
            throw DbError(QStringLiteral("서버와의 연결이 끊겨 전표를 저장하지 못했습니다. 아무것도 저장되지 "
                                         "않았으니 다시 저장하세요.\n(%1)")
                              .arg(e.message()));
    } catch (const DbError& e) {
        // A definite failure with the session gone (the server ended it, or
        // it was lost before anything went out): the transaction, and every
        // row of the voucher, went with it.
        if (!db::Database::isOpen())
            throw DbError(e.message() + QStringLiteral("\n전표는 저장되지 않았습니다."));
        throw;
    }
    return number;
}

QString unconfirmedWriteText(const QString& action)
{
    return QStringLiteral("서버와의 연결이 끊겨 %1되었는지 확인하지 못했습니다.\n"
                          "목록을 다시 조회해 확인하세요. 필요하면 다시 %1해도 됩니다.")
        .arg(action);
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
    try {
        change.commit();
    } catch (const db::AnswerLost&) {
        throw DbError(unconfirmedWriteText(QStringLiteral("수정")));
    }
    return true;
}
