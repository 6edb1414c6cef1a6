/*
 * A voucher entry form with a header (date, branch combo, voucher number), a button bar and four
 * line panels of debit and credit rows, above a grid that lists the vouchers of the chosen date
 * and branch from Query1. The mode ("1" idle, "2" stored pair chosen, "3" new voucher) is kept as
 * the hint of Panel7, and pEnabledBtn maps it to the six buttons. Leaving the date or the branch
 * runs the list query again and resets the panels. Leaving a lookup field fills a dialog's search
 * and shows the dialog. FormCreate fills the branch list first, because the list query's branch
 * code comes from that list.
 */
#include "entry/EntryForm.h"

#include "db/Query.h"
#include "entry/VoucherNumber.h"
#include "text/sh_unit.h"
#include "platform/ButtonBar.h"
#include "platform/Centring.h"
#include "platform/Conv.h"
#include "platform/DbGrid.h"
#include "platform/DropDown.h"
#include "platform/Errors.h"
#include "platform/Events.h"
#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "platform/Hint.h"
#include "platform/HourGlass.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QSignalBlocker>

namespace {

const QColor kGreen(0, 128, 0);
const QColor kAqua(0, 255, 255);

// Bold, green, 12-point caption at a fixed spot, sized to its text; the parent owns it.
QLabel* headerLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setFont(formsFont(12, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kGreen);
    l->setPalette(p);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

EntryForm::EntryForm(const Profile& profile, QWidget* parent) : QWidget(parent), m_profile(profile)
{
    // The instance name from the profile becomes the object name, so one form class can serve
    // several profiles.
    setObjectName(profile.formInstance);
    setWindowTitle(profile.caption);
    // Fixed border, system menu and minimise button; no maximising, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // 718 is the height the body panel's placement below is computed from: 718 - 676 = 42 pixels
    // are left for the header.
    setFixedSize(995, 718);
    setFont(formsFont(12));

    // Each query is parented to the form, so they are destroyed with it.
    auto makeQuery = [this](const char* name) { return new db::Query(QString::fromLatin1(name), this); };
    Query1 = makeQuery("Query1");
    Query2 = makeQuery("Query2");
    Query_Max = makeQuery("Query_Max");
    Query_Sql = makeQuery("Query_Sql");
    Panel_DisplayQuery = makeQuery("Panel_DisplayQuery");
    Delete_Query = makeQuery("Delete_Query");
    Print_Count_Query = makeQuery("Print_Count_Query");
    Print_Query = makeQuery("Print_Query");

    // The widgets must exist before the tab order and the event connections refer to them, hence
    // this order.
    buildHeader();
    buildButtonBar();
    buildBody();
    setTabOrder();
    bindEvents();
}

// Handlers registered through guard for this form are ended before its widgets go.
EntryForm::~EntryForm() { guard::endHandlers(this); }

void EntryForm::buildHeader()
{
    headerLabel(this, QStringLiteral("기준일자"), 8, 3);
    // Made empty, then given its text: a line edit lays out the text it is
    // made with in the application's font before it takes the form's.
    edDate = new QLineEdit(this);
    edDate->setText(QStringLiteral("2001-05-30"));
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setMaxLength(10);
    edDate->setGeometry(8, 18, 90, 21);

    headerLabel(this, QStringLiteral("본지점구분"), 104, 3);
    cbKubun = new QComboBox(this);
    cbKubun->setObjectName(QStringLiteral("cbKubun"));
    // Editable, but typing never adds an entry and offers no completion; branchIndex maps the
    // typed text back to an entry.
    cbKubun->setEditable(true);
    cbKubun->setInsertPolicy(QComboBox::NoInsert);
    cbKubun->setCompleter(nullptr);
    cbKubun->setGeometry(104, 18, 210, 21);

    headerLabel(this, QStringLiteral("전표번호"), 320, 3);
    edSerial = new QLineEdit(this);
    edSerial->setObjectName(QStringLiteral("edSerial"));
    edSerial->setEnabled(false);
    edSerial->setGeometry(320, 18, 160, 21);
    QPalette p = edSerial->palette();
    p.setColor(QPalette::Base, kAqua);
    // The aqua base is set for the Disabled group too, so the disabled field keeps its colour.
    p.setColor(QPalette::Disabled, QPalette::Base, kAqua);
    edSerial->setPalette(p);
}

void EntryForm::buildButtonBar()
{
    const ButtonBar bar = ::buildButtonBar(this, QRect(493, 3, 498, 37), 6);
    Panel7 = bar.Panel7;
    InsertBtn = bar.InsertBtn;
    CancelBtn = bar.CancelBtn;
    SaveBtn = bar.SaveBtn;
    DeleteBtn = bar.DeleteBtn;
    PrintBtn = bar.PrintBtn;
    CloseBtn = bar.CloseBtn;
    Panel7->setFont(formsFont(12, true));
    QPalette p = Panel7->palette();
    // Green captions; a disabled button keeps the greyed text.
    p.setColor(QPalette::Active, QPalette::ButtonText, kGreen);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, kGreen);
    // The palette goes on Panel7, so the buttons inside it take it on.
    Panel7->setPalette(p);
}

void EntryForm::buildBody()
{
    Panel10 = new QFrame(this);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel10->setFocusPolicy(Qt::NoFocus);
    Panel10->setGeometry(0, 718 - 676, 995, 676);
    for (int line = 1; line <= 4; ++line) {
        panels[line - 1] = new LinePanel(line, Panel10, line > 1 ? panels[0] : nullptr);
        panels[line - 1]->move(2, 2 + 117 * (line - 1));
    }
    DBGrid1 = new DbGrid(Panel10);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid starts below the four lines, at y = 2 + 468 = 470.
    DBGrid1->setGeometry(2, 2 + 117 * 4, 991, 204);
    DBGrid1->setQuery(Query1);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Each column lists the field, its caption and width, and for the two amounts a "#,##0" format
    // and right alignment.
    DBGrid1->setColumns({
        {QStringLiteral("Date_day"), QStringLiteral("기준일자"), 80},
        {QStringLiteral("total"), QStringLiteral("본지점구분"), 60},
        {QStringLiteral("ac_text1"), QStringLiteral("차  변     적  요  기  재  사  항"), 170},
        {QStringLiteral("ac_ZovName1"), QStringLiteral("차변  계정과목  이름"), 125},
        {QStringLiteral("Cr_Amt1"), QStringLiteral("차  변   금  액"), 115, QStringLiteral("#,##0"), right},
        {QStringLiteral("ac_text2"), QStringLiteral("대  변     적  요  기  재  사  항"), 170},
        {QStringLiteral("ac_ZovName2"), QStringLiteral("대변  계정과목  이름"), 125},
        {QStringLiteral("Dr_Amt2"), QStringLiteral("대  변   금  액"), 115, QStringLiteral("#,##0"), right},
    });
}

void EntryForm::setTabOrder()
{
    // Panel10 (lines 1 to 4, then the list), Panel7's buttons, then the header.
    QList<QWidget*> order;
    // Each panel gives its own order of fields; consecutive pairs are then chained into one tab
    // cycle.
    for (LinePanel* p : panels)
        order << p->tabOrder();
    order << DBGrid1 << InsertBtn << CancelBtn << SaveBtn << PrintBtn << CloseBtn << DeleteBtn << edDate << cbKubun
          << edSerial;
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void EntryForm::bindEvents()
{
    // Each button handler runs through guard::wrap for this form.
    connect(InsertBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { InsertBtnClick(); }));
    connect(CancelBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { CancelBtnClick(); }));
    connect(PrintBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { PrintBtnClick(); }));
    connect(CloseBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { CloseBtnClick(); }));
    connect(SaveBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { SaveBtnClick(); }));
    connect(DeleteBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { DeleteBtnClick(); }));
    connect(DBGrid1, &DbGrid::cellClick, this, guard::wrap(this, [this] { DBGrid1CellClick(); }));
    connect(DBGrid1, &DbGrid::keyDown, this, guard::wrap(this, [this] { DBGrid1KeyDown(); }));
    connect(DBGrid1, &DbGrid::keyUp, this, guard::wrap(this, [this] { DBGrid1KeyUp(); }));
    // An empty list has no cell to click; a click on it still chooses (and warns).
    events::onClick(DBGrid1->viewport(), [this] {
        if (Query1->isEmpty())
            DBGrid1CellClick();
    });

    events::onExit(edDate, [this] { edDateExit(); });
    events::onKeyPress(edDate, [this](QWidget* s, int& k) { edDateKeyPress(s, k); });
    events::onEnter(cbKubun, [this] { cbKubunEnter(); });
    events::onExit(cbKubun, [this] { cbKubunExit(); });
    events::onKeyPress(cbKubun, [this](QWidget* s, int& k) { cbKubunKeyPress(s, k); });
    // A choice from the list and every change of the typed text.
    connect(cbKubun, &QComboBox::activated, this, guard::wrap(this, [this](int) { cbKubunChange(); }));
    connect(cbKubun->lineEdit(), &QLineEdit::textEdited, this, guard::wrap(this, [this](const QString& text) {
                // Keep the chosen entry in step with a typed text that names one, so
                // that leaving the field does not choose it a second time.
                const int i = cbKubun->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (i >= 0 && i != cbKubun->currentIndex()) {
                    const QSignalBlocker block(cbKubun);
                    cbKubun->setCurrentIndex(i);
                }
                cbKubunChange();
            }));

    for (LinePanel* p : panels) {
        const int line = p->line();
        // Only the debit row's lookup fields open dialogs on exit; the credit row launches only
        // for its account name.
        for (Field f : kLookupFields)
            events::onExit(p->cr(f), [this, line, f] { lookupFieldExit(line, Row::Debit, f); });
        // The credit row's other lookup fields are filled by the dialogs and launch nothing.
        events::onExit(p->dr(Field::Ac_ZovName), [this, line] { lookupFieldExit(line, Row::Credit, Field::Ac_ZovName); });
        events::onExit(p->cr(Field::Cr_Amt), [this, line] { edCR_Cr_AmtExit(line); });
        events::onClick(p->cr(Field::Cr_Amt), [this, line] { edCR_Cr_AmtClick(line); });
        events::onExit(p->cr(Field::Ac_Text), [this, line] { edCR_Ac_TextExit(line); });
        events::onExit(p->dr(Field::Item_Name), [this, line] { edDR_Item_NameExit(line); });
        for (Row row : {Row::Debit, Row::Credit}) {
            for (Field f : kRowFields) {
                QLineEdit* e = p->edit(row, f);
                // Amount fields accept a decimal point. Every other row field only moves on with
                // Enter.
                if (f == Field::Cr_Amt || f == Field::Dr_Amt)
                    events::onKeyPress(e, [this](QWidget* s, int& k) { edCR_Cr_Amt_01KeyPress(s, k); });
                else
                    events::onKeyPress(e, [this](QWidget* s, int& k) { cbKubunKeyPress(s, k); });
            }
        }
    }
}

void EntryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_shownOnce limits this to the first show; later shows leave the focus where it was.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // No control is set to take the focus first: the first tab stop gets it.
        if (firstField()->isEnabled() && firstField()->isVisible())
            firstField()->setFocus(Qt::OtherFocusReason);
    }
}

// ---- creation and closing ---------------------------------------------------

void EntryForm::FormCreate()
{
    // The whole setup runs through guard::run.
    guard::run(this, [this] {
        centreForm(this);

        Query2->close();
        // Each branch entry reads name/place, with both parts right-trimmed, in code order.
        Query2->setSql({QStringLiteral(" Select  Kubun_Code, ( rtrim(Kubun_Name) + '/' + rtrim(Kubun_JangSo) ) As Total"),
                        QStringLiteral(" From    Kubun_Table"), QStringLiteral(" Order   By   Kubun_Code")});
        Query2->open();
        Query2->first();
        {
            // Filling the list is no operator's change.
            const QSignalBlocker block(cbKubun);
            cbKubun->clear();
            // An entry's position in the combo is its branch index, so the query's order by code
            // fixes which code each index stands for.
            for (; !Query2->eof(); Query2->next())
                cbKubun->addItem(Query2->fieldAsString(QStringLiteral("Total")));
            edDate->setText(conv::dateToStr(QDate::currentDate()));
            // With no branches at all, nothing is chosen and branchIndex gives -1.
            cbKubun->setCurrentIndex(cbKubun->count() > 0 ? 0 : -1);
        }
        // The grid's hint later holds the chosen voucher's serial, which pDeleteCount_Query
        // matches; it starts empty.
        setHint(DBGrid1, QString());
        pClear();
        pQuery();
        setMode(QStringLiteral("1"));
        pEnabledBtn();
    });
}

