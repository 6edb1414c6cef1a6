// The voucher list of the entry form and the header fields that choose it:
// which rows are listed, and how leaving or typing in the date and branch
// requery and reset the form.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace testsupport;

namespace {

// Checks the query behind the entry form's voucher list and the header fields that feed it, the
// date edit edDate and the branch combo cbKubun. Some tests build an EntryForm directly and call
// FormCreate and pQuery; others start the forms and drive them by keys and input-method text.
// Requeries are counted with a QSignalSpy on Query1's opened signal, and resets are seen in the
// form's mode, buttons, panels and MessageLog. linePair stores both rows of a line, with
// parameters for each field the list filters on, so each stored voucher can differ from the listed
// ones in one field only.
const QString kDate = QStringLiteral("2001-05-30");

// A line pair as the save writes it.
void linePair(TestDatabase& d, const QString& voucher, const QString& line, const QString& branch = "00000",
              const QString& kind = "A006", const QString& date = kDate, const QString& kubunZov = "3", double amount = 1000)
{
    // Side 01 is the debit row with account 손익, side 02 the credit row with 급여; both carry the
    // same amount and kind code.
    d.insertVoucherRow(voucher, line, "01", date, branch, kind, "손익", "debit " + line, amount, kubunZov);
    d.insertVoucherRow(voucher, line, "02", date, branch, kind, "급여", "credit " + line, amount, kubunZov);
}

// Types `keys`, in which "<Tab>", "<Enter>", "<Down>", "<Esc>" and "<Back>"
// stand for those keys, to whatever holds the keyboard.
void typeKeys(const QString& keys)
{
    // Names are tried at each position before single characters, so "본<Back>" types 본 and then
    // presses Backspace.
    static const QList<QPair<QString, Qt::Key>> named = {
        {"<Tab>", Qt::Key_Tab}, {"<Enter>", Qt::Key_Return}, {"<Down>", Qt::Key_Down},
        {"<Esc>", Qt::Key_Escape}, {"<Back>", Qt::Key_Backspace}};
    for (qsizetype i = 0; i < keys.size();) {
        // Looks for a key name starting exactly at position i; the first match in the table wins.
        const auto key = std::find_if(named.begin(), named.end(),
                                      [&](const auto& n) { return QStringView(keys).mid(i).startsWith(n.first); });
        if (key == named.end()) {
            // Anything that is not a key name is typed one UTF-16 unit at a time.
            typeText(keys.mid(i, 1));
            ++i;
        } else {
            pressKey(key->second);
            // Skips the whole key name, e.g. five characters for "<Tab>".
            i += key->first.size();
        }
    }
}

QStringList listedKeys(EntryForm* f)
{
    QStringList keys;
    // Walks every row from first to eof, which moves Query1's current record.
    for (f->Query1->first(); !f->Query1->eof(); f->Query1->next())
        keys << f->Query1->fieldAsString("serial_ttt");
    // Sorted, as the server lists in no particular order.
    keys.sort();
    // Puts the current record back on the first row after the walk.
    f->Query1->first();
    return keys;
}

} // namespace

class TestVoucherList : public QObject {
    Q_OBJECT
private slots:
    void listsOnlyThisProgramsLinePairs_data() { addDriverRows(); }
    void listsOnlyThisProgramsLinePairs();
    void gridShowsTheColumnsAsTitled_data() { addDriverRows(); }
    void gridShowsTheColumnsAsTitled();
    void leavingTheDate_data();
    void leavingTheDate();
    void leavingHeaderTowardsTheListOnlyStartsANewVoucher();
    void typingInTheBranchRequeriesAtEveryChange_data() { addDriverRows(); }
    void typingInTheBranchRequeriesAtEveryChange();
    void branchListShownLeavesTheKeysWithTheField_data();
    void branchListShownLeavesTheKeysWithTheField();
    void keyFilters_data();
    void keyFilters();
    void keyFiltersApplyToInputMethodText_data();
    void keyFiltersApplyToInputMethodText();
    void enterMovesToTheNextTabStop_data();
    void enterMovesToTheNextTabStop();
};

