// A stored voucher through the real entry form: loading the chosen line from
// the voucher list, changing its line pair and deleting it, on SQLite and
// PostgreSQL.

#include "TcpRelay.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "text/sh_unit.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTest>
#include <functional>

using namespace testsupport;

namespace {

// Drives the entry form against a stored fixture and checks, through clicks and keys, what the
// form loads, rewrites and deletes. Each test builds a Screen, which stores the fixture and any
// extra rows, starts the forms and shows the fixture date, so the voucher list is queried on that
// date. clickListRow finds a list row by its serial_ttt key, because the server returns rows in no
// fixed order. Outcomes are read from the form's mode, buttons, panel states, focus and message
// log, and straight from Account_Zov_AA through storedRows and storedRowCount. The PostgreSQL-only
// tests put a TcpRelay between program and server and cut the connection at chosen bytes.
const QString kDate = QStringLiteral("2001-05-30");
// A voucher number is the date plus a nine-character suffix, 19 characters in all; a list key
// appends the two-digit line, so kThreeLines + "02" has 21 characters and left(19) gives the
// number back.
const QString kThreeLines = kDate + QStringLiteral("-00000001"); // lines 01, 02, 03
const QString kOneLine = kDate + QStringLiteral("-00000002");    // line 01
const QString kFourLines = kDate + QStringLiteral("-00000003");  // lines 01 .. 04

// Stores 3 + 1 + 4 = 8 line pairs of kind A006, one list row per pair, plus one A005 row that the
// list must leave out.
void storeFixture(TestDatabase& database)
{
    storeBranches(database);
    // Writes both sides of one line with the same amount: side 01 with account 손익, side 02 with
    // 상품매출, and a text naming the line and side, e.g. "01 02 적요".
    auto line = [&](const QString& number, const QString& bun, double amount) {
        for (const QString side : {QStringLiteral("01"), QStringLiteral("02")})
            database.insertVoucherRow(number, bun, side, kDate, QStringLiteral("00000"), QStringLiteral("A006"),
                                      side == QLatin1String("01") ? QStringLiteral("손익") : QStringLiteral("상품매출"),
                                      QStringLiteral("%1 %2 적요").arg(bun, side), amount);
    };
    line(kThreeLines, "01", 1000);
    // A stored fraction that the load test expects to see rounded to 1234568.
    line(kThreeLines, "02", 1234567.6);
    // A zero amount, expected to show as Str_AmountText(0).
    line(kThreeLines, "03", 0);
    line(kOneLine, "01", 50);
    for (const char* bun : {"01", "02", "03", "04"})
        line(kFourLines, QLatin1String(bun), 400);
    // Another program's voucher under another form kind is not listed.
    database.insertVoucherRow(kDate + QStringLiteral("-00000004"), "01", "01", kDate, "00000", "A005");
}

// Scans every row of Query1 for the given serial_ttt and returns the first matching row index, or
// -1 when none matches.
int listRow(EntryForm* f, const QString& serialTtt)
{
    for (int r = 0; r < f->Query1->recordCount(); ++r) {
        if (f->Query1->value(r, f->Query1->fieldIndex(QStringLiteral("serial_ttt"))).toString() == serialTtt)
            return r;
    }
    return -1;
}

// A failing check here returns only from this helper; QTest still records the failure for the
// calling test.
void clickListRow(EntryForm* f, const QString& serialTtt)
{
    const int row = listRow(f, serialTtt);
    QVERIFY2(row >= 0, qPrintable(serialTtt));
    // Clicks the centre of the column-2 cell of that row inside the grid's viewport, so the click
    // goes through the grid as an operator's would.
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {},
                      f->DBGrid1->visualRect(f->DBGrid1->model()->index(row, 2)).center());
    // The query's current record must have followed the click to the chosen row.
    QCOMPARE(f->Query1->fieldAsString(QStringLiteral("serial_ttt")), serialTtt);
}

