/*
 * Builds the fixed statements of the lookup dialogs as lists of SQL lines. Each selects a code
 * table's code, name and extra columns and filters the name with LIKE against the :tbName
 * parameter, which the dialogs bind to their search text wrapped in percent signs. clientBankSql
 * merges the client and bank tables into one derived table T and adds a kind filter on its
 * Tot_Kubun label.
 */
#include "lookup/LookupStatements.h"

namespace lookup {

QStringList employeeSql()
{
    // Sawon_Jumin is produced by joining the two stored parts with '-'; the list begins with one
    // empty line.
    return {QString(),
            QStringLiteral("Select  \tSawon_Code, Sawon_Name,"),
            QStringLiteral("\tSawon_Kubun,"),
            QStringLiteral("\tSawon_Jumin = (Sawon_Jumin01 + '-' + Sawon_Jumin02),"),
            QStringLiteral("            Sawon_Text"),
            QStringLiteral("From    \tSawon_Table"),
            QStringLiteral("Where    Sawon_Name Like ( :tbName )"),
            QStringLiteral("Order     By Sawon_Code")};
}

QStringList departmentSql()
{
    return {QStringLiteral("Select  Buser_Code, Buser_Name, Buser_Text"), QStringLiteral("From    Buser_Table"),
            QStringLiteral("Where  rtrim(Buser_Name) like ( :tbName )"), QStringLiteral("Order   By  Buser_Code")};
}

QStringList projectSql()
{
    return {QStringLiteral("Select  Project_Code, Project_Name, Project_Text"), QStringLiteral("From    Project_Table"),
            QStringLiteral("Where  rtrim(Project_Name) like ( :tbName )             "),
            QStringLiteral("Order   By  Project_Code")};
}

QStringList itemSql()
{
    return {QStringLiteral("Select  Item_Code,  Item_Name, Item_Text"), QStringLiteral("From    Item_Table"),
            QStringLiteral("Where  rtrim(Item_Name) like ( :tbName )"), QStringLiteral("Order  By Item_Code")};
}

QStringList clientBankSql(int kindIndex)
{
    // Each branch labels its rows with a fixed Tot_Kubun text and maps its own columns onto the
    // Tot_ names; both Where lines share :tbName.
    QStringList s = {
        QStringLiteral("Select    Tot_Code,  Tot_Name, Tot_No, Tot_Kubun"),
        QStringLiteral("From   ("),
        QStringLiteral("Select  Tot_code = Sale_Code,   Tot_Name = Sale_Name,"),
        QStringLiteral("Tot_No = Sale_Serial01 + '-' + Sale_Serial02 + '-' + Sale_Serial03,"),
        QStringLiteral("Tot_Kubun = '거래처'"),
        QStringLiteral("From    Sale_Table"),
        QStringLiteral("Where   rtrim(Sale_Name) like ( :tbName )"),
        QStringLiteral("Union   All"),
        QStringLiteral("Select  Tot_code = Bank_Code,   Tot_Name = Bank_Name,"),
        QStringLiteral("Tot_No = Bank_Serial,"),
        QStringLiteral("Tot_Kubun = '은행명'"),
        QStringLiteral("From    Bank_Table"),
        QStringLiteral("Where   rtrim(Bank_Name) like ( :tbName )"),
        QStringLiteral(")  T"),
    };
    // The filter wraps the kind text in '%'. Case 0 puts no kind text between them and matches
    // every non-null label; cases 1 and 2 match only rows labelled as their combo entry. -1 or any
    // other index appends nothing.
    switch (kindIndex) {
    case 0: s << QStringLiteral("Where   Tot_Kubun like ('%' + '' + '%' )"); break;
    case 1: s << QStringLiteral("Where   Tot_Kubun like ('%' +  '거래처' + '%'  )"); break;
    case 2: s << QStringLiteral("Where   Tot_Kubun like ('%' +  '은행명' + '%'  )"); break;
    default: break;
    }
    s << QStringLiteral("Order  by  Tot_Code");
    return s;
}

} // namespace lookup
