// Leaving the entry form's fields: lookup launchers with the header check and
// leave guard, the amount cells, the description copy and the focus routing.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "text/sh_unit.h"
#include "lookup/LookupDialog.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QTest>

using namespace testsupport;

class TestLaunchers : public QObject {
    Q_OBJECT
private slots:
    void accountFieldToClientField_data();
    void accountFieldToClientField();
    void bothHeaderChecksFail();
    void leaveGuardKeepsTheCode_data();
    void leaveGuardKeepsTheCode();
    void blankAttributeFieldOpensNothing();
    void amountExit_data();
    void amountExit();
    void amountThatIsNoNumberChangesNothing();
    void amountClickInStoredLineMode();
    void descriptionCopyAndFocusRouting();
};

void TestLaunchers::accountFieldToClientField_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("modeAfter");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("opened");
    for (const QString& d : drivers()) {
        const QString l = driverLabel(d);
        QTest::newRow(qPrintable(l + " idle")) << d << "1" << "" << "3" << QStringList() << true;
        QTest::newRow(qPrintable(l + " stored line")) << d << "2" << "" << "2" << QStringList() << true;
        QTest::newRow(qPrintable(l + " nine-character date")) << d << "1" << "2026-1-05" << "3"
                                                              << QStringList{"기준일자를 선택하세요."} << false;
    }
}

void TestLaunchers::accountFieldToClientField()
{
    QFETCH(QString, driver);
    QFETCH(QString, mode);
    QFETCH(QString, date);
    QFETCH(QString, modeAfter);
    QFETCH(QStringList, messages);
    QFETCH(bool, opened);
    TestDatabase database(driver, true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    if (!date.isEmpty())
        f->edDate->setText(date);
    f->setMode(mode);
    QLineEdit* account = f->panel(2)->cr(Field::Ac_ZovName);
    account->setFocus();
    // Leaving line 1's account field on the way here opened the dialog for line 1.
    forms->dialogs[1]->hide();
    log.clear();
    account->setText("손 익");
    pressKey(Qt::Key_Tab);
    QCOMPARE(log.texts(), messages);
    QCOMPARE(f->mode(), modeAfter);
    QCOMPARE(f->SaveBtn->isEnabled(), true);
    LookupDialog* form1 = forms->dialogs[1];
    QCOMPARE(form1->isVisible(), opened);
    if (opened) {
        QCOMPARE(hintOf(form1->edSearch), QString("2"));
        QCOMPARE(form1->edSearch->text(), QString("손 익"));
        QVERIFY(form1->Query1->recordCount() > 0);
        QVERIFY(!forms->dialogs[7]->isVisible());
    } else {
        QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->edDate));
    }
}

void TestLaunchers::bothHeaderChecksFail()
{
    TestDatabase database("QSQLITE", true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    forms->dialogs[1]->hide();
    f->cbKubun->setEditText("없는 지점");
    f->edDate->setText("2026-1-5");
    QLineEdit* account = f->panel(1)->dr(Field::Ac_ZovName);
    account->setFocus();
    forms->dialogs[7]->hide();
    log.clear();
    pressKey(Qt::Key_Tab);
    QCOMPARE(log.texts(), QStringList({"본지점 구분을 선택하세요.", "기준일자를 선택하세요."}));
    QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->edDate));
    // The branch field's own exit ran on the way and reset the form; the check then starts a voucher.
    QCOMPARE(f->mode(), QString("3"));
    QVERIFY(!forms->dialogs[7]->isVisible());
}

void TestLaunchers::leaveGuardKeepsTheCode_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("launches");
    QTest::newRow("save button") << "SaveBtn" << false;
    QTest::newRow("date") << "edDate" << false;
    QTest::newRow("list") << "DBGrid1" << false;
    QTest::newRow("insert button") << "InsertBtn" << true;
    QTest::newRow("cancel button") << "CancelBtn" << true;
    QTest::newRow("amount") << "edCR_Cr_Amt_01" << true;
}

