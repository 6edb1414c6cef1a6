// The seven lookup dialogs driven as the operator and the entry form's
// launchers drive them: account lists of the three programs, the client and
// bank list with its kind filter, searching, the hand-back into the entry
// form, closing and the refusal of Alt+F4.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "lookup/LookupDialog.h"
#include "platform/Centring.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace testsupport;

namespace {

const QString kAltF4Notice = QStringLiteral("현재 \"Alt+F4\"키는 종료를 못 시킵니다");

const Profile& profileOf(int program)
{
    switch (program) {
    case 7: return profileZov_Project7();
    case 9: return profileZov_Project9();
    default: return profileZov_Project8();
    }
}

// What a launcher does before it shows a dialog.
bool launch(LookupDialog* d, const QString& line, const QString& text)
{
    d->edAc_code2->clear();
    d->edAc_Name2->clear();
    d->edSearch->clear();
    auto* clientBank = qobject_cast<TForm2*>(d);
    if (clientBank)
        clientBank->cbCheck->setCurrentIndex(0);
    setHint(d->edSearch, line);
    d->edSearch->setText(text);
    if (clientBank) {
        clientBank->pQuery();
    } else {
        d->Query1->close();
        d->Query1->setText(d->searchParameter(), d->searchPattern());
        d->Query1->open();
    }
    d->showModeless();
    return QTest::qWaitForWindowActive(d);
}

// The rows the grid shows, its titled columns joined by "|".
QStringList shownRows(const DbGrid* grid)
{
    const QAbstractItemModel* m = grid->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (!m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty())
                cells << m->data(m->index(r, c), Qt::DisplayRole).toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList firstCells(const QStringList& rows)
{
    QStringList out;
    for (const QString& r : rows)
        out << r.section(QLatin1Char('|'), 0, 0);
    return out;
}

QPoint cellCentre(const DbGrid* grid, int row)
{
    // The last column: every list shows it, whatever its leading columns.
    const QAbstractItemModel* m = grid->model();
    return grid->visualRect(m->index(row, m->columnCount() - 1)).center();
}

// Every lookup field of the entry form gets a text and a code of its own, so
// a test can tell which ones a hand-back wrote.
void markLookupFields(EntryForm* e)
{
    for (int line = 1; line <= 4; ++line) {
        for (Row row : {Row::Debit, Row::Credit}) {
            for (Field f : kLookupFields) {
                QLineEdit* field = e->panel(line)->edit(row, f);
                setHint(field, QStringLiteral("OLD"));
                field->setText(QStringLiteral("old"));
            }
        }
    }
}

// "name=code|text" for every lookup field no longer holding its mark.
QStringList changedLookupFields(EntryForm* e)
{
    QStringList out;
    for (int line = 1; line <= 4; ++line) {
        for (Row row : {Row::Debit, Row::Credit}) {
            for (Field f : kLookupFields) {
                QLineEdit* field = e->panel(line)->edit(row, f);
                if (hintOf(field) != QLatin1String("OLD") || field->text() != QLatin1String("old"))
                    out << field->objectName() + QLatin1Char('=') + hintOf(field) + QLatin1Char('|') + field->text();
            }
        }
    }
    return out;
}

// Records the F4 key events that reach a control.
class F4Probe : public QObject {
public:
    explicit F4Probe(QWidget* control) { control->installEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4)
            ++seen;
        return false;
    }
};

} // namespace

class TestLookupDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogsAreCreatedHiddenAndCentred();
    void accountLists_data();
    void accountLists();
    void clientBankList_data();
    void clientBankList();
    void onlyTheOperatorsChoiceRunsTheClientBankList_data() { addDriverRows(); }
    void onlyTheOperatorsChoiceRunsTheClientBankList();
    void searchPattern_data();
    void searchPattern();
    void doubleClickHandsBackAndHides_data();
    void doubleClickHandsBackAndHides();
    void doubleClickOnTheTitlesOrIndicatorHandsBackTheCurrentRow_data();
    void doubleClickOnTheTitlesOrIndicatorHandsBackTheCurrentRow();
    void targetLineOutsideTheForm_data();
    void targetLineOutsideTheForm();
    void arrowDownHandsBackTheRowLeftThenTheRowReached_data() { addDriverRows(); }
    void arrowDownHandsBackTheRowLeftThenTheRowReached();
    void emptyResultEmptiesTheTargetFields_data() { addDriverRows(); }
    void emptyResultEmptiesTheTargetFields();
    void failedSearchLeavesAnEmptyList_data() { addDriverRows(); }
    void failedSearchLeavesAnEmptyList();
    void altF4IsRefused_data();
    void altF4IsRefused();
    void closeBtnHidesAndKeepsEverything_data() { addDriverRows(); }
    void closeBtnHidesAndKeepsEverything();
    void tabOrder_data();
    void tabOrder();
    void enterActsAsTabAndSearches_data();
    void enterActsAsTabAndSearches();
    void leavingSearchForCloseBtn_data();
    void leavingSearchForCloseBtn();
    void programEndRunsNoHandler_data() { addDriverRows(); }
    void programEndRunsNoHandler();