// The fixture on one server and the entry form showing a date; rows stored
// by `more` are there before the form starts.
struct Screen : FormsOnDatabase {
    // Stores the fixture, then whatever `more` adds, then shows `date`; emptyListWarns passes a
    // date with no vouchers.
    explicit Screen(const QString& driver, const QString& date = kDate,
                    const std::function<void(TestDatabase&)>& more = {})
        : FormsOnDatabase(driver, false, [&](TestDatabase& database) {
              storeFixture(database);
              if (more)
                  more(database);
          })
    {
        showDate(f, date);
    }
};

// "v" visible, "a" aqua, "e" enabled, per panel: e.g. "vae" or "v" or "".
QString panelStates(EntryForm* f)
{
    QStringList states;
    for (LinePanel* p : f->panels) {
        QString s;
        // isVisibleTo(f) judges visibility relative to the form, not to the screen.
        if (p->isVisibleTo(f))
            s += QLatin1Char('v');
        if (p->color() == aquaColor())
            s += QLatin1Char('a');
        if (p->isEnabled())
            s += QLatin1Char('e');
        states << s;
    }
    return states.join(QLatin1Char(' '));
}

// Orders by line then side, so two snapshots of the same voucher line up index by index as long as
// no rows come or go.
QList<QStringList> storedRows(TestDatabase& database, const QString& number)
{
    return database.rows(QStringLiteral("select Serial_Bun, Serial_CrDr, Ac_Text, Cr_Amt, Dr_Amt, End_Day"
                                        " from Account_Zov_AA where Serial_Zov = '%1' order by Serial_Bun, Serial_CrDr")
                             .arg(number));
}

int storedRowCount(TestDatabase& database, const QString& number)
{
    return database.scalar(QStringLiteral("select count(*) from Account_Zov_AA where Serial_Zov = '%1'").arg(number))
        .toInt();
}

} // namespace

// Slots with a _data function built from addDriverRows run once per driver; the two connection-cut
// tests run on PostgreSQL only.
class TestVoucherEdit : public QObject {
    Q_OBJECT
private slots:
    void loadChosenLine_data();
    void loadChosenLine();
    void arrowDownLoadsTheRowArrivedAt_data() { addDriverRows(); }
    void arrowDownLoadsTheRowArrivedAt();
    void emptyListWarns_data() { addDriverRows(); }
    void emptyListWarns();
    void changeRewritesTheChosenPairOnly_data() { addDriverRows(); }
    void changeRewritesTheChosenPairOnly();
    void changeWhoseCommitWasAnsweredBeforeTheCut();
    void writeWhoseAnswerWasLost_data();
    void writeWhoseAnswerWasLost();
    void changeThatFindsNoRowsWritesNothing_data();
    void changeThatFindsNoRowsWritesNothing();
    void failedCheckOnADisabledLineKeepsTheFocus_data() { addDriverRows(); }
    void failedCheckOnADisabledLineKeepsTheFocus();
    void deleteLeavesTheOtherLines_data() { addDriverRows(); }
    void deleteLeavesTheOtherLines();
    void deleteOfTheLastLineGoesIdle_data() { addDriverRows(); }
    void deleteOfTheLastLineGoesIdle();
};

void TestVoucherEdit::loadChosenLine_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("states");
    for (const QString& d : drivers()) {
        const QString l = driverLabel(d);
        QTest::newRow(qPrintable(l + "/line 02 of three")) << d << kThreeLines + "02" << "v vae v ";
        QTest::newRow(qPrintable(l + "/the only line")) << d << kOneLine + "01" << "vae   ";
    }
}

