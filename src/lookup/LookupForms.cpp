// The seven lookup dialogs on the shared frame: layout, statement, grid
// columns, the columns handed back and the fields they fill.

#include "lookup/LookupDialog.h"

#include "db/Query.h"
#include "platform/DbGrid.h"
#include "platform/Events.h"
#include "platform/Guard.h"
#include "lookup/LookupStatements.h"
#include "profiles/AccountListSql.h"
#include "profiles/Profile.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// One grid column to build: the result field, its title and its width in characters, which
// gridColumns turns into pixels through the grid's charsToPixels.
struct ColumnDef {
    QString field;
    QString title;
    int chars;
};

// Grid columns `chars` characters wide, after an unbound column of no width
// where the list has one.
QVector<GridColumn> gridColumns(const DbGrid* grid, const QVector<ColumnDef>& defs, bool leadingColumn,
                                Qt::Alignment titleAlignment)
{
    // The leading column binds no field, has width 0 and takes only the title alignment. For
    // example, Form3 passes five defs with leadingColumn true and gets six columns, the first
    // invisible by its width.
    QVector<GridColumn> columns;
    if (leadingColumn) {
        GridColumn c;
        c.width = 0;
        c.titleAlignment = titleAlignment;
        columns << c;
    }
    for (const ColumnDef& d : defs) {
        GridColumn c;
        c.field = d.field;
        c.title = d.title;
        c.width = grid->charsToPixels(d.chars);
        c.titleAlignment = titleAlignment;
        columns << c;
    }
    return columns;
}

// Forms 2, 3, 5 and 6 centre their titles; the account dialogs and Form4 left-align them.
const Qt::Alignment kCentred = Qt::AlignCenter;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Shared by Form1 and Form7, in LookupLayout order: caption, label2, label3, a 698×673 client
// area, label3Left 385, searchLeft 385, searchBtnLeft 607, panel7Left 190, codeWidth 168 and
// nameWidth 218. kindFilter keeps false, so there is no cbCheck.
LookupLayout accountLayout()
{
    return {QStringLiteral("회계 계정과목을 검색하는 창입니다."),
            QStringLiteral("선택한 계정과목"),
            QStringLiteral("검색할 계정과목명 등록"),
            QSize(698, 673), 385, 385, 607, 190, 168, 218};
}

// Employees, departments, projects and items share one placement.
LookupLayout codeLayout(const QString& caption, const QString& label2, const QString& label3, QSize clientSize)
{
    // Only the captions and the client size vary between Form3 and Form6; the six positions and
    // widths are fixed here, and kindFilter keeps its default false.
    return {caption, label2, label3, clientSize, 459, 459, 681, 264, 163, 213};
}

// The prefix names the result columns, so "Buser" gives Buser_Code and Buser_Name. The pattern
// goes to tbName, and the chosen pair is written to the same field of the debit row and then of
// the credit row.
LookupBinding attributeBinding(const QString& prefix, LookupField field)
{
    return {prefix + QStringLiteral("_Code"), prefix + QStringLiteral("_Name"), QStringLiteral("tbName"),
            {{Row::Debit, field}, {Row::Credit, field}}};
}

// The account query over every account class: a name branch without class
// line and one account group branch per class.
QStringList allClassesAccountSql()
{
    // Sixteen branches, each built from a name and a code with its third member left empty;
    // accountListSql turns them into statement lines.
    AccountList all;
    all.branches = {
        {QStringLiteral("03재고자산"), QStringLiteral("10102"), {}},
        {QStringLiteral("15손익"), QStringLiteral("40101"), {}},
        {QStringLiteral("16매출액"), QStringLiteral("40201"), {}},
        {QStringLiteral("17매출원가"), QStringLiteral("40301"), {}},
        {QStringLiteral("18제조"), QStringLiteral("40302"), {}},
        {QStringLiteral("20제품매출원가"), QStringLiteral("40304"), {}},
        {QStringLiteral("22제조원가"), QStringLiteral("40401"), {}},
        {QStringLiteral("23부재료비"), QStringLiteral("40402"), {}},
        {QStringLiteral("24노무비"), QStringLiteral("40403"), {}},
        {QStringLiteral("25제조경비"), QStringLiteral("40404"), {}},
        {QStringLiteral("29일반관리비"), QStringLiteral("40701"), {}},
        {QStringLiteral("30영업외수익"), QStringLiteral("40901"), {}},
        {QStringLiteral("31영업외비용"), QStringLiteral("41001"), {}},
        {QStringLiteral("32특별이익"), QStringLiteral("41201"), {}},
        {QStringLiteral("33특별손실"), QStringLiteral("41301"), {}},
        {QStringLiteral("34법인세등"), QStringLiteral("41501"), {}},
    };
    QStringList sql = accountListSql(all);
    // removeAll with a null QString drops every empty line of the generated statement, since
    // QString compares null and empty strings as equal.
    sql.removeAll(QString());
    return sql;
}

} // namespace