private:
    std::unique_ptr<MessageLog> m_log;
};

void TestLookupDialogs::init()
{
    // One capture at a time: a capture ending puts back the sink from before it.
    m_log.reset();
    m_log = std::make_unique<MessageLog>();
}

void TestLookupDialogs::cleanup()
{
    m_log.reset();
}

void TestLookupDialogs::dialogsAreCreatedHiddenAndCentred()
{
    TestDatabase database(QStringLiteral("QSQLITE"), true);
    auto forms = startForms(profileZov_Project8());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    for (int n = 1; n <= 7; ++n) {
        LookupDialog* d = forms->dialogs[n];
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("Form%1").arg(n));
        QCOMPARE(d->number(), n);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->findChild<db::Query*>(QStringLiteral("Query1")), d->Query1);
        QVERIFY(!d->Query1->isOpen());
        // No close box or system menu; the operator cannot resize it.
        QVERIFY(!(d->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        // Centred with truncation toward zero, also when wider than the screen.
        QCOMPARE(d->pos(), QPoint((screen.width() - d->width()) / 2, (screen.height() - d->height()) / 2));
    }
    QVERIFY(forms->dialogs.Form1()->Query2);
    QVERIFY(!forms->dialogs.Form1()->Query2->isOpen());
    QCOMPARE(forms->dialogs.Form2()->cbCheck->currentText(), QStringLiteral("거래처"));
}

// ---- account lists ------------------------------------------------------------

void TestLookupDialogs::accountLists_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    const QStringList p8debit = {"40101001000|손익|손익"};
    const QStringList p8creditCost = {
        "40701002000|복리후생비|일반관리비", "40701003000|여비교통비|일반관리비", "40701004000|접대비|일반관리비",
        "40701005000|통신비|일반관리비",     "40701007000|감가상각비|일반관리비", "40701009000|소모품비|",
        "41001001000|이자비용|영업외비용",   "41501001000|법인세비용|법인세등"};
    // Only the nine named accounts carry a name; the rest of the group branches' classes show with an empty one.
    const QStringList p7debit = {
        "10102005000|제품|재고자산",           "10102008000|원재료|재고자산",     "10102017000|재공품|재고자산",
        "10102024000|부재료|재고자산",         "40301001000|상품매출원가|매출원가", "40301002000||매출원가",
        "40302001000||제조",                   "40302004000|당기제품제조원가|제조", "40304001000|제품매출원가|제품매출원가",
        "40304002000||제품매출원가",           "40401001000|원재료비|제조원가",    "40401002000||제조원가",
        "40402001000|부재료비|부재료비",       "40402002000||부재료비"};
    const QStringList p7credit = {
        "10102001000|상품|재고자산",       "10102005000|제품|재고자산",         "10102008000|원재료|재고자산",
        "10102017000|재공품|재고자산",     "10102024000|부재료|재고자산",       "40302001000|제조원가대체|제조",
        "40302004000|당기제품제조원가|제조", "40401001000|원재료비|제조원가",      "40401002000|재료비대체|제조원가",
        "40402001000|부재료비|부재료비",   "40402002000|포장재료비|부재료비",   "40403001000|임금|노무비",
        "40403002000|상여금|노무비",       "40403003000|퇴직급여|노무비",       "40404001000|전력비|제조경비",
        "40404002000|가스수도료|제조경비", "40404003000|감가상각비|제조경비",   "40404004000|수선비|제조경비",
        "40404005000|외주가공비|제조경비"};
    const QStringList p9debit = {
        "40201001000|상품매출|매출액",       "40901001000|이자수익|영업외수익",   "40901002000|배당금수익|영업외수익",
        "40901003000|외환차익|영업외수익",   "40901004000|잡이익|",               "41201001000|자산수증이익|특별이익",
        "41201002000|채무면제이익|특별이익", "41201003000|보험차익|특별이익"};
    const QStringList none;

    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(d + ": " + name)); };
        *row("8 debit, everything") << driver << 8 << 1 << "" << p8debit;
        *row("8 debit, placeholder account never listed") << driver << 8 << 1 << "회사설정" << none;
        *row("8 credit, part of a name") << driver << 8 << 7 << "비" << p8creditCost;
        *row("8 credit, placeholder accounts never listed") << driver << 8 << 7 << "회사설정계정" << none;
        *row("8 credit, blanks of the search text dropped") << driver << 8 << 7 << " 여비 교통 "
                                                            << QStringList{"40701003000|여비교통비|일반관리비"};
        *row("7 debit, everything") << driver << 7 << 1 << "" << p7debit;
        *row("7 credit, everything with a remark") << driver << 7 << 7 << "" << p7credit;
        *row("7 credit, account without remark left out") << driver << 7 << 7 << "잡급" << none;
        *row("7 credit, inventory only where its name matches") << driver << 7 << 7 << "원재료"
                                                                << QStringList{"10102008000|원재료|재고자산",
                                                                               "40401001000|원재료비|제조원가"};
        *row("9 debit, everything") << driver << 9 << 1 << "   " << p9debit;
        for (const char* excluded : {"제품매출", "공사수입", "임대료수입", "용역매출", "수출매출", "로열티수입",
                                     "부산물매출", "기타매출"})
            *row(qPrintable(QStringLiteral("9 debit, excluded sales account ") + QString::fromUtf8(excluded)))
                << driver << 9 << 1 << QString::fromUtf8(excluded) << none;
        *row("9 credit, everything") << driver << 9 << 7 << "" << QStringList{"40101001000|손익|손익"};
    }
}