void EntryForm::CloseBtnClick() { close(); }

// ---- entry mode and buttons -------------------------------------------------

QString EntryForm::mode() const { return hintOf(Panel7); }
void EntryForm::setMode(const QString& mode) { setHint(Panel7, mode); }

void EntryForm::pEnabledBtn()
{
    // Insert, Cancel, Save, Delete, Print, Close.
    struct States { bool b[6]; };
    // Example: mode "3" selects row 2, which turns Insert, Delete and Print off and Cancel, Save
    // and Close on.
    static const States kByMode[] = {
        {{true, false, false, false, false, true}},  // "1" idle
        {{false, true, true, true, true, true}},     // "2" a stored line pair chosen
        {{false, true, true, false, false, true}},   // "3" a new voucher
    };
    const int m = conv::strToInt(mode());
    // Any hint other than "1" to "3" (including empty) leaves the buttons as they are.
    if (m < 1 || m > 3)
        return;
    QPushButton* buttons[] = {InsertBtn, CancelBtn, SaveBtn, DeleteBtn, PrintBtn, CloseBtn};
    for (int i = 0; i < 6; ++i)
        buttons[i]->setEnabled(kByMode[m - 1].b[i]);
}

void EntryForm::pClear()
{
    edSerial->clear();
    for (LinePanel* p : panels) {
        for (Row row : {Row::Debit, Row::Credit}) {
            for (Field f : kRowFields) {
                QLineEdit* e = p->edit(row, f);
                e->clear();
                // Lookup fields keep their code in the hint, so clearing the text alone would
                // leave a stale code.
                if (isLookupField(f))
                    setHint(e, QString());
            }
        }
    }
}