void TestVoucherEdit::loadChosenLine()
{
    QFETCH(QString, driver);
    QFETCH(QString, chosen);
    QFETCH(QString, states);
    Screen screen(driver);
    EntryForm* f = screen.f;
    // The 8 line pairs of the fixture; the A005 voucher is not listed.
    QCOMPARE(f->Query1->recordCount(), 8);
    clickListRow(f, chosen);

    QCOMPARE(screen.log.texts(), QStringList());
    // Mode "2" follows a load: Save and Delete are open, Insert is not.
    QCOMPARE(f->mode(), QStringLiteral("2"));
    QVERIFY(f->SaveBtn->isEnabled() && f->DeleteBtn->isEnabled() && !f->InsertBtn->isEnabled());
    // The serial field holds the voucher number without the two line digits.
    QCOMPARE(f->edSerial->text(), chosen.left(19));
    QCOMPARE(panelStates(f), states);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->DBGrid1));
    LinePanel* p1 = f->panel(1);
    QCOMPARE(p1->cr(Field::Ac_ZovName)->text(), QStringLiteral("손익"));
    // The Hint of the account field carries the stored name after a leading "C".
    QCOMPARE(hintOf(p1->cr(Field::Ac_ZovName)), QStringLiteral("C손익"));
    QCOMPARE(p1->dr(Field::Ac_Text)->text(), QStringLiteral("01 02 적요"));
    QCOMPARE(p1->drSerialCrDr()->text(), QStringLiteral("02"));
    if (chosen.startsWith(kThreeLines)) {
        // A stored fraction is shown rounded, in the Hint and in the Text.
        LinePanel* p2 = f->panel(2);
        // 1234567.6 is shown as 1234568 both in the Hint and, with thousands separators, in the
        // Text.
        QCOMPARE(hintOf(p2->cr(Field::Cr_Amt)), QStringLiteral("1234568"));
        QCOMPARE(p2->cr(Field::Cr_Amt)->text(), Str_AmountText(1234568));
        QVERIFY(p2->cr(Field::Cr_Amt)->text().endsWith(QStringLiteral("1,234,568")));
        QCOMPARE(hintOf(p2->dr(Field::Dr_Amt)), QStringLiteral("1234568"));
        // The credit row holds its amount in Dr_Amt, so its Cr_Amt field shows zero.
        QCOMPARE(hintOf(p2->dr(Field::Cr_Amt)), QStringLiteral("0"));
        QCOMPARE(p2->dr(Field::Cr_Amt)->text(), Str_AmountText(0));
        QCOMPARE(f->panel(3)->cr(Field::Cr_Amt)->text(), Str_AmountText(0));
    }
}

// Walks the whole list with the Down key and checks, at each step, that the form loaded the row
// the cursor reached.
void TestVoucherEdit::arrowDownLoadsTheRowArrivedAt()
{
    QFETCH(QString, driver);
    Screen screen(driver);
    EntryForm* f = screen.f;
    // The server lists in no particular order: start on the first row.
    clickListRow(f, f->Query1->value(0, f->Query1->fieldIndex(QStringLiteral("serial_ttt"))).toString());
    for (int step = 1; step < f->Query1->recordCount(); ++step) {
        pressKey(Qt::Key_Down);
        // recNo counts from 0 here, matching the step after one Down press from row 0.
        QCOMPARE(f->Query1->recNo(), step);
        const QString arrived = f->Query1->fieldAsString(QStringLiteral("serial_ttt"));
        QCOMPARE(f->edSerial->text(), arrived.left(19));
        // The last two characters of the key are the line number, which is also the panel index,
        // e.g. "...03" gives panel 3.
        const int line = arrived.right(2).toInt();
        QVERIFY2(f->panel(line)->isEnabled() && f->panel(line)->color() == aquaColor(), qPrintable(panelStates(f)));
        // Only three vouchers are listed, so any key that is neither the three-line nor the
        // one-line voucher belongs to the four-line one.
        const int shown = arrived.startsWith(kThreeLines) ? 3 : arrived.startsWith(kOneLine) ? 1 : 4;
        QCOMPARE(int(panelStates(f).count(QLatin1Char('v'))), shown);
    }
    QCOMPARE(screen.log.texts(), QStringList());
}