void TestLookupDialogs::accountLists()
{
    QFETCH(QString, driver);
    QFETCH(int, program);
    QFETCH(int, dialog);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);

    TestDatabase database(driver, true);
    auto forms = startForms(profileOf(program));
    LookupDialog* d = forms->dialogs[dialog];
    QCOMPARE(d->searchParameter(), QStringLiteral("tbac_name"));
    QVERIFY(launch(d, "1", search));
    QCOMPARE(shownRows(d->DBGrid1), expected);
    QVERIFY(m_log->messages.isEmpty());
}

// ---- clients and banks -----------------------------------------------------------

void TestLookupDialogs::clientBankList_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("choice"); // "pick N": the operator picks entry N; "type X": types X into the combo
    QTest::addColumn<QStringList>("expected");

    const QStringList clients = {
        "10001|주식회사 한빛철강|214-86-12345|거래처", "10002|주식회사 대성정밀|120-81-45678|거래처",
        "10003|주식회사 세진산업|605-86-23456|거래처", "10004|주식회사 동아포장|503-81-34567|거래처",
        "10005|주식회사 미래전자|135-86-56789|거래처", "10006|주식회사 우리물산|410-81-67890|거래처",
        "10007|주식회사 청솔유통|220-86-78901|거래처", "10008|주식회사 농협유통|104-81-89012|거래처"};
    const QStringList banks = {"10008|농협은행|301-1234-5678-91|은행명", "20001|국민은행|123-456-789012|은행명",
                               "20002|신한은행|110-234-567890|은행명", "20003|기업은행|012-345678-01-011|은행명"};
    QStringList all = clients + banks;
    std::sort(all.begin(), all.end());

    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(d + ": " + name)); };
        *row("as launched: everything") << driver << "" << "" << all;
        *row("clients picked") << driver << "" << "pick 1" << clients;
        *row("banks picked") << driver << "" << "pick 2" << banks;
        *row("a typed entry name filters") << driver << "" << "type 은행명" << banks;
        *row("a text naming no entry adds no filter") << driver << "" << "type 은행" << all;
        *row("same code as client and bank") << driver << "농협" << ""
                                             << QStringList{"10008|농협은행|301-1234-5678-91|은행명",
                                                            "10008|주식회사 농협유통|104-81-89012|거래처"};
        *row("blanks of the search text dropped") << driver << "농협 은행" << ""
                                                  << QStringList{"10008|농협은행|301-1234-5678-91|은행명"};
        *row("client name with banks chosen") << driver << "한빛" << "pick 2" << QStringList();
    }
}