// ---- Form1 and Form7: accounts --------------------------------------------------

AccountDialog::AccountDialog(int number, LookupTarget* target, const QStringList& accountSql, Row targetRow)
    : LookupDialog(number, target, accountLayout(),
                   {QStringLiteral("ac_code"), QStringLiteral("ac_name01"), QStringLiteral("tbac_name"),
                    {{targetRow, LookupField::Ac_ZovName}}})
{
    // Query1 runs the profile's list for this dialog's row (debit for Form1, credit for Form7);
    // Query2 only receives the all-classes statement here.
    Query1->setSql(accountSql);
    Query2 = new db::Query(QStringLiteral("Query2"), this);
    Query2->setSql(allClassesAccountSql());
    DBGrid1->setColumns(gridColumns(DBGrid1,
                                    {{QStringLiteral("ac_code"), QStringLiteral("계정과목 코드"), 12},
                                     {QStringLiteral("ac_name01"), QStringLiteral("회계 계정과목 이름"), 30},
                                     {QStringLiteral("ac_name02"), QStringLiteral("회계 계정과목 이름에 대한 분류 계정"), 50}},
                                    true, kLeft));
}

// Leaving edSearch for any control other than CloseBtn reruns search(), which binds the current
// text to tbac_name.
void AccountDialog::edSearchExit()
{
    // Heading for the close button: the dialog is being put away, no search.
    if (events::activeControlName(this) == QLatin1String("CloseBtn"))
        return;
    search();
}

// Dialog 1 fills the Ac_ZovName field of the debit row from the profile's debit account statement;
// TForm7 below mirrors it for the credit row.
TForm1::TForm1(LookupTarget* target, const Profile& profile) : AccountDialog(1, target, profile.debitAccountSql, Row::Debit) {}

TForm7::TForm7(LookupTarget* target, const Profile& profile) : AccountDialog(7, target, profile.creditAccountSql, Row::Credit) {}

// ---- Form2: clients and banks ------------------------------------------------------