void TestLaunchers::leaveGuardKeepsTheCode()
{
    QFETCH(QString, target);
    QFETCH(bool, launches);
    TestDatabase database("QSQLITE", true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    f->setMode("3");
    f->pEnabledBtn();
    f->InsertBtn->setEnabled(true);
    QLineEdit* employee = f->panel(1)->cr(Field::Sawon_Name);
    employee->setFocus();
    employee->setText("김");
    setHint(employee, "E001");
    f->findChild<QWidget*>(target)->setFocus();
    QCOMPARE(hintOf(employee).isEmpty(), launches);
    QCOMPARE(forms->dialogs[3]->isVisible(), launches);
    QCOMPARE(employee->text(), QString("김"));
    QVERIFY(log.messages.isEmpty());
}

void TestLaunchers::blankAttributeFieldOpensNothing()
{
    TestDatabase database("QSQLITE", true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    QLineEdit* client = f->panel(3)->cr(Field::Kubun_Name);
    client->setFocus();
    client->setText("   ");
    setHint(client, "C1");
    setHint(f->panel(3)->dr(Field::Kubun_Name), "C1");
    pressKey(Qt::Key_Tab);
    // The code is dropped and the dialog prepared, but nothing is searched or shown.
    QVERIFY(hintOf(client).isEmpty());
    QCOMPARE(hintOf(f->panel(3)->dr(Field::Kubun_Name)), QString("C1"));
    QCOMPARE(hintOf(forms->dialogs[2]->edSearch), QString("3"));
    QVERIFY(!forms->dialogs[2]->isVisible());
}

void TestLaunchers::amountExit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    const QString zero = QString(27, ' ') + "0";
    QTest::newRow("empty") << "" << zero << zero;
    QTest::newRow("1234567") << "1234567" << QString(16, ' ') + "1,234,567" << QString(16, ' ') + "1,234,567";
    // The plain text 1234.6 has six characters, 1235 four: same value, other blanks.
    QTest::newRow("1234.6") << "1234.6" << QString(18, ' ') + "1,235" << QString(21, ' ') + "1,235";
    QTest::newRow("-500") << "-500" << QString(22, ' ') + "-500" << QString(22, ' ') + "-500";
    QTest::newRow("sixteen digits") << "1234567890123456" << "" << zero;
    QTest::newRow("long fraction") << "0.123456789012345" << "" << zero;
}

void TestLaunchers::amountExit()
{
    QFETCH(QString, typed);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    EntryForm f(profileZov_Project8());
    f.show();
    QApplication::setActiveWindow(&f);
    LinePanel* p = f.panel(2);
    p->cr(Field::Cr_Amt)->setFocus();
    p->cr(Field::Cr_Amt)->setText(typed);
    p->dr(Field::Ac_ZovName)->setFocus();
    const QString zero = QString(27, ' ') + "0";
    QCOMPARE(p->cr(Field::Cr_Amt)->text(), debit);
    QCOMPARE(p->cr(Field::Dr_Amt)->text(), zero);
    QCOMPARE(p->dr(Field::Cr_Amt)->text(), zero);
    QCOMPARE(p->dr(Field::Dr_Amt)->text(), credit);
}

void TestLaunchers::amountThatIsNoNumberChangesNothing()
{
    MessageLog log;
    EntryForm f(profileZov_Project8());
    f.show();
    QApplication::setActiveWindow(&f);
    LinePanel* p = f.panel(1);
    p->cr(Field::Cr_Amt)->setFocus();
    p->cr(Field::Cr_Amt)->setText("1-2");
    p->cr(Field::Ac_Text)->setFocus();
    QCOMPARE(log.texts(), QStringList{"'1-2' is not a valid floating point value"});
    QCOMPARE(p->cr(Field::Cr_Amt)->text(), QString("1-2"));
    QVERIFY(p->dr(Field::Dr_Amt)->text().isEmpty());
}

void TestLaunchers::amountClickInStoredLineMode()
{
    EntryForm f(profileZov_Project8());
    f.show();
    QApplication::setActiveWindow(&f);
    QLineEdit* amount = f.panel(1)->cr(Field::Cr_Amt);
    const QString shown = Str_AmountText(1234567);
    for (const char* mode : {"1", "3", "2"}) {
        f.setMode(mode);
        amount->setText(shown);
        QTest::mouseClick(amount, Qt::LeftButton);
        QCOMPARE(amount->text(), QString(mode) == "2" ? QString("1234567") : shown);
    }
    QCOMPARE(amount->selectedText(), QString("1234567"));
    QTest::mouseClick(amount, Qt::LeftButton);
    QCOMPARE(amount->text(), QString("1234567"));
}

void TestLaunchers::descriptionCopyAndFocusRouting()
{
    TestDatabase database("QSQLITE", true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    LinePanel* p = f->panel(1);
    p->dr(Field::Ac_Text)->setText("typed before");
    p->cr(Field::Ac_Text)->setFocus();
    p->cr(Field::Ac_Text)->setText("급여 대체");
    f->edDate->setFocus();
    QCOMPARE(p->dr(Field::Ac_Text)->text(), QString("급여 대체"));

    // Line 4 always heads for Save; in idle mode Save refuses and the focus stays on the bar.
    f->setMode("1");
    f->pEnabledBtn();
    f->panel(4)->dr(Field::Item_Name)->setFocus();
    f->edDate->setFocus();
    QCOMPARE(f->focusWidget()->objectName(), QString("Panel7"));
    f->setMode("3");
    f->pEnabledBtn();
    f->panel(4)->dr(Field::Item_Name)->setFocus();
    f->edDate->setFocus();
    QCOMPARE(f->focusWidget()->objectName(), QString("SaveBtn"));
    // Lines 1 to 3 only in stored-line mode towards the list.
    f->panel(1)->dr(Field::Item_Name)->setFocus();
    f->DBGrid1->setFocus();
    QCOMPARE(f->focusWidget()->objectName(), QString("DBGrid1"));
    f->setMode("2");
    f->panel(1)->dr(Field::Item_Name)->setFocus();
    f->DBGrid1->setFocus();
    QCOMPARE(f->focusWidget()->objectName(), QString("SaveBtn"));
    QVERIFY(log.messages.isEmpty());
}

QTEST_MAIN(TestLaunchers)
#include "tst_launchers.moc"