void TestLookupDialogs::clientBankList()
{
    QFETCH(QString, driver);
    QFETCH(QString, search);
    QFETCH(QString, choice);
    QFETCH(QStringList, expected);

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    TForm2* d = forms->dialogs.Form2();
    QCOMPARE(d->searchParameter(), QStringLiteral("tbName"));
    QVERIFY(launch(d, "1", search));

    if (choice.startsWith("pick ")) {
        const int index = choice.mid(5).toInt();
        d->cbCheck->showPopup();
        QAbstractItemView* view = d->cbCheck->view();
        QTRY_VERIFY(view->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(index, 0)).center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(d->kindIndex(), index);
    } else if (choice.startsWith("type ")) {
        d->cbCheck->setFocus();
        d->cbCheck->lineEdit()->clear();
        typeText(choice.mid(5));
    }

    QStringList shown = shownRows(d->DBGrid1);
    // Ascending codes; rows of one code come in no fixed order.
    const QStringList codes = firstCells(shown);
    QStringList sortedCodes = codes;
    std::sort(sortedCodes.begin(), sortedCodes.end());
    QCOMPARE(codes, sortedCodes);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, expected);
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::onlyTheOperatorsChoiceRunsTheClientBankList()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    TForm2* d = forms->dialogs.Form2();
    QVERIFY(launch(d, "1", ""));
    QCOMPARE(d->Query1->recordCount(), 12);

    // The launcher's selection: no statement runs.
    d->cbCheck->setCurrentIndex(2);
    QCOMPARE(d->Query1->recordCount(), 12);

    // The operator's: the list follows at once, without the search button.
    d->cbCheck->setFocus();
    pressKey(Qt::Key_Up);
    QCOMPARE(d->kindIndex(), 1);
    QCOMPARE(d->Query1->recordCount(), 8);

    // Every edit of the text runs it with the entry the text names at that moment.
    d->cbCheck->lineEdit()->selectAll();
    QSignalSpy opened(d->Query1, &db::Query::opened);
    typeText(QStringLiteral("은행명"));
    QCOMPARE(opened.count(), 3);
    QCOMPARE(d->Query1->recordCount(), 4);
    pressKey(Qt::Key_Backspace);
    QCOMPARE(d->kindIndex(), -1);
    QCOMPARE(d->Query1->recordCount(), 12);
}

// ---- searching ---------------------------------------------------------------------

void TestLookupDialogs::searchPattern_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");

    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(d + ": " + name)); };
        *row("employees, everything") << driver << 3 << "" << QStringList{"E001", "E002", "E003", "E004", "E005", "E006"};
        *row("employee typed with blanks") << driver << 3 << "김 철 수" << QStringList{"E001"};
        *row("wildcard kept") << driver << 3 << "김_수" << QStringList{"E001"};
        *row("stored name with a blank not found with it") << driver << 5 << "공장 자동화" << QStringList();
        *row("project by part of its name") << driver << 5 << "자동화" << QStringList{"P002"};
        *row("department stored with trailing blanks") << driver << 4 << "시험팀" << QStringList{"D009"};
        *row("items") << driver << 6 << "관리" << QStringList{"I001"};
    }
}

void TestLookupDialogs::searchPattern()
{
    QFETCH(QString, driver);
    QFETCH(int, dialog);
    QFETCH(QString, search);
    QFETCH(QStringList, codes);

    TestDatabase database(driver, true);
    database.exec("INSERT INTO Buser_Table (Buser_Code, Buser_Name, Buser_Text) VALUES ('D009', '시험팀     ', '')");
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[dialog];
    QCOMPARE(d->searchParameter(), QStringLiteral("tbName"));
    QVERIFY(launch(d, "1", "no such name"));
    QCOMPARE(d->Query1->recordCount(), 0);

    // The dialog's own search, by its button: clicked from the search field it
    // searches on leaving the field and again for the button.
    QCOMPARE(QApplication::focusWidget(), d->edSearch);
    d->edSearch->setText(search);
    QSignalSpy opened(d->Query1, &db::Query::opened);
    QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(firstCells(shownRows(d->DBGrid1)), codes);
    if (dialog == 3 && codes.size() == 1) {
        // Sex, the registration number joined with "-" and the remark are shown.
        QCOMPARE(shownRows(d->DBGrid1).first(), QStringLiteral("E001|김철수|남|750312-1000001|대표이사"));
    }
    QVERIFY(m_log->messages.isEmpty());
}

// ---- hand-back ---------------------------------------------------------------------