void TestVoucherEdit::emptyListWarns()
{
    QFETCH(QString, driver);
    // No voucher is stored on this date, so the list is empty.
    Screen screen(driver, QStringLiteral("2001-06-01"));
    EntryForm* f = screen.f;
    QCOMPARE(f->Query1->recordCount(), 0);
    // A click on an empty area of the viewport, as no rows exist to click on.
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("현재 데이타가 없읍니다....")});
    // All panels are hidden but still enabled; no panel was loaded.
    QCOMPARE(panelStates(f), QStringLiteral("e e e e")); // hidden, nothing else touched
    QCOMPARE(f->mode(), QStringLiteral("2"));
    // The warning leaves the focus on Panel7.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->Panel7));
    QVERIFY(f->edSerial->text().isEmpty());

    // A key in the empty list warns once: the focus has left before the key comes up.
    screen.log.clear();
    // The focus is put back on the grid, as the click's warning took it to Panel7.
    f->DBGrid1->setFocus();
    pressKey(Qt::Key_Down);
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("현재 데이타가 없읍니다....")});

    // Save, Delete and (in mode "2") the list check come first.
    for (QPushButton* b : {f->SaveBtn, f->DeleteBtn}) {
        screen.log.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("현재 데이타가 없읍니다....")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->Panel7));
    }
}

void TestVoucherEdit::changeRewritesTheChosenPairOnly()
{
    QFETCH(QString, driver);
    Screen screen(driver);
    EntryForm* f = screen.f;
    // Snapshot of all eight rows of the four-line voucher before the save.
    const QList<QStringList> before = storedRows(screen.database, kFourLines);
    clickListRow(f, kFourLines + QStringLiteral("03"));
    LinePanel* p = f->panel(3);
    QLineEdit* text = p->cr(Field::Ac_Text);
    // Selecting all first makes the typed text replace the stored text.
    text->setFocus();
    text->selectAll();
    typeText(QStringLiteral("changed debit"));
    // The amount field shows the plain number when clicked in a stored line.
    QTest::mouseClick(p->cr(Field::Cr_Amt), Qt::LeftButton);
    QCOMPARE(p->cr(Field::Cr_Amt)->text(), QStringLiteral("400"));
    // The text typed on the debit side was carried to the credit side's text as well; the credit
    // side gets its own text further down.
    QCOMPARE(p->dr(Field::Ac_Text)->text(), QStringLiteral("changed debit"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p->cr(Field::Cr_Amt)));
    // The tests expect 1777 to be stored, not appended to 400.
    typeText(QStringLiteral("1777"));
    p->dr(Field::Ac_Text)->setText(QStringLiteral("credit's own"));
    QTest::qWait(20); // End_Day of the changed rows differs from the others
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);

    QCOMPARE(screen.log.texts(), QStringList());
    const QList<QStringList> after = storedRows(screen.database, kFourLines);
    // 4 lines times 2 sides; the save must neither add nor drop rows.
    QCOMPARE(after.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Rows of every other line must come back exactly as before, End_Day included.
        if (after[i][0] != QLatin1String("03")) {
            QCOMPARE(after[i], before[i]);
            continue;
        }
        // Side 01 is the debit row, holding the amount in Cr_Amt; side 02 is the credit row,
        // holding it in Dr_Amt.
        const bool debit = after[i][1] == QLatin1String("01");
        QCOMPARE(after[i][2], debit ? QStringLiteral("changed debit") : QStringLiteral("credit's own"));
        QCOMPARE(after[i][3], debit ? QStringLiteral("1777") : QStringLiteral("0"));
        QCOMPARE(after[i][4], debit ? QStringLiteral("0") : QStringLiteral("1777"));
        // End_Day of both rewritten rows must have changed, which the 20 ms wait above makes
        // observable.
        QVERIFY(after[i][5] != before[i][5]);
    }
    // The voucher is shown again as written, the list on the changed line.
    QCOMPARE(f->mode(), QStringLiteral("2"));
    QCOMPARE(f->edSerial->text(), kFourLines);
    QCOMPARE(f->Query1->fieldAsString(QStringLiteral("serial_ttt")), kFourLines + QStringLiteral("03"));
    QCOMPARE(panelStates(f), QStringLiteral("v v vae v"));
    QCOMPARE(p->dr(Field::Ac_Text)->text(), QStringLiteral("credit's own"));
    QCOMPARE(hintOf(p->cr(Field::Cr_Amt)), QStringLiteral("1777"));
    // The focus rests on the Save button after a successful save.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->SaveBtn));
}

