/*
 * Builds the statement in two stages. An inner union all of a name branch and one branch per
 * account group is followed by an outer query that folds it to one row per account code. The name
 * branch fills ac_name01 and leaves ac_name02 empty, and a group branch does the reverse, so max()
 * takes the non-empty value from each side. Each list entry is one statement line, and caller
 * lines go in verbatim. Project 8's debit list, with one branch and no extras, gives 16 lines.
 */
#include "profiles/AccountListSql.h"

QStringList accountListSql(const AccountList& list)
{
    QStringList s;
    s << QStringLiteral("select    t.ac_code,  ac_name01 = max(t.ac_name01), ac_name02 = max(t.ac_name02)")
      << QStringLiteral("from      (")
      << QStringLiteral("select  tt = '01전체합계란', ac_code,  ac_name01 = rtrim(ac_name), ac_name02 = ''")
      << QStringLiteral("from     test_ac_code")
      << QStringLiteral("where  code_kubun = 'SSSSS'  and  ac_name not like ('%'+'회사설정계정'+'%')")
      << list.classLine
      << QStringLiteral("and   ac_name  like (:tbac_name)")
      << list.nameBranchExtraLines;
    // Each group branch joins the union and has its own :tbac_name search, so one search value
    // filters every branch.
    for (const AccountGroupBranch& b : list.branches) {
        s << QStringLiteral("union   all")
          << QStringLiteral("select  tt = '%1', ac_code,  ac_name01 = '', ac_name02 = bigo").arg(b.label)
          << QStringLiteral("from     test_ac_code")
          << QStringLiteral("where  a_kubun + b_kubun + c_kubun = '%1'   and   code_kubun = 'SSSSS'").arg(b.classCode)
          << QStringLiteral("and   ac_name not like ('%'+'회사설정계정'+'%')")
          << QStringLiteral("and   ac_name  like (:tbac_name)")
          << b.extraLines;
    }
    s << QStringLiteral(") t") << QStringLiteral("group     by t.ac_code");
    // An empty havingLine adds no line at all.
    if (!list.havingLine.isEmpty())
        s << list.havingLine;
    s << QStringLiteral("order     by  t.ac_code");
    return s;
}