void TestLookupDialogs::doubleClickHandsBackAndHides_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("written");

    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(d + ": " + name)); };
        *row("employee, line 2, both rows") << driver << 3 << "" << 1 << "2"
                                            << QStringList{"edCR_Sawon_Name_02=E002|이영희", "edDR_Sawon_Name_02=E002|이영희"};
        *row("debit account, line 2, debit row only") << driver << 1 << "" << 0 << "2"
                                                       << QStringList{"edCR_Ac_ZovName_02=40101001000|손익"};
        *row("credit account, line 2, credit row only") << driver << 7 << "급여" << 0 << "2"
                                                         << QStringList{"edDR_Ac_ZovName_02=40701001000|급여"};
        *row("client or bank, line 3") << driver << 2 << "은행" << 2 << "3"
                                       << QStringList{"edCR_Kubun_Name_03=20002|신한은행", "edDR_Kubun_Name_03=20002|신한은행"};
        *row("department, line 4") << driver << 4 << "" << 2 << "4"
                                   << QStringList{"edCR_Buser_Name_04=D003|생산팀", "edDR_Buser_Name_04=D003|생산팀"};
        *row("project, line 1") << driver << 5 << "" << 3 << "1"
                                << QStringList{"edCR_Project_Name_01=P004|원가 절감", "edDR_Project_Name_01=P004|원가 절감"};
        *row("item, line 1") << driver << 6 << "금융" << 0 << "1"
                             << QStringList{"edCR_Item_Name_01=I004|금융거래", "edDR_Item_Name_01=I004|금융거래"};
    }
}

void TestLookupDialogs::doubleClickHandsBackAndHides()
{
    QFETCH(QString, driver);
    QFETCH(int, dialog);
    QFETCH(QString, search);
    QFETCH(int, row);
    QFETCH(QString, line);
    QFETCH(QStringList, written);

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    markLookupFields(forms->entry);
    LookupDialog* d = forms->dialogs[dialog];
    QVERIFY(launch(d, line, search));

    QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, cellCentre(d->DBGrid1, row));
    QVERIFY(m_log->messages.isEmpty());
    QCOMPARE(changedLookupFields(forms->entry), written);
    const QString shown = written.first().section('=', 1);
    QCOMPARE(d->edAc_code2->text() + "|" + d->edAc_Name2->text(), shown);
    QVERIFY(!d->isVisible());
}

void TestLookupDialogs::doubleClickOnTheTitlesOrIndicatorHandsBackTheCurrentRow_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("where");
    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        QTest::newRow(qPrintable(d + ": title of a column")) << driver << "title";
        QTest::newRow(qPrintable(d + ": title row right of the columns")) << driver << "title end";
        QTest::newRow(qPrintable(d + ": corner")) << driver << "corner";
        // The current row, not the row whose indicator was clicked.
        QTest::newRow(qPrintable(d + ": indicator of another row")) << driver << "indicator";
    }
}

void TestLookupDialogs::doubleClickOnTheTitlesOrIndicatorHandsBackTheCurrentRow()
{
    QFETCH(QString, driver);
    QFETCH(QString, where);
    // Every place hands back the current row, row 1.
    const QStringList written{"edCR_Sawon_Name_02=E002|이영희", "edDR_Sawon_Name_02=E002|이영희"};

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    markLookupFields(forms->entry);
    LookupDialog* d = forms->dialogs[3];
    QVERIFY(launch(d, "2", ""));
    DbGrid* grid = d->DBGrid1;
    // Away from the search field first, whose exit would search again.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QHeaderView* titles = grid->horizontalHeader();
    QHeaderView* indicator = grid->verticalHeader();

    QWidget* target = titles->viewport();
    QPoint at(titles->sectionViewportPosition(1) + 5, titles->height() / 2);
    if (where == "title end") {
        at.setX(titles->viewport()->width() - 2);
    } else if (where == "corner") {
        target = grid->findChild<QAbstractButton*>();
        at = target->rect().center();
    } else if (where == "indicator") {
        target = indicator->viewport();
        at = QPoint(indicator->width() / 2, indicator->sectionViewportPosition(3) + 3);
    }
    QVERIFY(target && target->isVisible());
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QVERIFY(m_log->messages.isEmpty());
    QCOMPARE(changedLookupFields(forms->entry), written);
    QVERIFY(!d->isVisible());
}

void TestLookupDialogs::targetLineOutsideTheForm_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        QTest::newRow(qPrintable(d + ": line 7")) << driver << "7" << "";
        QTest::newRow(qPrintable(d + ": line 0")) << driver << "0" << "";
        QTest::newRow(qPrintable(d + ": no number")) << driver << "x" << "'x' is not a valid integer value";
        QTest::newRow(qPrintable(d + ": empty")) << driver << "" << "'' is not a valid integer value";
    }
}