void TestVoucherEdit::changeThatFindsNoRowsWritesNothing_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("meanwhile");
    for (const QString& d : drivers()) {
        const QString l = driverLabel(d);
        QTest::newRow(qPrintable(l + "/another date typed")) << d << "date";
        QTest::newRow(qPrintable(l + "/line deleted by another program")) << d << "deleted";
        QTest::newRow(qPrintable(l + "/credit row deleted by another program")) << d << "credit";
    }
}

void TestVoucherEdit::changeThatFindsNoRowsWritesNothing()
{
    QFETCH(QString, driver);
    QFETCH(QString, meanwhile);
    Screen screen(driver);
    EntryForm* f = screen.f;
    clickListRow(f, kFourLines + QStringLiteral("03"));
    if (meanwhile == QLatin1String("date")) {
        // Typed, then straight into the list: the list keeps the old date.
        typeDate(f, QStringLiteral("2001-05-31"));
        clickListRow(f, kFourLines + QStringLiteral("03"));
        QCOMPARE(f->mode(), QStringLiteral("2"));
    } else {
        screen.database.exec(QStringLiteral("delete from Account_Zov_AA where Serial_Zov = '%1' and Serial_Bun = '03'%2")
                          .arg(kFourLines, meanwhile == QLatin1String("credit") ? QStringLiteral(" and Serial_CrDr = '02'")
                                                                                : QString()));
    }
    // Snapshot taken after the outside delete, so it holds whatever rows are left.
    const QList<QStringList> before = storedRows(screen.database, kFourLines);
    f->panel(3)->cr(Field::Ac_Text)->setText(QStringLiteral("lost?"));
    f->panel(3)->dr(Field::Ac_Text)->setText(QStringLiteral("lost?"));
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);

    // Exactly one message, and it must start with the line-3 not-found text; anything after that
    // prefix is not checked.
    QCOMPARE(screen.log.texts().size(), 1);
    QVERIFY2(screen.log.texts().at(0).startsWith(QStringLiteral("3라인을 찾지 못해 수정하지 않았습니다.")),
             qPrintable(screen.log.texts().at(0)));
    // Nothing is written, not even the debit row that still exists in the credit-only case.
    QCOMPARE(storedRows(screen.database, kFourLines), before);
}

void TestVoucherEdit::failedCheckOnADisabledLineKeepsTheFocus()
{
    QFETCH(QString, driver);
    // Another program stored a line with an amount but without accounts.
    const QString number = kDate + QStringLiteral("-00000005");
    Screen screen(driver, kDate, [&](TestDatabase& database) {
        for (const QString side : {QStringLiteral("01"), QStringLiteral("02")}) {
            database.insertVoucherRow(number, "01", side, kDate, "00000", "A006", QString(), QString(), 90);
            database.insertVoucherRow(number, "02", side, kDate, "00000", "A006", QStringLiteral("손익"), QString(), 10);
        }
    });
    EntryForm* f = screen.f;
    clickListRow(f, number + QStringLiteral("02"));
    QVERIFY(!f->panel(1)->isEnabled());
    const QList<QStringList> before = storedRows(screen.database, number);
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("1라인에 계정과목을 등록 하세요....")});
    // Panel 1 is disabled and cannot take the focus, so it stays on the Save button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->SaveBtn));
    QCOMPARE(storedRows(screen.database, number), before);
}

