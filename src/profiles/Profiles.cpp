// The three deliverable profiles.

#include "profiles/AccountListSql.h"
#include "profiles/Profile.h"

namespace {

// Derives the six names from the program number alone; for 8 they are "Zov_Project8",
// "TfmZov_Project8", "fmZov_Project8", "Zov_Unit8", "Zov_Unit8_" and "QrZov_Unit8". The statements
// and print layout are left for the caller to fill.
Profile baseProfile(int n, const QString& formKind, const QString& caption)
{
    Profile p;
    const QString num = QString::number(n);
    p.programName = QStringLiteral("Zov_Project") + num;
    p.formClass = QStringLiteral("TfmZov_Project") + num;
    p.formInstance = QStringLiteral("fmZov_Project") + num;
    p.entryUnit = QStringLiteral("Zov_Unit") + num;
    p.dialogUnitPrefix = QStringLiteral("Zov_Unit") + num + QLatin1Char('_');
    p.printUnit = QStringLiteral("QrZov_Unit") + num;
    p.formKind = formKind;
    p.caption = caption;
    return p;
}

} // namespace

const Profile& profileZov_Project7()
{
    // The profile is built once, on the first call, as a function-local static, and the returned
    // reference stays valid for the rest of the program.
    static const Profile p = [] {
        Profile p = baseProfile(7, QStringLiteral("A005"), QStringLiteral("제조원가 투입 및 매출원가 대체 등록 폼입니다."));
        AccountList debit;
        // The name branch admits eight classes, but only six of them get a group branch below;
        // 40303 and 40305 can appear only through the name search.
        debit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ('10102','40301','40302','40303','40304','40305','40401','40402')");
        // These lines follow the like line with "and", so the name branch returns only these nine
        // codes.
        debit.nameBranchExtraLines = {
            QStringLiteral("and   ac_code  in  ('10102005000','10102008000',"),
            QStringLiteral("'10102017000','10102024000',"),
            QStringLiteral("'40301001000','40302004000','40304001000',"),
            QStringLiteral("'40401001000','40402001000')"),
        };
        debit.branches = {
            {QStringLiteral("03재고자산"), QStringLiteral("10102"),
             {QStringLiteral("and   ac_code  in  ('10102005000','10102008000',"), QStringLiteral("'10102017000','10102024000')")}},
            {QStringLiteral("17매출원가"), QStringLiteral("40301"), {}},
            {QStringLiteral("18제조"), QStringLiteral("40302"), {}},
            {QStringLiteral("20제품매출원가"), QStringLiteral("40304"), {}},
            {QStringLiteral("22제조원가"), QStringLiteral("40401"), {}},
            {QStringLiteral("23부재료비"), QStringLiteral("40402"), {}},
        };
        p.debitAccountSql = accountListSql(debit);

        AccountList credit;
        credit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ('40302','40401','40402','40403','40404')");
        // With "or" and SQL's precedence of "and" over "or", the name branch's where becomes (the
        // whole condition above) or this code list. The five inventory codes are then returned
        // whatever their class, search text or code_kubun.
        credit.nameBranchExtraLines = {
            QStringLiteral("or    ac_code  in  ('10102001000','10102005000','10102008000',"),
            QStringLiteral("'10102017000','10102024000')"),
        };
        credit.branches = {
            {QStringLiteral("03재고자산"), QStringLiteral("10102"),
             {QStringLiteral("and   ac_code  in  ('10102001000','10102005000','10102008000',"), QStringLiteral("'10102017000','10102024000')")}},
            {QStringLiteral("18제조"), QStringLiteral("40302"), {}},
            {QStringLiteral("22제조원가"), QStringLiteral("40401"), {}},
            {QStringLiteral("23부재료비"), QStringLiteral("40402"), {}},
            {QStringLiteral("24노무비"), QStringLiteral("40403"), {}},
            {QStringLiteral("25제조경비"), QStringLiteral("40404"), {}},
        };
        // Keeps only codes for which some group branch gave a non-empty bigo, so an account found
        // only by the name branch is dropped.
        credit.havingLine = QStringLiteral("having    max(t.ac_name02)  <>  ''");
        p.creditAccountSql = accountListSql(credit);
        // The values follow PrintLayout's field order: the three shape pairs, then the two detail
        // lines, then the debit field at left 733 and width 154.
        p.print = {0, 46, 0, 46, -1, 47, -1, 48, -1, 48, 733, 154};
        return p;
    }();
    return p;
}

const Profile& profileZov_Project8()
{
    static const Profile p = [] {
        Profile p = baseProfile(8, QStringLiteral("A006"), QStringLiteral("비용 계정에서 손익으로 대체 등록 폼입니다."));
        AccountList debit;
        debit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ('40101')");
        // With no extra lines, the name branch and this branch cover the same single class.
        debit.branches = {{QStringLiteral("15손익"), QStringLiteral("40101"), {}}};
        p.debitAccountSql = accountListSql(debit);

        AccountList credit;
        credit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ('40301','40304','40701','41001','41301','41501')");
        credit.branches = {
            {QStringLiteral("17매출원가"), QStringLiteral("40301"), {}},
            {QStringLiteral("20제품매출원가"), QStringLiteral("40304"), {}},
            {QStringLiteral("29일반관리비"), QStringLiteral("40701"), {}},
            {QStringLiteral("31영업외비용"), QStringLiteral("41001"), {}},
            {QStringLiteral("33특별손실"), QStringLiteral("41301"), {}},
            {QStringLiteral("34법인세등"), QStringLiteral("41501"), {}},
        };
        p.creditAccountSql = accountListSql(credit);
        p.print = {1, 45, 0, 46, -1, 47, -1, 47, -1, 47, 733, 153};
        return p;
    }();
    return p;
}

const Profile& profileZov_Project9()
{
    static const Profile p = [] {
        Profile p = baseProfile(9, QStringLiteral("A007"), QStringLiteral("수익 계정에서 손익으로 대체 등록 폼입니다."));
        // Eight sales accounts that this program never offers.
        const QStringList excludedSales = {
            QStringLiteral("and   ac_code  not  in  ('40201002000','40201003000','40201008000','40201009000',"),
            QStringLiteral("'40201013000','40201014000','40201019000','40201034000')"),
        };
        AccountList debit;
        debit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ('40201','40901','41201')");
        debit.nameBranchExtraLines = excludedSales;
        debit.branches = {
            {QStringLiteral("16매출액"), QStringLiteral("40201"), excludedSales},
            {QStringLiteral("30영업외수익"), QStringLiteral("40901"), {}},
            {QStringLiteral("32특별이익"), QStringLiteral("41201"), {}},
        };
        p.debitAccountSql = accountListSql(debit);

        AccountList credit;
        credit.classLine = QStringLiteral("and a_kubun + b_kubun + c_kubun  in ( '40101')");
        credit.branches = {{QStringLiteral("15손익"), QStringLiteral("40101"), {}}};
        p.creditAccountSql = accountListSql(credit);
        // Differs from the other two profiles only by the pixel values that PrintLayout describes.
        p.print = {1, 45, 0, 47, 0, 46, -1, 47, -1, 47, 732, 154};
        return p;
    }();
    return p;
}