TForm2::TForm2(LookupTarget* target)
    : LookupDialog(2, target,
                   {QStringLiteral("거래처및은행명의 코드를 검색하는 차입니다."), QStringLiteral("선택한 거래처및은행명"),
                    QStringLiteral("검색할 거래처 및 은행명등을 등록"), QSize(844, 616), 440, 518, 740, 323, 158, 298, true},
                   {QStringLiteral("Tot_Code"), QStringLiteral("Tot_Name"), QStringLiteral("tbName"),
                    {{Row::Debit, LookupField::Kubun_Name}, {Row::Credit, LookupField::Kubun_Name}}})
{
    // Until pQuery builds the real one: both tables, no search, no kind filter.
    QStringList unfiltered = lookup::clientBankSql(-1);
    // clientBankSql(-1) appends no kind filter. Dropping every line that holds :tbName removes the
    // two per-table Where lines, leaving a Union of both tables that needs no parameter.
    unfiltered.erase(std::remove_if(unfiltered.begin(), unfiltered.end(),
                                    [](const QString& line) { return line.contains(QLatin1String(":tbName")); }),
                     unfiltered.end());
    Query1->setSql(unfiltered);

    // NoInsert keeps typed text from becoming a new entry, and a null completer keeps typing from
    // being completed to an entry. The three items stay fixed, and kindIndex sees the exact typed
    // text.
    cbCheck->setInsertPolicy(QComboBox::NoInsert);
    cbCheck->setCompleter(nullptr);
    {
        // Blocks the combo's signals while the items and the design text are put in, so these
        // programmatic changes notify no one.
        const QSignalBlocker block(cbCheck);
        cbCheck->addItems({QStringLiteral("전   체"), QStringLiteral("거래처"), QStringLiteral("은행명")});
        // The design text names an entry without selecting it.
        cbCheck->setCurrentIndex(-1);
        // With index -1, kindIndex finds no current entry and looks the text up: "거래처" is item 1,
        // so a pQuery run before any index is set filters to clients.
        cbCheck->setEditText(QStringLiteral("거래처"));
    }

    DBGrid1->setColumns(gridColumns(DBGrid1,
                                    {{QStringLiteral("Tot_Code"), QStringLiteral("코              드"), 12},
                                     {QStringLiteral("Tot_Name"), QStringLiteral("거 래 처  명  및  은  행  계 좌 번 호 명"), 47},
                                     {QStringLiteral("Tot_No"), QStringLiteral("사 업 자 등 록 번호   및   은 행  계 좌 번 호"), 47},
                                     {QStringLiteral("Tot_Kubun"), QStringLiteral("구  분"), 6}},
                                    true, kCentred));

    // Only the operator's changes: a pick from the list and every edit of the
    // text. Selecting an entry from the program runs nothing.
    connect(cbCheck, &QComboBox::activated, this, guard::wrap(this, [this](int) { cbCheckChange(); }));
    // textEdited fires only for the operator's edits, so each keystroke in the combo's text
    // rebuilds and reopens Query1.
    connect(cbCheck->lineEdit(), &QLineEdit::textEdited, this,
            guard::wrap(this, [this](const QString&) { cbCheckChange(); }));
    // Keys typed in the combo and in edSearch both go through cbCheckKeyPress to edSearchKeyPress,
    // so both share edSearch's key handling.
    events::onKeyPress(cbCheck, [this](QWidget* s, int& k) { cbCheckKeyPress(s, k); });
    events::onKeyPress(edSearch, [this](QWidget* s, int& k) { cbCheckKeyPress(s, k); });
}

