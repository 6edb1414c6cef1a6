// One saving instance for the concurrency tests: saves `count` vouchers of
// one date through the program's own save routine, each with lines "01" and
// "02" (four rows), or freezes inside a save to hold the date's allotment.
//
//   voucher_allot_worker DATE COUNT [BRANCH] [FORM_KIND]
//   voucher_allot_worker --hold DATE SECONDS
//   voucher_allot_worker --report DATE COUNT
//
// The alias comes from ZOV_ACCOUNT_CONFIG. Exit code 0 when every voucher was
// written; otherwise the error goes to stderr and the exit code is 1. A
// holding worker prints "held" once it holds the allotment, then sleeps and
// ends without committing. A reporting worker goes on after a failed save and
// prints one line per save, as the operator would be told: "saved NUMBER" or
// "failed MESSAGE" (on one line).

#include "db/AllotmentTransaction.h"
#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStore.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

VoucherRowValues row(const QString& code, const QString& name, double cr, double dr)
{
    VoucherRowValues r;
    r.Ac_ZovCode = code;
    r.Ac_ZovName = name;
    r.Ac_Text = QStringLiteral("동시 저장 %1").arg(QCoreApplication::applicationPid());
    r.Cr_Amt = cr;
    r.Dr_Amt = dr;
    return r;
}

int hold(const QString& date, int seconds)
{
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::AllotmentTransaction allotment(date);
    nextVoucherNumber(queryMax, date);
    std::printf("held\n");
    std::fflush(stdout);
    // A frozen program: the transaction stays open until the process ends.
    QThread::sleep(seconds);
    return 0;
}

} // namespace

NewVoucher voucherOfTwoLines(const QString& date, int i)
{
    const double amount = 1000.0 + i;
    return NewVoucher{date, QStringLiteral("00000"), QStringLiteral("A006"),
                      {
                          {QStringLiteral("01"), row(QStringLiteral("1010100"), QStringLiteral("현금"), amount, 0),
                           row(QStringLiteral("2010100"), QStringLiteral("외상매입금"), 0, amount)},
                          {QStringLiteral("02"), row(QStringLiteral("1010200"), QStringLiteral("보통예금"), amount, 0),
                           row(QStringLiteral("4010100"), QStringLiteral("상품매출"), 0, amount)},
                      }};
}

int report(const QString& date, int count)
{
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::Query querySql(QStringLiteral("Query_Sql"));
    for (int i = 0; i < count; ++i) {
        try {
            std::printf("saved %s\n", qPrintable(saveNewVoucher(queryMax, querySql, voucherOfTwoLines(date, i))));
        } catch (const ZovError& e) {
            std::printf("failed %s\n", e.message().simplified().toUtf8().constData());
        }
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args.at(1) == QLatin1String("--hold"))
            return hold(args.at(2), args.at(3).toInt());
        if (args.size() == 4 && args.at(1) == QLatin1String("--report"))
            return report(args.at(2), args.at(3).toInt());
        if (args.size() < 3) {
            std::fprintf(stderr, "usage: %s DATE COUNT [BRANCH] [FORM_KIND] | --hold DATE SECONDS\n", argv[0]);
            return 2;
        }
        const int count = args.at(2).toInt();
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        for (int i = 0; i < count; ++i) {
            NewVoucher voucher = voucherOfTwoLines(args.at(1), i);
            voucher.branchCode = args.size() > 3 ? args.at(3) : QStringLiteral("00000");
            voucher.formKind = args.size() > 4 ? args.at(4) : QStringLiteral("A006");
            saveNewVoucher(queryMax, querySql, voucher);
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