void TestVoucherList::listsOnlyThisProgramsLinePairs()
{
    QFETCH(QString, driver);
    TestDatabase d(driver);
    storeBranches(d);
    const QString v1 = kDate + "-00000001";
    for (const char* line : {"01", "02", "03"})
        linePair(d, v1, line);
    // Each of these vouchers differs from v1 in one field only and must not be listed.
    linePair(d, kDate + "-00000002", "01", "00000", "A005");             // another program's voucher
    linePair(d, kDate + "-00000003", "01", "00000", "A006", kDate, "4");  // another voucher kind
    linePair(d, "2001-05-31-00000001", "01", "00000", "A006", "2001-05-31"); // another date
    linePair(d, kDate + "-00000004", "01", "00001");                      // another branch
    linePair(d, kDate + "-00000005", "01", "00009");                      // a branch without its row
    // A line without its credit row.
    d.insertVoucherRow(kDate + "-00000006", "01", "01", kDate, "00000", "A006", "손익", "alone", 777);

    MessageLog log;
    EntryForm f(profileZov_Project8());
    f.FormCreate();
    f.edDate->setText(kDate);
    f.pQuery();
    // v1's three lines and the lone debit row; nothing else.
    QCOMPARE(listedKeys(&f), QStringList({v1 + "01", v1 + "02", v1 + "03", kDate + "-0000000601"}));
    QVERIFY(f.Query1->locate("serial_ttt", kDate + "-0000000601"));
    QCOMPARE(f.Query1->fieldAsString("ac_text1"), QString("alone"));
    // Columns ending in 1 come from the debit row, those ending in 2 from the credit row, so the
    // missing credit row gives empty texts and a zero amount.
    QCOMPARE(f.Query1->fieldAsString("ac_text2"), QString());
    QCOMPARE(f.Query1->fieldAsString("ac_ZovName2"), QString());
    QCOMPARE(f.Query1->fieldAsFloat("Dr_Amt2"), 0.0);
    QCOMPARE(f.Query1->fieldAsFloat("Cr_Amt1"), 777.0);
    QVERIFY(f.Query1->locate("serial_ttt", (v1 + "02").toLower()));
    QCOMPARE(f.Query1->fieldAsString("ac_text2"), QString("credit 02"));
    // The total column shows the branch's stored name.
    QCOMPARE(f.Query1->fieldAsString("total"), QString("본사/서울"));
    QCOMPARE(f.Query1->fieldAsString("serial_bun"), QString("02"));

    // The one voucher after a delete.
    setHint(f.DBGrid1, v1);
    f.pDeleteCount_Query();
    QCOMPARE(listedKeys(&f), QStringList({v1 + "01", v1 + "02", v1 + "03"}));
    QCOMPARE(f.DBGrid1->currentIndex().row(), 0);

    // Another program lists its own voucher of that date and branch.
    EntryForm f7(profileZov_Project7());
    f7.FormCreate();
    f7.edDate->setText(kDate);
    f7.pQuery();
    QCOMPARE(listedKeys(&f7), QStringList({kDate + "-0000000201"}));

    // No branch chosen: nothing matches.
    f.cbKubun->setEditText("없는 지점");
    QCOMPARE(f.branchCode(), QString("-00001"));
    f.pQuery();
    QCOMPARE(f.Query1->recordCount(), 0);
    // None of these queries gave a message, even with an empty result.
    QVERIFY(log.messages.isEmpty());
}