// The server answers a change's COMMIT and the connection breaks before the
// rest of its answer: the change is done, and the screen says so.
void TestVoucherEdit::changeWhoseCommitWasAnsweredBeforeTheCut()
{
    // Needs PostgreSQL; the relay cuts a TCP connection, which SQLite does not use.
    SKIP_WITHOUT_POSTGRES();
    Screen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    clickListRow(f, kFourLines + QStringLiteral("03"));
    QLineEdit* text = f->panel(3)->cr(Field::Ac_Text);
    text->setFocus();
    text->selectAll();
    typeText(QStringLiteral("changed debit"));
    // The form's database traffic goes through this relay from here on, so the earlier load is not
    // affected.
    auto relay = relayTheAlias(screen.database, 5);
    // The server's report of the COMMIT ("C", length, tag), the last word
    // before the end of the answer.
    relay->cutAt(QByteArray("C\0\0\0\x0b" "COMMIT", 12), TcpRelay::Cut::AfterServerBytes);
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);

    // The cut must really have happened, or the test would prove nothing.
    QVERIFY(relay->hasCut());
    // No message: the operator is not told of a failure.
    QCOMPARE(screen.log.texts(), QStringList());
    // Read over the test's own connection: the server kept the change.
    QCOMPARE(screen.database.scalar(QStringLiteral("select rtrim(Ac_Text) from Account_Zov_AA where Serial_Zov = '%1'"
                                                   " and Serial_Bun = '03' and Serial_CrDr = '01'")
                                        .arg(kFourLines))
                 .toString(),
             QStringLiteral("changed debit"));
    // Shown again as written, the list on the changed line.
    QCOMPARE(f->mode(), QStringLiteral("2"));
    QCOMPARE(f->edSerial->text(), kFourLines);
    QCOMPARE(f->Query1->fieldAsString(QStringLiteral("serial_ttt")), kFourLines + QStringLiteral("03"));
    QCOMPARE(f->panel(3)->cr(Field::Ac_Text)->text(), QStringLiteral("changed debit"));
}

void TestVoucherEdit::writeWhoseAnswerWasLost_data()
{
    QTest::addColumn<QString>("action");
    // QByteArray("COMMIT", 7) also takes the terminating zero byte, so the match covers the whole
    // word as sent.
    QTest::addColumn<QByteArray>("lastBytes"); // the program's bytes after which the connection is cut
    // The action word is also looked for in the message, after "다시 ".
    QTest::newRow("change") << "수정" << QByteArray("COMMIT", 7);
    QTest::newRow("delete") << "삭제" << QByteArray("   Delete");
}

// The connection is cut right after a change's COMMIT, or a delete, went out:
// the server made it, and the operator hears that it may have been made and
// may be made again, not that it failed.
void TestVoucherEdit::writeWhoseAnswerWasLost()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, lastBytes);
    SKIP_WITHOUT_POSTGRES();
    Screen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    clickListRow(f, kThreeLines + QStringLiteral("02"));
    const bool change = action == QStringLiteral("수정");
    if (change) {
        QLineEdit* text = f->panel(2)->cr(Field::Ac_Text);
        text->setFocus();
        text->selectAll();
        typeText(QStringLiteral("changed debit"));
    }
    auto relay = relayTheAlias(screen.database, 5);
    // The cut comes after these bytes leave the program, so the statement reaches the server but
    // its answer never comes back.
    relay->cutAt(lastBytes, TcpRelay::Cut::AfterProgramBytes);
    QTest::mouseClick(change ? f->SaveBtn : f->DeleteBtn, Qt::LeftButton);

    // On failure, prints the messages the form gave instead.
    QVERIFY2(relay->hasCut(), qPrintable(screen.log.texts().join(QLatin1Char('\n'))));
    QCOMPARE(screen.log.messages.size(), 1);
    const QString text = screen.log.texts().at(0);
    QVERIFY2(text.contains(QStringLiteral("확인하지 못했습니다")) && text.contains(QStringLiteral("다시 ") + action),
             qPrintable(text));
    // The server made it, once it has run what reached it.
    const QString made = change ? QStringLiteral("select count(*) from Account_Zov_AA where Serial_Zov = '%1'"
                                                 " and Serial_Bun = '02' and Serial_CrDr = '01' and rtrim(Ac_Text) = 'changed debit'")
                                : QStringLiteral("select 1 - count(*) from Account_Zov_AA where Serial_Zov = '%1'"
                                                 " and Serial_Bun = '02'");
    // The server may still be running the statement after the cut, so the check polls for up to 10
    // seconds, every 20 ms.
    QDeadlineTimer serverDone(10000);
    while (screen.database.scalar(made.arg(kThreeLines)).toInt() != 1 && !serverDone.hasExpired())
        QThread::msleep(20);
    QCOMPARE(screen.database.scalar(made.arg(kThreeLines)).toInt(), 1);
}