void TestLookupDialogs::targetLineOutsideTheForm()
{
    QFETCH(QString, driver);
    QFETCH(QString, line);
    QFETCH(QString, error);

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    markLookupFields(forms->entry);
    LookupDialog* d = forms->dialogs[3];
    QVERIFY(launch(d, line, "박"));

    QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, cellCentre(d->DBGrid1, 0));
    // The displays show the row; the entry form is untouched and the dialog stays.
    QCOMPARE(d->edAc_code2->text(), QStringLiteral("E003"));
    QCOMPARE(d->edAc_Name2->text(), QStringLiteral("박민수"));
    QCOMPARE(changedLookupFields(forms->entry), QStringList());
    QVERIFY(d->isVisible());
    if (error.isEmpty()) {
        QVERIFY(m_log->messages.isEmpty());
    } else {
        QVERIFY(!m_log->messages.isEmpty());
        QCOMPARE(m_log->messages.first().first, msg::Kind::Error);
        QCOMPARE(m_log->messages.first().second, error);
    }
}

void TestLookupDialogs::arrowDownHandsBackTheRowLeftThenTheRowReached()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[3];
    QVERIFY(launch(d, "1", ""));
    DbGrid* grid = d->DBGrid1;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QLineEdit* target = forms->entry->panel(1)->cr(Field::Sawon_Name);
    QSignalSpy texts(target, &QLineEdit::textChanged);

    pressKey(Qt::Key_Down);
    QCOMPARE(texts.count(), 2);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("박민수"));
    QCOMPARE(texts.at(1).at(0).toString(), QStringLiteral("최지은"));
    QCOMPARE(hintOf(target), QStringLiteral("E004"));
    QCOMPARE(forms->entry->panel(1)->dr(Field::Sawon_Name)->text(), QStringLiteral("최지은"));
    QCOMPARE(d->edAc_code2->text(), QStringLiteral("E004"));

    // Enter hands back the current row and leaves the dialog open.
    pressKey(Qt::Key_Return);
    QVERIFY(d->isVisible());
    QCOMPARE(hintOf(target), QStringLiteral("E004"));
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::emptyResultEmptiesTheTargetFields()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[3];
    QVERIFY(launch(d, "3", "아무도없음"));
    QCOMPARE(d->Query1->recordCount(), 0);
    QLineEdit* debit = forms->entry->panel(3)->cr(Field::Sawon_Name);
    QLineEdit* credit = forms->entry->panel(3)->dr(Field::Sawon_Name);
    for (QLineEdit* e : {debit, credit}) {
        e->setText(QStringLiteral("아무도없음"));
        setHint(e, QStringLiteral("E001"));
    }

    d->DBGrid1->setFocus();
    pressKey(Qt::Key_A);
    for (QLineEdit* e : {debit, credit}) {
        QCOMPARE(e->text(), QString());
        QCOMPARE(hintOf(e), QString());
    }
    QVERIFY(d->isVisible());
    // A double click anywhere on the empty grid hands back the same and hides.
    debit->setText(QStringLiteral("again"));
    QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(debit->text(), QString());
    QVERIFY(!d->isVisible());
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::failedSearchLeavesAnEmptyList()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[6];
    QVERIFY(launch(d, "2", ""));
    QCOMPARE(d->Query1->recordCount(), 4);
    // Away from the search field first, whose exit would search too.
    d->DBGrid1->setFocus();
    database.exec("DROP TABLE Item_Table");

    QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
    QCOMPARE(m_log->messages.size(), 1);
    QCOMPARE(m_log->messages.first().first, msg::Kind::Error);
    QVERIFY2(m_log->messages.first().second.contains("item_table", Qt::CaseInsensitive),
             qPrintable(m_log->messages.first().second));
    QVERIFY(!d->Query1->isOpen());
    QCOMPARE(d->DBGrid1->model()->rowCount(), 0);

    // The closed list hands back empty texts, as an empty one does.
    m_log->clear();
    markLookupFields(forms->entry);
    d->DBGrid1->setFocus();
    pressKey(Qt::Key_Down);
    QVERIFY(m_log->messages.isEmpty());
    QCOMPARE(changedLookupFields(forms->entry), (QStringList{"edCR_Item_Name_02=|", "edDR_Item_Name_02=|"}));
}

// ---- keys and closing ---------------------------------------------------------------