void TestVoucherList::gridShowsTheColumnsAsTitled()
{
    QFETCH(QString, driver);
    TestDatabase d(driver);
    storeBranches(d);
    d.insertVoucherRow(kDate + "-00000001", "01", "01", kDate, "00000", "A006", "손익", "memo", 1234567);
    EntryForm f(profileZov_Project8());
    f.FormCreate();
    f.edDate->setText(kDate);
    f.pQuery();
    QAbstractItemModel* m = f.DBGrid1->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    // Eight columns in this order: date, branch, then text, account name and amount for the debit
    // side and for the credit side.
    QCOMPARE(titles, QStringList({"기준일자", "본지점구분", "차  변     적  요  기  재  사  항", "차변  계정과목  이름",
                                  "차  변   금  액", "대  변     적  요  기  재  사  항", "대변  계정과목  이름",
                                  "대  변   금  액"}));
    // The debit amount 1234567 is shown as "1,234,567"; with no credit row the credit amount shows
    // "0".
    QCOMPARE(m->data(m->index(0, 4)).toString(), QString("1,234,567"));
    QCOMPARE(m->data(m->index(0, 7)).toString(), QString("0"));
    QVERIFY(m->data(m->index(0, 4), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QCOMPARE(f.DBGrid1->columnWidth(1), 60);
    QCOMPARE(f.DBGrid1->columnWidth(4), 115);
}

// The count of warnings differs per typed text: 0 for a valid date, 1 for a one-digit month, 2 for
// letters, 1 for a date of ten characters that does not exist.
void TestVoucherList::leavingTheDate_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("warnings");
    for (const QString& d : drivers()) {
        const QString l = driverLabel(d);
        QTest::newRow(qPrintable(l + " unchanged")) << d << kDate << 0;
        QTest::newRow(qPrintable(l + " one-digit month")) << d << "2001-5-30" << 1;
        QTest::newRow(qPrintable(l + " letters")) << d << "abc" << 2;
        QTest::newRow(qPrintable(l + " ten characters, no date")) << d << "2001-02-30" << 1;
    }
}

void TestVoucherList::leavingTheDate()
{
    QFETCH(QString, driver);
    QFETCH(QString, typed);
    QFETCH(int, warnings);
    TestDatabase d(driver);
    storeBranches(d);
    linePair(d, kDate + "-00000001", "01");
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    // Puts the form into a changed state so that the reset on leaving the date can be seen.
    f->setMode("3");
    f->pEnabledBtn();
    f->panel(2)->setColor(aquaColor());
    f->panel(1)->cr(Field::Ac_ZovName)->setText("typed");

    f->edDate->setFocus();
    f->edDate->setText(typed);
    // Tab leaves the date field and runs its exit.
    pressKey(Qt::Key_Tab);

    QCOMPARE(log.messages.size(), warnings);
    for (const auto& m : log.messages) {
        QCOMPARE(m.first, msg::Kind::Warning);
        // Each warning quotes the typed text as it stands.
        QCOMPARE(m.second, typed + " : 유효하지 않은 날짜 형식입니다.");
    }
    if (warnings > 0)
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->edDate));
    // Requeried with the text as typed, idle, emptied.
    QCOMPARE(f->Query1->recordCount(), typed == kDate ? 1 : 0);
    // The form is reset to idle whether the date was valid or not.
    QCOMPARE(f->mode(), QString("1"));
    QVERIFY(!f->SaveBtn->isEnabled());
    QCOMPARE(f->panel(2)->color(), btnFaceColor());
    QVERIFY(f->panel(1)->cr(Field::Ac_ZovName)->text().isEmpty());
    // The typed text is left as typed, not corrected.
    QCOMPARE(f->edDate->text(), typed);
}

