/*
 * Builds the entry form's two print queries as lists of text lines, one entry per line of the
 * statement, each list ending in blank entries. Both queries read Account_Zov_AA for one voucher,
 * matching the right-trimmed date, branch and number against the tbDateDay, tbKubunBon and
 * tbSerialZov parameters. printSql also adds filler rows from Zov_Print.
 */
#include "entry/PrintStatements.h"

namespace printsql {

QStringList printCountSql()
{
    // Besides every column, five display columns each join a trimmed name, three blanks and the
    // trimmed code: a Sawon_Name of "Sales  " with the code "010" gives "Sales   010".
    QStringList s = {
        QStringLiteral("Select  *,"),
        QStringLiteral("        Sawon_NameCode = (rtrim(Sawon_Name)  + '   ' + rtrim(Sawon_Code)),"),
        QStringLiteral("        Buser_NameCode  = (rtrim(Buser_Name)  +  '   ' + rtrim(Buser_Code)),"),
        QStringLiteral("        Kubun_NameCode = (rtrim(Kubun_Name) +  '   ' + rtrim(Kubun_Code)),"),
        QStringLiteral("        Project_NameCode = (rtrim(Project_Name) +  '   ' + rtrim(Project_Code)),"),
        QStringLiteral("        Item_NameCode = (rtrim(Item_Name) +  '   ' + rtrim(Item_Code))"),
        QString(),
        QStringLiteral("From    Account_Zov_AA"),
        QStringLiteral("Where   rtrim(Date_Day)     =  :tbDateDay     and"),
        QStringLiteral("        rtrim(Kubun_Bon)    =  :tbKubunBon    and"),
        QStringLiteral("        rtrim(Serial_Zov)   =  :tbSerialZov  "),
        QStringLiteral("Order   By  Serial_Zov, Serial_Bun, Serial_CrDR"),
    };
    // The list above holds 12 entries, and the loop's bounds count on as entries 13 to 19, so it
    // adds seven blanks and the list ends with 19 entries.
    for (int i = 13; i <= 19; ++i)
        s << QStringLiteral(" ");
    return s;
}

QStringList printSql()
{
    // Inside the derived table T, each voucher row gets a Tot of one blank. Union joins these to
    // the rows of Zov_Print whose Tot is at most tbCount, with every other column empty or zero.
    // Union also drops rows that are equal in every column. The outer query sorts everything by
    // Tot first.
    QStringList s = {
        QStringLiteral("Select   *"),
        QString(15, QLatin1Char(' ')),
        QStringLiteral("From     ("),
        QStringLiteral("\tSelect  Tot = ' ',  Serial_Bun , Kubun_Bon , Ac_ZovCode, Ac_ZovName,"),
        QStringLiteral("                Serial_Zov , Serial_CrDr, Cr_Amt,  Dr_Amt,  Ac_Text,"),
        QStringLiteral("                Sawon_NameCode = (rtrim(Sawon_Name)  + '   ' + rtrim(Sawon_Code)),"),
        QStringLiteral("\t\tBuser_NameCode  = (rtrim(Buser_Name)  +  '   ' + rtrim(Buser_Code)),"),
        QStringLiteral("\t\tKubun_NameCode = (rtrim(Kubun_Name) +  '   ' + rtrim(Kubun_Code)),"),
        QStringLiteral("\t\tProject_NameCode = (rtrim(Project_Name) +  '   ' + rtrim(Project_Code)),"),
        QStringLiteral("\t\tItem_NameCode = (rtrim(Item_Name) +  '   ' + rtrim(Item_Code))"),
        QString(),
        QStringLiteral("\tFrom    Account_Zov_AA"),
        QStringLiteral("        Where   rtrim(Date_Day)     =  :tbDateDay     and"),
        QStringLiteral("                rtrim(Kubun_Bon)    =  :tbKubunBon    and"),
        QStringLiteral("                rtrim(Serial_Zov)   =  :tbSerialZov   "),
        QString(),
        QStringLiteral("\tUnion"),
        QString(),
        QStringLiteral("\tSelect  Tot, Serial_Bun = '', Kubun_Bon = '', Serial_Zov = '', Ac_ZovCode = '', Ac_ZovName = '',"),
        QStringLiteral("                Serial_CrDr = '', Cr_Amt = 0, Dr_Amt = 0, Ac_Text = '',"),
        QStringLiteral("\t\tSawon_NameCode = '', Buser_NameCode = '',"),
        QStringLiteral("\t\tKubun_NameCode = '', Project_NameCode = '',"),
        QStringLiteral("\t\tItem_NameCode = ''"),
        QStringLiteral("\tFrom    Zov_Print"),
        QStringLiteral("\tWhere   Tot <=  :tbCount"),
        QStringLiteral("           )  T"),
        QString(),
        QStringLiteral("Order    By Tot, Serial_Zov, Serial_Bun, Serial_CrDr"),
        QString(),
        QString(),
    };
    // The literal list ends at entry 30, so the loop adds ten blanks as entries 31 to 40.
    for (int i = 31; i <= 40; ++i)
        s << QStringLiteral(" ");
    return s;
}

} // namespace printsql
