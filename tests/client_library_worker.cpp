// A program of its own for the client library tests (a driver plugin is
// loaded once per process): saves one voucher through the program's own save
// routine and reads it back through the voucher list's panel load.
//
//   client_library_worker DATE [--plugins DIR] [--private LIB | --global LIB]
//
// --plugins: Qt's plugins come from DIR only. --private / --global: another
// component's copy of LIB is in the process before the driver is loaded,
// loaded privately or into the global scope. The alias comes from
// ZOV_ACCOUNT_CONFIG. Prints the number of rows read back and the way the
// statements ran ("client library" or "Qt"), exit code 0; on an error the
// error goes to stderr and the exit code is 1.

#include "db/Database.h"
#include "db/Query.h"
#include "db/StatementCache.h"
#include "entry/VoucherStatements.h"
#include "entry/VoucherStore.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <cstdio>
#include <dlfcn.h>

namespace {

VoucherRowValues row(const QString& code, double cr, double dr)
{
    VoucherRowValues r;
    r.Ac_ZovCode = code;
    r.Ac_ZovName = QStringLiteral("계정 %1").arg(code);
    r.Ac_Text = QStringLiteral("라이브러리 확인  ");
    r.Cr_Amt = cr;
    r.Dr_Amt = dr;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt loads anything: the other component came first.
    for (int i = 1; i + 1 < argc; ++i) {
        const bool isPrivate = qstrcmp(argv[i], "--private") == 0;
        if ((isPrivate || qstrcmp(argv[i], "--global") == 0) &&
            !dlopen(argv[i + 1], RTLD_NOW | (isPrivate ? RTLD_LOCAL : RTLD_GLOBAL))) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int plugins = args.indexOf(QLatin1String("--plugins"));
    if (plugins > 0)
        QCoreApplication::setLibraryPaths({args.value(plugins + 1)});
    try {
        NewVoucher voucher;
        voucher.dateText = args.value(1);
        voucher.branchCode = QStringLiteral("00000");
        voucher.formKind = QStringLiteral("A006");
        voucher.lines = {{QStringLiteral("01"), row(QStringLiteral("1010100"), 1500, 0), row(QStringLiteral("2010100"), 0, 1500)}};
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        const QString number = saveNewVoucher(queryMax, querySql, voucher);

        db::Query panel(QStringLiteral("Query_Panel"));
        panel.setSql(vouchersql::panelLoadSql(voucher.formKind));
        panel.setText(QStringLiteral("tbDayBon"), voucher.dateText + voucher.branchCode);
        panel.setText(QStringLiteral("tbSerial_zov"), number);
        panel.open();
        for (panel.first(); !panel.eof(); panel.next()) {
            if (panel.fieldAsString(QStringLiteral("Ac_Text")) != QStringLiteral("라이브러리 확인"))
                throw DbError(QStringLiteral("read back: '%1'").arg(panel.fieldAsString(QStringLiteral("Ac_Text"))));
        }
        const bool direct = db::prepared::throughClientLibrary(db::Database::connection());
        std::printf("%d rows through %s\n", panel.recordCount(), direct ? "client library" : "Qt");
    } catch (const ZovError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        db::Database::reset();
        return 1;
    }
    // The session ends before the statics that hold its statements.
    db::Database::reset();
    return 0;
}