void TestVoucherList::leavingHeaderTowardsTheListOnlyStartsANewVoucher()
{
    TestDatabase d("QSQLITE");
    storeBranches(d);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    QSignalSpy opened(f->Query1, &db::Query::opened);
    // Run for both header fields in turn, starting each pass from mode "1".
    for (QWidget* header : {static_cast<QWidget*>(f->edDate), static_cast<QWidget*>(f->cbKubun)}) {
        f->setMode("1");
        f->pEnabledBtn();
        header->setFocus();
        // Entering the branch field drops its list, which would keep the keyboard; closing it lets
        // the grid take the focus.
        f->cbKubun->hidePopup();
        // A date that would warn if the date's exit ran on the way into the list.
        f->edDate->setText("junk");
        f->DBGrid1->setFocus();
        // Moving from the header to the list only switches to mode "3".
        QCOMPARE(f->mode(), QString("3"));
        // Buttons are not refreshed and nothing is queried.
        QVERIFY(f->InsertBtn->isEnabled());
        QCOMPARE(opened.count(), 0);
        // Restores a valid date for the next pass.
        f->edDate->setText(kDate);
    }
    QVERIFY(log.messages.isEmpty());
}

void TestVoucherList::typingInTheBranchRequeriesAtEveryChange()
{
    QFETCH(QString, driver);
    TestDatabase d(driver);
    storeBranches(d);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    f->cbKubun->setFocus();
    // The branch list opens on entering the field; it is closed so the typing goes to the line
    // edit.
    QVERIFY(f->cbKubun->view()->isVisible()); // the list drops down on entering
    f->cbKubun->hidePopup();
    QSignalSpy opened(f->Query1, &db::Query::opened);
    f->cbKubun->lineEdit()->selectAll();
    typeText("부산");
    // Two syllables typed, two requeries: one per change of the text.
    QCOMPARE(opened.count(), 2);
    QCOMPARE(f->branchIndex(), -1);
    f->cbKubun->lineEdit()->setText(QString());
    typeText("부산지점/부산");
    // The full entry text matches the second entry, branch code 00001.
    QCOMPARE(f->branchIndex(), 1);
    QCOMPARE(f->branchCode(), QString("00001"));
    // Leaving elsewhere applies the branch once more and resets the form.
    opened.clear();
    // Mode "3" before leaving, so the reset to "1" can be seen.
    f->setMode("3");
    f->edDate->setFocus();
    // Leaving the field applies the branch one more time, giving one more query.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(f->mode(), QString("1"));
    QVERIFY(!f->cbKubun->view()->isVisible());
    QVERIFY(log.messages.isEmpty());
}

void TestVoucherList::branchListShownLeavesTheKeysWithTheField_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("keys"); // typed text; "<Tab>", "<Enter>", "<Down>", "<Esc>", "<Back>" are keys
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("branch");
    QTest::addColumn<int>("queries");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("listShown");
    for (const QString& d : drivers()) {
        const QString l = driverLabel(d);
        // Each typed syllable requeries: 부산 gives 2, the seven characters of 부산지점/부산 give 7, and
        // with Tab one more on the exit, 8.
        QTest::newRow(qPrintable(l + " typing requeries at every change"))
            << d << "부산" << "부산" << -1 << 2 << "cbKubun" << true;
        QTest::newRow(qPrintable(l + " typing a whole entry chooses it"))
            << d << "부산지점/부산" << "부산지점/부산" << 1 << 7 << "cbKubun" << true;
        // Backspace removes the typed syllable; the text still changed twice.
        QTest::newRow(qPrintable(l + " backspace edits the text")) << d << "본<Back>" << "" << -1 << 2 << "cbKubun" << true;
        QTest::newRow(qPrintable(l + " tab leaves and runs the exit"))
            << d << "<Tab>" << "본사/서울" << 0 << 1 << "edCR_Ac_ZovName_01" << false;
        QTest::newRow(qPrintable(l + " enter moves to the next tab stop"))
            << d << "<Enter>" << "본사/서울" << 0 << 1 << "edCR_Ac_ZovName_01" << false;
        QTest::newRow(qPrintable(l + " typed text then tab applies the text"))
            << d << "부산지점/부산<Tab>" << "부산지점/부산" << 1 << 8 << "edCR_Ac_ZovName_01" << false;
        QTest::newRow(qPrintable(l + " arrow down chooses the next entry"))
            << d << "<Down>" << "부산지점/부산" << 1 << 1 << "cbKubun" << true;
        // Escape only closes the list: no query, text and focus stay.
        QTest::newRow(qPrintable(l + " escape closes the list only")) << d << "<Esc>" << "본사/서울" << 0 << 0 << "cbKubun" << false;
    }
}