// Insert only moves the focus to the first field; the mode changes when that field or the header
// is left.
void EntryForm::InsertBtnClick() { firstField()->setFocus(Qt::OtherFocusReason); }

void EntryForm::resetLinePanelsVisibleEnabled()
{
    for (LinePanel* p : panels)
        p->setVisible(true);
    for (LinePanel* p : panels)
        p->setEnabled(true);
}

void EntryForm::resetLinePanelColors()
{
    for (LinePanel* p : panels)
        p->setColor(btnFaceColor());
}

void EntryForm::CancelBtnClick()
{
    pClear();
    resetLinePanelsVisibleEnabled();
    resetLinePanelColors();
    setMode(QStringLiteral("1"));
    pEnabledBtn();
}

// ---- voucher list -------------------------------------------------------------

void EntryForm::fillVoucherListSql(bool oneVoucher)
{
    const QString kind = m_profile.formKind;
    // The two where texts differ only in spacing. With oneVoucher, each half also matches the
    // serial against :tbzov.
    const QString where = oneVoucher
        ? QStringLiteral("where      t.Date_Day + t.Kubun_Bon like (:tbDKubun) and rtrim(t.kubun_zov) = '3'")
        : QStringLiteral("where      t.Date_Day + t.Kubun_Bon like (:tbDKubun)  and rtrim(t.kubun_zov) = '3'");
    const QString kindLine1 = oneVoucher
        ? QStringLiteral("and rtrim(t.serial_zov) like (:tbzov ) and t.Form_Kubun = '%1'").arg(kind)
        : QStringLiteral("and t.Form_Kubun = '%1'").arg(kind);
    const QString kindLine2 = oneVoucher
        ? QStringLiteral("and rtrim(t.serial_zov) like (:tbzov) and t.Form_Kubun = '%1'").arg(kind)
        : QStringLiteral("and t.Form_Kubun = '%1'").arg(kind);
    const QString innerSelect = QStringLiteral("select       t.Serial,    t.serial_zov,    t.serial_bun,    t.Date_day,");
    const QString total = QStringLiteral("total = (rtrim(tt.kubun_name) + '/' + rtrim(tt.kubun_jangso)),");
    const QString from = QStringLiteral("from         account_zov_AA t, kubun_table tt");

    Query1->close();
    Query1->clearSql();
    // Debit lines (Serial_CrDr '01') fill the *1 columns and credit lines ('02') fill the *2
    // columns, with zeros or blanks in the other side. Grouping by voucher serial, split, date and
    // branch then gives one grid row per voucher pair, with summed amounts and max texts and
    // codes.
    Query1->setSql({
        QStringLiteral("select      ttt.serial_zov,     ttt.serial_bun,    ttt.Date_day,    ttt.total,"),
        QStringLiteral("ac_text1 = max(rtrim(ttt.ac_text1)), ac_text2 = max(rtrim(ttt.ac_text2)),"),
        QStringLiteral("serial_ttt = (rtrim(ttt.serial_zov) + rtrim(ttt.serial_bun)),"),
        QStringLiteral("ac_zovcode1 = max(Rtrim(ttt.ac_zovcode1)), ac_ZovName1 = max(Rtrim(ttt.ac_ZovName1)),"),
        QStringLiteral("Cr_Amt1 = sum(ttt.cr_amt1),"),
        QStringLiteral("ac_zovcode2 = max(Rtrim(ttt.ac_zovcode2)), ac_ZovName2 = max(Rtrim(ttt.ac_ZovName2)),"),
        QStringLiteral("Dr_Amt2 = sum(ttt.dr_amt2)"),
        QStringLiteral("from      ("),
        innerSelect,
        QStringLiteral("ac_text1 = (t.ac_text),       ac_text2 = '',"),
        total,
        QStringLiteral("ac_Zovcode1  =  t.ac_Zovcode,   ac_ZovName1  =  t.ac_ZovName,"),
        QStringLiteral("CR_Amt1      =  t.Cr_Amt,       Dr_Amt1      =  t.Dr_Amt,"),
        QStringLiteral("ac_zovcode2  =  '',           ac_ZovName2  =  '',"),
        QStringLiteral("Cr_Amt2      =  0,              Dr_Amt2      =  0"),
        from,
        where,
        QStringLiteral("and t.Serial_CrDr = '01'  and rtrim(t.kubun_bon) = rtrim(tt.kubun_code)"),
        kindLine1,
        QStringLiteral("union  all"),
        innerSelect,
        QStringLiteral("ac_text1 = '',       ac_text2 = (t.ac_text),"),
        total,
        QStringLiteral("ac_Zovcode1  =  '',           ac_ZovName1  =  '',"),
        QStringLiteral("CR_Amt1      =  0,              Dr_Amt1      =  0,"),
        QStringLiteral("ac_zovcode2  =  t.ac_Zovcode,   ac_ZovName2  =  t.ac_ZovName,"),
        QStringLiteral("Cr_Amt2      =  t.Cr_Amt,       Dr_Amt2      =  t.Dr_Amt"),
        from,
        where,
        QStringLiteral("and t.Serial_CrDr = '02'  and rtrim(t.kubun_bon) = rtrim(tt.kubun_code)"),
        kindLine2,
        QStringLiteral(")  ttt"),
        QStringLiteral("group    by  ttt.serial_zov,    ttt.serial_bun,    ttt.date_day,    ttt.total"),
    });
    // The pattern wraps the date text and the five-digit branch code in '%', e.g. "%" + date +
    // "00002" + "%" for the third branch.
    Query1->setText(QStringLiteral("tbDKubun"), QLatin1Char('%') + edDate->text() + branchCode() + QLatin1Char('%'));
}

