/*
 * Holds the fixed SQL texts the entry form sends against Account_Zov_AA, each returned as a list
 * of lines. The write and count statements are built once into function-local statics, most of
 * them right-padded by padded(). The two load statements depend on the form kind and are built on
 * every call. Rows are matched on right-trimmed, joined columns, so the caller's parameter must be
 * the same pieces joined without trailing blanks.
 */
#include "entry/VoucherStatements.h"

namespace vouchersql {
namespace {

// The statements are kept as fixed-width lines; the trailing blanks mean nothing.
// Each statement pads its lines once and keeps them: a save sends the insert
// for every row.
QStringList padded(const QStringList& lines, int width)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.leftJustified(width, QLatin1Char(' '));
    return out;
}

} // namespace

QStringList insertSql()
{
    // Built on the first call only, after which every call returns the same list. The 29 columns
    // and 29 parameters pair up in the same order, from Serial with tbSerial to End_Day with
    // tbEnd_Day.
    static const QStringList lines = padded(
        {
            QStringLiteral("  Insert  Into  Account_Zov_AA       ("),
            QStringLiteral("    Serial, Serial_Zov, Serial_Bun, Serial_CrDr, Month_Char,"),
            QStringLiteral("    Year_Char, Date_Day, Table_Kubun, Kubun_Bon, Kubun_Zov, Kubun_Amt, Form_Kubun,"),
            QStringLiteral("    Giel_Serial, Ac_ZovCode, Ac_ZovName, Ac_Text, Item_Code, Item_Name, Kubun_Code, Kubun_Name,"),
            QStringLiteral("    Project_Code, Project_Name, Buser_Code, Buser_Name, Sawon_Code, Sawon_Name, Cr_Amt, Dr_Amt, End_Day   )"),
            QStringLiteral("    Values    ("),
            QStringLiteral("    :tbSerial, :tbSerial_Zov, :tbSerial_Bun, :tbSerial_CrDr, :tbMonth_Char,"),
            QStringLiteral("    :tbYear_Char, :tbDate_Day, :tbTable_Kubun, :tbKubun_Bon, :tbKubun_Zov, :tbKubun_Amt, :tbForm_Kubun,"),
            QStringLiteral("    :tbGiel_Serial, :tbAc_ZovCode, :tbAc_ZovName, :tbAc_Text, :tbItem_Code, :tbItem_Name, :tbKubun_Code, :tbKubun_Name,"),
            QStringLiteral("    :tbProject_Code, :tbProject_Name, :tbBuser_Code, :tbBuser_Name, :tbSawon_Code, :tbSawon_Name, :tbCr_Amt, :tbDr_Amt, :tbEnd_Day )"),
        },
        139);
    return lines;
}

QStringList updateSql()
{
    // The row is found by its date, number, line and side, each right-trimmed and then joined. For
    // date D, number N, line "01" and side "02", tbSerial must be D + N + "0102". Only the
    // operator's columns and End_Day change.
    static const QStringList lines = padded(
        {
            QStringLiteral("  Update  Account_Zov_AA"),
            QStringLiteral("          Set  Ac_ZovCode   = :tbAc_ZovCode,   Ac_ZovName    = :tbAc_ZovName,"),
            QStringLiteral("               Ac_Text      = :tbAc_Text,"),
            QStringLiteral("               Item_Code    = :tbItem_Code,    Item_Name     = :tbItem_Name,"),
            QStringLiteral("               Kubun_Code   = :tbKubun_Code,   Kubun_Name    = :tbKubun_Name,"),
            QStringLiteral("               Project_Code = :tbProject_Code, Project_Name  = :tbProject_Name,"),
            QStringLiteral("               Buser_Code   = :tbBuser_Code,   Buser_Name    = :tbBuser_Name,"),
            QStringLiteral("               Sawon_Code   = :tbSawon_Code,   Sawon_Name    = :tbSawon_Name,"),
            QStringLiteral("               Cr_Amt       = :tbCr_Amt,       Dr_Amt        = :tbDr_Amt,"),
            QStringLiteral("               End_Day      = :tbEnd_Day"),
            QStringLiteral("  Where   rtrim(Date_Day) + rtrim(Serial_Zov) + rtrim(Serial_Bun) + rtrim(Serial_CrDr) = :tbSerial"),
        },
        104);
    return lines;
}

QStringList deleteSql()
{
    // The match has no side and no date: number N and line "03" give tbSerial = N + "03", which
    // hits the debit row and the credit row of that line together.
    static const QStringList lines = padded({QStringLiteral("   Delete"), QStringLiteral("   From    Account_Zov_AA"),
                   QStringLiteral("   Where   rtrim(Serial_Zov) + rtrim(Serial_Bun) = :tbSerial")},
                  71);
    return lines;
}

QStringList remainingRowsSql()
{
    static const QStringList lines = padded({QStringLiteral("   Select    Count(*)  As    Serial"), QStringLiteral("   From      Account_Zov_AA"),
                   QStringLiteral("   Where     rtrim(Serial_Zov) = :tbSerial")},
                  73);
    return lines;
}

QStringList writtenRowSql()
{
    // Unlike the other fixed statements, this one is not padded. End_Day is compared as it is, not
    // trimmed, so only the row written at that exact moment is counted.
    static const QStringList lines = {
        QStringLiteral("   Select  Count(*)  As  Found"),
        QStringLiteral("   From    Account_Zov_AA"),
        QStringLiteral("   Where   rtrim(Serial_Zov) = :tbSerial_Zov  And  rtrim(Serial) = :tbSerial"),
        QStringLiteral("     And   End_Day = :tbEnd_Day"),
    };
    return lines;
}

QStringList panelLoadSql(const QString& formKind)
{
    // formKind is written into the text with arg rather than bound, so the list is built anew on
    // each call. Only rows whose kubun_zov is '3' match. Ordering by serial_bun and then
    // serial_crdr puts each line's "01" row before its "02" row.
    return {
        QStringLiteral("select *"),
        QStringLiteral("From   Account_Zov_AA"),
        QStringLiteral("where  rtrim(Date_Day) + rtrim(kubun_bon)   =    :tbDayBon"),
        QStringLiteral("and  rtrim(serial_zov) =  :tbSerial_zov      and  rtrim(kubun_zov) = '3'"),
        QStringLiteral("and  Form_Kubun = '%1'").arg(formKind),
        QStringLiteral("order  by  serial_bun,  serial_crdr"),
    };
}

QStringList lineNumbersSql(const QString& formKind)
{
    // DISTINCT returns each line number once, although both sides of a line carry it. The date
    // arrives in the parameter named tbSerial_day.
    return {
        QStringLiteral("select DISTINCT serial_bun"),
        QStringLiteral("From   Account_Zov_AA"),
        QStringLiteral("where  rtrim(serial_zov)    = :tbSerial_zov   and  rtrim(kubun_zov) = '3'"),
        QStringLiteral("and  rtrim(date_day) = :tbSerial_day   and  Form_Kubun = '%1'").arg(formKind),
    };
}

} // namespace vouchersql