void TestVoucherList::branchListShownLeavesTheKeysWithTheField()
{
    QFETCH(QString, driver);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, branch);
    QFETCH(int, queries);
    QFETCH(QString, focus);
    QFETCH(bool, listShown);
    FormsOnDatabase screen(driver, false, storeBranches);
    EntryForm* f = screen.f;
    f->edDate->setFocus();
    // Tab from the date enters the branch field, whose list drops down.
    pressKey(Qt::Key_Tab);
    // Entering the field drops its list, which now takes the keyboard.
    QVERIFY(f->cbKubun->view()->isVisible());
    QVERIFY(QApplication::activePopupWidget());
    f->cbKubun->lineEdit()->selectAll();
    // Mode "3" so that a reset by any requery shows as mode "1".
    f->setMode("3");
    QSignalSpy opened(f->Query1, &db::Query::opened);
    typeKeys(keys);

    QCOMPARE(f->cbKubun->currentText(), text);
    QCOMPARE(f->branchIndex(), branch);
    QCOMPARE(opened.count(), queries);
    // The form's focus widget is asked, as the application's may be the popup list.
    QCOMPARE(f->focusWidget()->objectName(), focus);
    QCOMPARE(f->cbKubun->view()->isVisible(), listShown);
    // Any requery also resets the form to idle.
    if (queries > 0)
        QCOMPARE(f->mode(), QString("1"));
    QVERIFY(screen.log.messages.isEmpty());
}

void TestVoucherList::keyFilters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("refusals");
    // Each refused character gives one plain message and is left out of the text: "20.1" loses the
    // point, "2a0b" its two letters.
    QTest::newRow("date digits and minus") << "edDate" << "2001-05-30" << "2001-05-30" << 0;
    QTest::newRow("date refuses point") << "edDate" << "20.1" << "201" << 1;
    QTest::newRow("date refuses letters") << "edDate" << "2a0b" << "20" << 2;
    QTest::newRow("amount accepts point") << "edCR_Cr_Amt_02" << "-12.5" << "-12.5" << 0;
    // The comma and the x are refused; the digits stay, giving "123".
    QTest::newRow("amount refuses letters and comma") << "edCR_Cr_Amt_01" << "1,2x3" << "123" << 2;
    QTest::newRow("amount refuses blank") << "edCR_Cr_Amt_04" << "1 2" << "12" << 1;
}

void TestVoucherList::keyFilters()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, refusals);
    TestDatabase d("QSQLITE");
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    auto* edit = f->findChild<QLineEdit*>(control);
    QVERIFY(edit);
    edit->setFocus();
    // The field is emptied so only the typed text ends up in it.
    edit->clear();
    QStringList captions;
    // Records every caption the form shows while the keys are typed.
    connect(f, &QWidget::windowTitleChanged, this, [&](const QString& t) { captions << t; });
    typeText(typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(log.messages.size(), refusals);
    for (const auto& m : log.messages) {
        QCOMPARE(m.first, msg::Kind::Plain);
        QCOMPARE(m.second, QString("잘못 입력하셨습니다"));
    }
    // At least one accepted character makes the caption pass through "success"; a case with
    // nothing shown is exempt.
    QVERIFY(captions.contains("success") || shown.isEmpty());
    // After typing, the caption is back to the profile's own caption.
    QCOMPARE(f->windowTitle(), profileZov_Project8().caption);
    // Clipboard keys are characters too, and refused.
    log.clear();
    // Ctrl+V is refused like a typed character, giving one more message.
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(log.messages.size(), 1);
}