void EntryForm::pQuery()
{
    HourGlass hourGlass;
    fillVoucherListSql(false);
    Query1->open();
}

void EntryForm::pDeleteCount_Query()
{
    HourGlass hourGlass;
    fillVoucherListSql(true);
    // The voucher pattern comes from the grid's hint, wrapped in '%'.
    Query1->setText(QStringLiteral("tbzov"), QLatin1Char('%') + hintOf(DBGrid1) + QLatin1Char('%'));
    Query1->open();
}

// ---- voucher number, row key, branch code -----------------------------------

int EntryForm::branchIndex() const
{
    // A typed text that matches no entry leaves no entry chosen.
    const int i = cbKubun->currentIndex();
    // The current index counts only if its text still equals the typed text; otherwise an exact,
    // case-sensitive search decides, giving -1 when nothing matches.
    if (i >= 0 && cbKubun->itemText(i) == cbKubun->currentText())
        return i;
    return cbKubun->findText(cbKubun->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The index is padded to five digits, so index 3 gives "00003".
QString EntryForm::branchCode() const { return conv::formatFloat(QStringLiteral("00000"), branchIndex()); }

QString EntryForm::Serial_Zov_MaxValue(const QString& dateText)
{
    // The next number comes from Query_Max for the given date text.
    return nextVoucherNumber(*Query_Max, dateText);
}

QString EntryForm::Serial_MaxValue(const QString& lineText, const QString& formKindAndSide) const
{
    // The key joins the parts with '*' after removing their spaces, e.g. branch 00001, serial S,
    // line "1", kind "X" give "AA*00001*3*S*1*X".
    return QStringLiteral("AA*") + branchCode() + QStringLiteral("*3*") + Str_RemoveSpaces(edSerial->text())
           + QLatin1Char('*') + Str_RemoveSpaces(lineText) + QLatin1Char('*') + Str_RemoveSpaces(formKindAndSide);
}

QString EntryForm::Str_StrToDouble(const QString& plain, const QString& formatted) const
{
    return ::Str_StrToDouble(plain, formatted);
}

// ---- header fields ------------------------------------------------------------

bool EntryForm::leavingTowardsGrid() const { return events::activeControlName(this) == QLatin1String("DBGrid1"); }

void EntryForm::edDateExit()
{
    // Tabbing from the date into the list starts a new voucher and skips the checks and the
    // requery.
    if (leavingTowardsGrid()) {
        setMode(QStringLiteral("3"));
        return;
    }
    const QString text = edDate->text();
    const QString warning = text + QStringLiteral(" : 유효하지 않은 날짜 형식입니다.");
    try {
        // strToDate throws ConvertError on text it cannot read; a text of any length other than 10
        // also warns.
        conv::strToDate(text);
    } catch (const ConvertError&) {
        msg::warning(this, warning);
        edDate->setFocus(Qt::OtherFocusReason);
    }
    if (text.size() != 10) {
        msg::warning(this, warning);
        edDate->setFocus(Qt::OtherFocusReason);
    }
    // After the checks the list is read again for the new date, and the form goes back to idle
    // with cleared, enabled, uncoloured panels.
    pQuery();
    setMode(QStringLiteral("1"));
    pEnabledBtn();
    resetLinePanelsVisibleEnabled();
    resetLinePanelColors();
    pClear();
}

void EntryForm::cbKubunChange()
{
    resetLinePanelsVisibleEnabled();
    // Any branch change lists that branch's vouchers and resets the form to idle.
    pQuery();
    setMode(QStringLiteral("1"));
    pEnabledBtn();
    resetLinePanelColors();
    pClear();
}

void EntryForm::cbKubunEnter() { events::showDropDown(cbKubun); }

void EntryForm::cbKubunExit()
{
    events::hideDropDown(cbKubun);
    // As with the date, moving on into the list starts a new voucher instead of requerying.
    if (leavingTowardsGrid()) {
        setMode(QStringLiteral("3"));
        return;
    }
    cbKubunChange();
}

void EntryForm::cbKubunKeyPress(QWidget* sender, int& key)
{
    // Setting the key to 0 swallows the Enter after the focus has moved on.
    if (key == events::KeyEnter) {
        events::focusNextTabStop(sender);
        key = 0;
    }
}

namespace {

// The date and amount key filters share their steps; they differ only in ".".
void keyFilter(EntryForm* form, QWidget* sender, int& key, bool allowPoint)
{
    // A rejected key is reported and swallowed. Enter is accepted, then moves the focus and is
    // swallowed as well.
    const bool accepted = key == events::KeyBackspace || key == events::KeyEnter || key == 25 || key == '-'
                          || (key >= '0' && key <= '9') || (allowPoint && key == '.');
    if (accepted) {
        form->setWindowTitle(QStringLiteral("success"));
    } else {
        msg::plain(form, QStringLiteral("잘못 입력하셨습니다"));
        key = 0;
    }
    if (key == events::KeyEnter) {
        events::focusNextTabStop(sender);
        key = 0;
    }
    // Whatever happened, the window ends with the profile's caption.
    form->setWindowTitle(form->profile().caption);
}

} // namespace

void EntryForm::edDateKeyPress(QWidget* sender, int& key) { keyFilter(this, sender, key, false); }
void EntryForm::edCR_Cr_Amt_01KeyPress(QWidget* sender, int& key) { keyFilter(this, sender, key, true); }

// ---- lookup launchers -----------------------------------------------------------

bool EntryForm::leaveGuard() const
{
    // Heading for the header, the list or these buttons keeps the field's code.
    static const QStringList kGuarded = {"edDate", "cbKubun", "DBGrid1", "SaveBtn", "DeleteBtn", "PrintBtn", "CloseBtn", "Panel7"};
    return kGuarded.contains(events::activeControlName(this));
}

void EntryForm::headerCheck()
{
    // Each failed check warns and takes the focus back. A chosen stored pair stays in mode 2;
    // anything else becomes a new voucher.
    if (branchIndex() == -1 || cbKubun->currentText().isEmpty()) {
        msg::warning(this, QStringLiteral("본지점 구분을 선택하세요."));
        cbKubun->setFocus(Qt::OtherFocusReason);
    }
    if (edDate->text().isEmpty() || edDate->text().size() != 10) {
        msg::warning(this, QStringLiteral("기준일자를 선택하세요."));
        edDate->setFocus(Qt::OtherFocusReason);
    }
    if (mode() != QLatin1String("2"))
        setMode(QStringLiteral("3"));
    pEnabledBtn();
}

void EntryForm::lookupFieldExit(int line, Row row, Field field)
{
    LinePanel* p = panel(line);
    QLineEdit* edit = p->edit(row, field);
    const bool account = field == Field::Ac_ZovName;
    // Leaving an account name for its own row's branch-name field first checks the header.
    if (account && events::activeControlName(this) == p->edit(row, Field::Kubun_Name)->objectName())
        headerCheck();
    if (leaveGuard())
        return;

    int number = 0;
    // Each field opens its own dialog: the debit account opens 1, the credit account opens 7, and
    // branch, employee, department, project and item open 2 to 6.
    switch (field) {
    case Field::Ac_ZovName: number = row == Row::Debit ? 1 : 7; break;
    case Field::Kubun_Name: number = 2; break;
    case Field::Sawon_Name: number = 3; break;
    case Field::Buser_Name: number = 4; break;
    case Field::Project_Name: number = 5; break;
    case Field::Item_Name: number = 6; break;
    default: return;
    }
    LookupDialog* d = m_dialogs[number];
    // With no dialog at that number, leaving the field does nothing more.
    if (!d)
        return;
    const QString target = QString::number(line);
    d->edAc_code2->clear();
    d->edAc_Name2->clear();
    d->edSearch->clear();
    // Dialog 2's filter is reset to its first entry before each search.
    if (number == 2) {
        // No operator's choice: the filter's own change handling does not run.
        const QSignalBlocker block(m_dialogs.Form2()->cbCheck);
        m_dialogs.Form2()->cbCheck->setCurrentIndex(0);
    }
    // The line number travels as edSearch's hint; setLookupField later writes the choice back by
    // line.
    setHint(d->edSearch, target);
    d->edSearch->setText(edit->text());
    // The field's old code is dropped even when no dialog opens, so a stale code never outlives an
    // edit.
    setHint(edit, QString());
    // An attribute field holding only blanks opens nothing; an account field always lists.
    if (!account && Str_RemoveSpaces(edit->text()).isEmpty())
        return;
    // The dialog's own search: the pattern from edSearch (Form2 rebuilds its statement).
    d->search();
    d->showModeless();
}

void EntryForm::setLookupField(int line, Row row, LookupField field, const QString& code, const QString& name)
{
    // The chosen code is kept as the field's hint, and its name is shown as the text.
    QLineEdit* edit = panel(line)->edit(row, fieldOf(field));
    setHint(edit, code);
    edit->setText(name);
}

// ---- amount, description and focus handlers -----------------------------------

void EntryForm::edCR_Cr_AmtExit(int line)
{
    LinePanel* p = panel(line);
    // The debit amount is rewritten in amount format; both rows' other amount fields are set to a
    // formatted zero.
    const double typed = Str_ToFloat(Str_TrimLeft(p->cr(Field::Cr_Amt)->text()));
    p->cr(Field::Cr_Amt)->setText(Str_AmountText(typed));
    const double zero = Str_ToFloat(Str_TrimLeft(QStringLiteral("0")));
    p->cr(Field::Dr_Amt)->setText(Str_AmountText(zero));
    p->dr(Field::Cr_Amt)->setText(Str_AmountText(zero));
    // The credit amount is the debit amount as shown, rounded to whole units.
    const double shown = Str_ToFloat(Str_TrimLeft(p->cr(Field::Cr_Amt)->text()));
    p->dr(Field::Dr_Amt)->setText(Str_AmountText(shown));
}

void EntryForm::edCR_Cr_AmtClick(int line)
{
    QLineEdit* amount = panel(line)->cr(Field::Cr_Amt);
    // Only in mode 2, and only while this field has the focus, is the amount shown as a plain
    // number and selected for retyping.
    if (mode() != QLatin1String("2") || events::activeControlName(this) != amount->objectName())
        return;
    // E.g. "1,500" becomes "1500" once its spaces are removed and it is read as a number.
    amount->setText(conv::formatFloat(QStringLiteral("0"), Str_ToFloat(Str_RemoveSpaces(amount->text()))));
    amount->selectAll();
}

void EntryForm::edCR_Ac_TextExit(int line)
{
    // The credit row's description follows the debit row's.
    panel(line)->dr(Field::Ac_Text)->setText(panel(line)->cr(Field::Ac_Text)->text());
}

void EntryForm::edDR_Item_NameExit(int line)
{
    const bool route = line == 4
                       || (mode() == QLatin1String("2") && events::activeControlName(this) == QLatin1String("DBGrid1"));
    if (!route)
        return;
    // In idle mode SaveBtn is disabled and refuses the focus: it stays on Panel7.
    Panel7->setFocus(Qt::OtherFocusReason);
    SaveBtn->setFocus(Qt::OtherFocusReason);
}