void TestVoucherEdit::deleteLeavesTheOtherLines()
{
    QFETCH(QString, driver);
    Screen screen(driver);
    EntryForm* f = screen.f;
    clickListRow(f, kThreeLines + QStringLiteral("02"));
    QTest::mouseClick(f->DeleteBtn, Qt::LeftButton);

    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(screen.database.rows(QStringLiteral("select Serial_Bun, Serial_CrDr from Account_Zov_AA"
                                                 " where Serial_Zov = '%1' order by Serial_Bun, Serial_CrDr")
                                      .arg(kThreeLines)),
             (QList<QStringList>{{"01", "01"}, {"01", "02"}, {"03", "01"}, {"03", "02"}}));
    // The list narrowed to the voucher, line 2's panel gone, still mode "2".
    QCOMPARE(f->Query1->recordCount(), 2);
    QVERIFY(listRow(f, kThreeLines + QStringLiteral("01")) >= 0 && listRow(f, kThreeLines + QStringLiteral("03")) >= 0);
    // Panel 2 is hidden but keeps its aqua colour and stays enabled.
    QCOMPARE(panelStates(f), QStringLiteral("v ae v ")); // line 2 hidden as it was
    QCOMPARE(f->mode(), QStringLiteral("2"));
    // The serial field is emptied, so no voucher is chosen any more.
    QVERIFY(f->edSerial->text().isEmpty());

    // Again without choosing a line: nothing more goes.
    QTest::mouseClick(f->DeleteBtn, Qt::LeftButton);
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("그리드의 레코드를 선택하세요....")});
    QCOMPARE(storedRowCount(screen.database, kThreeLines), 4);
}

void TestVoucherEdit::deleteOfTheLastLineGoesIdle()
{
    QFETCH(QString, driver);
    Screen screen(driver);
    EntryForm* f = screen.f;
    // The one-line voucher: deleting its only line leaves no voucher to show.
    clickListRow(f, kOneLine + QStringLiteral("01"));
    QTest::mouseClick(f->DeleteBtn, Qt::LeftButton);

    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(storedRowCount(screen.database, kOneLine), 0);
    // Mode "1" is the idle mode: Insert and Close open; Save, Delete and Print shut.
    QCOMPARE(f->mode(), QStringLiteral("1"));
    QVERIFY(f->InsertBtn->isEnabled() && f->CloseBtn->isEnabled());
    QVERIFY(!f->SaveBtn->isEnabled() && !f->DeleteBtn->isEnabled() && !f->PrintBtn->isEnabled());
    // All four panels shown and enabled, none aqua.
    QCOMPARE(panelStates(f), QStringLiteral("ve ve ve ve"));
    // The list is queried for the whole date again: the 8 rows less the deleted one.
    QCOMPARE(f->Query1->recordCount(), 7);
    QCOMPARE(listRow(f, kOneLine + QStringLiteral("01")), -1);
    // The panels are emptied, not left showing the deleted line.
    QVERIFY(f->panel(1)->cr(Field::Ac_ZovName)->text().isEmpty());
}

QTEST_MAIN(TestVoucherEdit)
#include "tst_voucher_edit.moc"
