// One saving instance for the allotment test: allots and inserts `count`
// vouchers of one date, each as the entry form saves it (number, then the
// debit and credit row of line "01", in one allotment transaction).
//
//   voucher_allot_worker DATE COUNT [BRANCH] [FORM_KIND]
//
// The alias comes from ZOV_ACCOUNT_CONFIG. Exit code 0 when every voucher was
// written; otherwise the error goes to stderr and the exit code is 1.

#include "db/AllotmentTransaction.h"
#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

namespace {

const QStringList kInsert = {
    QStringLiteral("Insert Into Account_Zov_AA (Serial, Serial_Zov, Serial_Bun, Serial_CrDr, Month_Char, Year_Char,"),
    QStringLiteral("  Date_Day, Table_Kubun, Kubun_Bon, Kubun_Zov, Kubun_Amt, Form_Kubun, Giel_Serial, Ac_ZovCode,"),
    QStringLiteral("  Ac_ZovName, Ac_Text, Item_Code, Item_Name, Kubun_Code, Kubun_Name, Project_Code, Project_Name,"),
    QStringLiteral("  Buser_Code, Buser_Name, Sawon_Code, Sawon_Name, Cr_Amt, Dr_Amt, End_Day)"),
    QStringLiteral("Values (:tbSerial, :tbSerial_Zov, :tbSerial_Bun, :tbSerial_CrDr, :tbMonth_Char, :tbYear_Char,"),
    QStringLiteral("  :tbDate_Day, :tbTable_Kubun, :tbKubun_Bon, :tbKubun_Zov, :tbKubun_Amt, :tbForm_Kubun, :tbGiel_Serial,"),
    QStringLiteral("  :tbAc_ZovCode, :tbAc_ZovName, :tbAc_Text, :tbItem_Code, :tbItem_Name, :tbKubun_Code, :tbKubun_Name,"),
    QStringLiteral("  :tbProject_Code, :tbProject_Name, :tbBuser_Code, :tbBuser_Name, :tbSawon_Code, :tbSawon_Name,"),
    QStringLiteral("  :tbCr_Amt, :tbDr_Amt, :tbEnd_Day)"),
};

void insertRow(db::Query& q, const QString& number, const QString& side, const QString& date,
               const QString& branch, const QString& kind, double amount)
{
    q.close();
    q.setSql(kInsert);
    const QString line = QStringLiteral("01");
    q.setText(QStringLiteral("tbSerial"), QStringLiteral("AA*%1*3*%2*%3*%4*%5").arg(branch, number, line, kind, side));
    q.setText(QStringLiteral("tbSerial_Zov"), number);
    q.setText(QStringLiteral("tbSerial_Bun"), line);
    q.setText(QStringLiteral("tbSerial_CrDr"), side);
    q.setText(QStringLiteral("tbMonth_Char"), date.mid(5, 2));
    q.setText(QStringLiteral("tbYear_Char"), date.left(4));
    q.setText(QStringLiteral("tbDate_Day"), date);
    q.setText(QStringLiteral("tbTable_Kubun"), QStringLiteral("AA"));
    q.setText(QStringLiteral("tbKubun_Bon"), branch);
    q.setText(QStringLiteral("tbKubun_Zov"), QStringLiteral("3"));
    q.setText(QStringLiteral("tbKubun_Amt"), QStringLiteral("5"));
    q.setText(QStringLiteral("tbForm_Kubun"), kind);
    q.setText(QStringLiteral("tbGiel_Serial"), QStringLiteral("999"));
    q.setText(QStringLiteral("tbAc_ZovCode"), side == QLatin1String("01") ? QStringLiteral("1010100") : QStringLiteral("2010100"));
    q.setText(QStringLiteral("tbAc_ZovName"), side == QLatin1String("01") ? QStringLiteral("현금") : QStringLiteral("외상매입금"));
    q.setText(QStringLiteral("tbAc_Text"), QStringLiteral("동시 저장 %1").arg(QCoreApplication::applicationPid()));
    for (const char* column : {"Item", "Kubun", "Project", "Buser", "Sawon"}) {
        q.setText(QStringLiteral("tb%1_Code").arg(QLatin1String(column)), QString());
        q.setText(QStringLiteral("tb%1_Name").arg(QLatin1String(column)), QString());
    }
    q.setFloat(QStringLiteral("tbCr_Amt"), side == QLatin1String("01") ? amount : 0.0);
    q.setFloat(QStringLiteral("tbDr_Amt"), side == QLatin1String("02") ? amount : 0.0);
    q.setDateTime(QStringLiteral("tbEnd_Day"), QDateTime::currentDateTime());
    q.execSql();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s DATE COUNT [BRANCH] [FORM_KIND]\n", argv[0]);
        return 2;
    }
    const QString date = args.at(1);
    const int count = args.at(2).toInt();
    const QString branch = args.size() > 3 ? args.at(3) : QStringLiteral("00000");
    const QString kind = args.size() > 4 ? args.at(4) : QStringLiteral("A006");
    try {
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        for (int i = 0; i < count; ++i) {
            db::AllotmentTransaction allotment(date);
            const QString number = nextVoucherNumber(queryMax, date);
            insertRow(querySql, number, QStringLiteral("01"), date, branch, kind, 1000.0 + i);
            insertRow(querySql, number, QStringLiteral("02"), date, branch, kind, 1000.0 + i);
            allotment.commit();
            // An operator never saves back to back; the pause lets the other
            // instances in between, as on a busy day.
            QThread::msleep(2);
        }
    } catch (const ZovError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