void TestLookupDialogs::altF4IsRefused_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("modifiers");
    const int alt = Qt::AltModifier;
    QTest::newRow("Alt in the search field") << 3 << "edSearch" << alt;
    QTest::newRow("Ctrl+Alt in the grid") << 3 << "DBGrid1" << (alt | int(Qt::ControlModifier));
    QTest::newRow("Shift+Alt on the close button") << 1 << "CloseBtn" << (alt | int(Qt::ShiftModifier));
    QTest::newRow("Alt in the kind filter") << 2 << "cbCheck" << alt;
    QTest::newRow("Alt in the account grid") << 7 << "DBGrid1" << alt;
}

void TestLookupDialogs::altF4IsRefused()
{
    QFETCH(int, dialog);
    QFETCH(QString, control);
    QFETCH(int, modifiers);

    TestDatabase database(QStringLiteral("QSQLITE"), true);
    auto forms = startForms(profileZov_Project8());
    markLookupFields(forms->entry);
    LookupDialog* d = forms->dialogs[dialog];
    QVERIFY(launch(d, "1", ""));
    QWidget* w = d->findChild<QWidget*>(control);
    QVERIFY(w);
    w->setFocus();
    QCOMPARE(QApplication::focusWidget(), w);
    F4Probe probe(w);
    QSignalSpy gridKeys(d->DBGrid1, &DbGrid::keyDown);

    pressKey(Qt::Key_F4, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_log->messages.size(), 1);
    QCOMPARE(m_log->messages.first().first, msg::Kind::Plain);
    QCOMPARE(m_log->messages.first().second, kAltF4Notice);
    QVERIFY(d->isVisible());
    // Consumed before the control saw it; the modifier keys pass as any key.
    QCOMPARE(probe.seen, 0);
    for (const QList<QVariant>& key : gridKeys)
        QVERIFY(key.at(0).toInt() != Qt::Key_F4);

    // The window manager's own answer to Alt+F4 is a close request: refused too.
    m_log->clear();
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::instance()->notify(d, &request);
    QVERIFY(!request.isAccepted());
    QCOMPARE(m_log->texts(), QStringList{kAltF4Notice});
    QVERIFY(d->isVisible());

    // F4 without Alt is an ordinary key: in the grid it hands back.
    m_log->clear();
    markLookupFields(forms->entry);
    d->DBGrid1->setFocus();
    pressKey(Qt::Key_F4);
    QVERIFY(m_log->messages.isEmpty());
    QVERIFY(!d->edAc_code2->text().isEmpty());
    QVERIFY(!changedLookupFields(forms->entry).isEmpty());
}

void TestLookupDialogs::closeBtnHidesAndKeepsEverything()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[3];
    QVERIFY(launch(d, "2", "이"));
    QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, cellCentre(d->DBGrid1, 0));
    QCOMPARE(d->edAc_code2->text(), QStringLiteral("E002"));
    const QPoint placed = d->pos();

    d->DBGrid1->setFocus();
    QTest::mouseClick(d->CloseBtn, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->edSearch->text(), QStringLiteral("이"));
    QCOMPARE(hintOf(d->edSearch), QStringLiteral("2"));
    QCOMPARE(d->edAc_code2->text(), QStringLiteral("E002"));
    QCOMPARE(d->edAc_Name2->text(), QStringLiteral("이영희"));
    QVERIFY(d->Query1->isOpen());
    QCOMPARE(d->Query1->recordCount(), 1);

    // Shown again as it was left, at the same place.
    d->showModeless();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QCOMPARE(d->pos(), placed);
    QCOMPARE(shownRows(d->DBGrid1).size(), 1);
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::tabOrder_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("codeField");
    const QStringList frame = {"edSearch", "SearchBtn", "CloseBtn", "DBGrid1"};
    QTest::newRow("Form1") << 1 << frame << "ac_code";
    QTest::newRow("Form2") << 2 << (QStringList{"cbCheck"} + frame) << "Tot_Code";
    QTest::newRow("Form3") << 3 << frame << "Sawon_Code";
    QTest::newRow("Form4") << 4 << frame << "Buser_Code";
    QTest::newRow("Form5") << 5 << frame << "Project_Code";
    QTest::newRow("Form6") << 6 << frame << "Item_Code";
    QTest::newRow("Form7") << 7 << frame << "ac_code";
}