int TForm2::kindIndex() const
{
    // A typed text leaves the last chosen entry selected in the combo; what
    // counts is the entry the text names now.
    const int i = cbCheck->currentIndex();
    // Suppose entry 2 is chosen and then "거래처" is typed: currentIndex is still 2, but item 2's
    // text differs, so findText returns 1. Text that matches no item exactly gives -1, which
    // clientBankSql treats as no filter.
    if (i >= 0 && cbCheck->itemText(i) == cbCheck->currentText())
        return i;
    return cbCheck->findText(cbCheck->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TForm2::pQuery()
{
    // Closes before the statement is replaced. The pattern is bound after setSql so it reaches the
    // new statement's tbName, which both per-table Where lines use.
    Query1->close();
    Query1->clearSql();
    Query1->setSql(lookup::clientBankSql(kindIndex()));
    Query1->setText(QStringLiteral("tbName"), searchPattern());
    Query1->open();
}

// Every operator change of the kind reruns the whole rebuild with the current search text.
void TForm2::cbCheckChange() { pQuery(); }

void TForm2::cbCheckKeyPress(QWidget* sender, int& key) { edSearchKeyPress(sender, key); }

// ---- Form3 .. Form6: employees, departments, projects, items -------------------------

TForm3::TForm3(LookupTarget* target)
    : LookupDialog(3, target,
                   codeLayout(QStringLiteral("사원이름을 검색하는 창입니다."), QStringLiteral("선택한 사원이름"),
                              QStringLiteral("검색할 사원이름 등록"), QSize(788, 680)),
                   attributeBinding(QStringLiteral("Sawon"), LookupField::Sawon_Name))
{
    // The grid's Sawon_Jumin column is a value the statement joins from two stored parts, not a
    // column of the table.
    Query1->setSql(lookup::employeeSql());
    DBGrid1->setColumns(gridColumns(
        DBGrid1,
        {{QStringLiteral("Sawon_Code"), QStringLiteral("사 원 코 드"), 12},
         {QStringLiteral("Sawon_Name"), QStringLiteral("사   원      이   름"), 20},
         {QStringLiteral("Sawon_Kubun"), QStringLiteral("성  별"), 6},
         {QStringLiteral("Sawon_Jumin"), QStringLiteral("주 민  등 록 번 호"), 15},
         {QStringLiteral("Sawon_Text"), QStringLiteral("적          요          기          재          사          항"), 50}},
        true, kCentred));
}

TForm4::TForm4(LookupTarget* target)
    : LookupDialog(4, target,
                   codeLayout(QStringLiteral("부서이름을 검색하는 창입니다."), QStringLiteral("선택한 부서이름"),
                              QStringLiteral("검색할 부서이름 등록"), QSize(775, 646)),
                   attributeBinding(QStringLiteral("Buser"), LookupField::Buser_Name))
{
    Query1->setSql(lookup::departmentSql());
    // Shown as a result without a column list: no leading column, titles
    // left-aligned; titles and widths are the fields' own.
    DBGrid1->setColumns(gridColumns(
        DBGrid1,
        {{QStringLiteral("Buser_Code"), QStringLiteral("부  서  코  드"), 12},
         {QStringLiteral("Buser_Name"), QStringLiteral("부           서             이           름"), 35},
         {QStringLiteral("Buser_Text"),
          QStringLiteral("적               요               기               재               사               항"), 56}},
        false, kLeft));
}

TForm5::TForm5(LookupTarget* target)
    : LookupDialog(5, target,
                   codeLayout(QStringLiteral("프로젝트이름을 검색하는 창입니다."), QStringLiteral("선택한 프로젝트이름"),
                              QStringLiteral("검색할 프로젝트이름 등록"), QSize(775, 689)),
                   attributeBinding(QStringLiteral("Project"), LookupField::Project_Name))
{
    // Same shape as Form4 and Form6: code, name and a text column, searched through tbName.
    Query1->setSql(lookup::projectSql());
    DBGrid1->setColumns(gridColumns(
        DBGrid1,
        {{QStringLiteral("Project_Code"), QStringLiteral("프로젝트 코드"), 12},
         {QStringLiteral("Project_Name"), QStringLiteral("프   로   젝   트          이   름"), 31},
         {QStringLiteral("Project_Text"),
          QStringLiteral("적             요             기             재             사             항"), 60}},
        true, kCentred));
}

TForm6::TForm6(LookupTarget* target)
    : LookupDialog(6, target,
                   codeLayout(QStringLiteral("아이템 명을 검색하는 창입니다."), QStringLiteral("선택한 아이템 명"),
                              QStringLiteral("검색할 아이템 명 등록"), QSize(775, 710)),
                   attributeBinding(QStringLiteral("Item"), LookupField::Item_Name))
{
    Query1->setSql(lookup::itemSql());
    DBGrid1->setColumns(gridColumns(
        DBGrid1,
        {{QStringLiteral("Item_Code"), QStringLiteral("아이템  코드"), 12},
         {QStringLiteral("Item_Name"), QStringLiteral("아          이          템             명"), 35},
         {QStringLiteral("Item_Text"),
          QStringLiteral("적               요               기               재               사               항"), 56}},
        true, kCentred));
}

// ---- creation ---------------------------------------------------------------------

LookupDialogs createLookupDialogs(LookupTarget* target, const Profile& profile)
{
    // form[0] stays null from the value-initialized array, so the valid numbers are 1..7. Each
    // dialog goes to its own slot, so the creation order leaves the indices unchanged.
    LookupDialogs d;
    d.form[1] = new TForm1(target, profile);
    d.form[7] = new TForm7(target, profile);
    d.form[2] = new TForm2(target);
    d.form[3] = new TForm3(target);
    d.form[4] = new TForm4(target);
    d.form[5] = new TForm5(target);
    d.form[6] = new TForm6(target);
    return d;
}