void TestVoucherList::keyFiltersApplyToInputMethodText_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("refusals");
    // On both servers: text the branch field takes lists the vouchers again.
    for (const QString& d : drivers()) {
        auto row = [&](const char* name) {
            return std::ref(QTest::newRow(qPrintable(driverLabel(d) + QLatin1Char(' ') + QLatin1String(name))) << d);
        };
        // Each refused committed syllable counts once: 한글 gives 2 messages.
        row("date refuses Hangul") << "edDate" << "한" << "" << 1;
        row("date refuses each syllable") << "edDate" << "한글" << "" << 2;
        row("date takes committed digits") << "edDate" << "2001" << "2001" << 0;
        // Only the Hangul syllable is refused; the digits and point stay, giving "12.5".
        row("amount keeps the digits of a mixed text") << "edCR_Cr_Amt_03" << "1한2.5" << "12.5" << 1;
        // The emoji is two UTF-16 units but is refused as one character.
        row("amount refuses a character beyond the basic plane") << "edCR_Cr_Amt_01" << QStringLiteral("1\U0001F600") << "1"
                                                                 << 1;
        row("name fields take Hangul") << "edCR_Sawon_Name_01" << "홍길동" << "홍길동" << 0;
        row("branch field takes Hangul with its list shown") << "cbKubun" << "부산" << "부산" << 0;
    }
}

void TestVoucherList::keyFiltersApplyToInputMethodText()
{
    QFETCH(QString, driver);
    QFETCH(QString, control);
    QFETCH(QString, committed);
    QFETCH(QString, shown);
    QFETCH(int, refusals);
    FormsOnDatabase screen(driver, false, storeBranches);
    EntryForm* f = screen.f;
    auto* field = f->findChild<QWidget*>(control);
    QVERIFY(field);
    field->setFocus();
    // The branch field drops its list on entering; its line edit is emptied before the text is
    // committed.
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QVERIFY(QApplication::activePopupWidget());
        combo->lineEdit()->clear();
    } else {
        static_cast<QLineEdit*>(field)->clear();
    }
    // Sends the text as an input method commit rather than as key presses.
    commitText(committed);
    const QString text = qobject_cast<QComboBox*>(field) ? static_cast<QComboBox*>(field)->currentText()
                                                         : static_cast<QLineEdit*>(field)->text();
    QCOMPARE(text, shown);
    QCOMPARE(screen.log.messages.size(), refusals);
    for (const auto& m : screen.log.messages)
        QCOMPARE(m, qMakePair(msg::Kind::Plain, QString("잘못 입력하셨습니다")));
    // The caption shows no trace of the committed text.
    QCOMPARE(f->windowTitle(), profileZov_Project8().caption);
}

void TestVoucherList::enterMovesToTheNextTabStop_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("date to branch") << "edDate" << "cbKubun";
    QTest::newRow("name to name") << "edCR_Sawon_Name_01" << "edCR_Buser_Name_01";
    QTest::newRow("description to item") << "edDR_Ac_Text_03" << "edDR_Item_Name_03";
    // From the line-1 credit amount, Enter passes over the disabled cells to the debit account
    // name.
    QTest::newRow("amount skips the disabled cells") << "edCR_Cr_Amt_01" << "edDR_Ac_ZovName_01";
    QTest::newRow("branch wraps to line 1") << "cbKubun" << "edCR_Ac_ZovName_01";
}

void TestVoucherList::enterMovesToTheNextTabStop()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    TestDatabase d("QSQLITE");
    storeBranches(d);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    auto* source = forms->entry->findChild<QWidget*>(from);
    source->setFocus();
    // Closes the branch list that opened on entering, so Return reaches the field itself.
    if (auto* combo = qobject_cast<QComboBox*>(source))
        combo->hidePopup();
    pressKey(Qt::Key_Return);
    // The branch list drops down when entered, so ask the form, not the application.
    QCOMPARE(forms->entry->focusWidget()->objectName(), to);
    QVERIFY(log.messages.isEmpty());
}

QTEST_MAIN(TestVoucherList)
#include "tst_voucher_list.moc"