void TestLookupDialogs::tabOrder()
{
    QFETCH(int, dialog);
    QFETCH(QStringList, order);
    QFETCH(QString, codeField);

    TestDatabase database(QStringLiteral("QSQLITE"), true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[dialog];
    QVERIFY(launch(d, "1", ""));
    // The first tab stop has the focus when the dialog first shows.
    QVERIFY(QApplication::focusWidget());
    QStringList seen{QApplication::focusWidget()->objectName()};
    while (seen.size() < order.size()) {
        pressKey(Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, order);
    // The release of the Tab that entered the grid handed back its current row.
    QCOMPARE(d->edAc_code2->text(), d->Query1->fieldAsString(codeField));
    QVERIFY(!d->edAc_code2->text().isEmpty());
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::enterActsAsTabAndSearches_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("everything");
    QTest::addColumn<int>("found");
    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        QTest::newRow(qPrintable(d + ": employees")) << driver << 3 << "김" << 6 << 1;
        QTest::newRow(qPrintable(d + ": credit accounts")) << driver << 7 << "비" << 20 << 8;
        QTest::newRow(qPrintable(d + ": clients and banks")) << driver << 2 << "국민" << 12 << 1;
    }
}

void TestLookupDialogs::enterActsAsTabAndSearches()
{
    QFETCH(QString, driver);
    QFETCH(int, dialog);
    QFETCH(QString, search);
    QFETCH(int, everything);
    QFETCH(int, found);

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[dialog];
    QVERIFY(launch(d, "1", ""));
    QCOMPARE(d->Query1->recordCount(), everything);
    d->edSearch->setText(search);

    if (auto* clientBank = qobject_cast<TForm2*>(d)) {
        // Enter in the kind filter moves on and runs nothing.
        clientBank->cbCheck->setFocus();
        pressKey(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d->edSearch);
        QCOMPARE(d->Query1->recordCount(), everything);
    }
    d->edSearch->setFocus();
    pressKey(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->SearchBtn);
    QCOMPARE(d->edSearch->text(), search);
    QCOMPARE(d->Query1->recordCount(), found);

    // A second Enter, on the button, searches again.
    d->edSearch->setText(QString());
    pressKey(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->SearchBtn);
    QCOMPARE(d->Query1->recordCount(), everything);
    QVERIFY(m_log->messages.isEmpty());
}

void TestLookupDialogs::leavingSearchForCloseBtn_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("rowsAfter");
    for (const QString& driver : drivers()) {
        const QString d = driverLabel(driver);
        QTest::newRow(qPrintable(d + ": debit accounts do not search")) << driver << 1 << "없음" << 1;
        QTest::newRow(qPrintable(d + ": credit accounts do not search")) << driver << 7 << "없음" << 20;
        QTest::newRow(qPrintable(d + ": employees search")) << driver << 3 << "김" << 1;
        QTest::newRow(qPrintable(d + ": departments search")) << driver << 4 << "영업" << 1;
        QTest::newRow(qPrintable(d + ": clients and banks search")) << driver << 2 << "국민" << 1;
    }
}

void TestLookupDialogs::leavingSearchForCloseBtn()
{
    QFETCH(QString, driver);
    QFETCH(int, dialog);
    QFETCH(QString, search);
    QFETCH(int, rowsAfter);

    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    LookupDialog* d = forms->dialogs[dialog];
    QVERIFY(launch(d, "1", ""));
    d->edSearch->setFocus();
    typeText(search);

    QTest::mouseClick(d->CloseBtn, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->Query1->recordCount(), rowsAfter);
    QVERIFY(m_log->messages.isEmpty());
}

// ---- program end --------------------------------------------------------------------

// The program ends while Form2 is on screen and its kind filter holds a kind
// the operator typed but has not left: leaving it would choose that kind and
// list it, and the filter loses the focus as the window is taken apart. No
// handler may run then; the statement it would run fails here, so a run shows
// as an error box.
void TestLookupDialogs::programEndRunsNoHandler()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    auto forms = startForms(profileZov_Project8());
    TForm2* d = forms->dialogs.Form2();
    QVERIFY(launch(d, "1", ""));
    d->cbCheck->setFocus();
    d->cbCheck->lineEdit()->selectAll();
    typeText(QStringLiteral("은행명"));
    QCOMPARE(d->Query1->recordCount(), 4);
    QCOMPARE(d->cbCheck->currentIndex(), 0);
    database.exec("DROP TABLE Bank_Table");

    forms.reset();
    QVERIFY2(m_log->messages.isEmpty(), qPrintable(m_log->texts().join('\n')));
}

QTEST_MAIN(TestLookupDialogs)
#include "tst_lookup_dialogs.moc"
