// The entry form as the program block creates it: start-up state of each
// program, entry modes and buttons, clearing, Insert and Cancel, and a start
// whose database cannot be reached.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "print/PrintForm.h"
#include "platform/Centring.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace testsupport;

namespace {

// Only the names "Zov_Project7" and "Zov_Project9" are matched; any other name, including a
// misspelt one, falls back to the Zov_Project8 profile.
const Profile& profileByName(const QString& name)
{
    if (name == QLatin1String("Zov_Project7"))
        return profileZov_Project7();
    if (name == QLatin1String("Zov_Project9"))
        return profileZov_Project9();
    return profileZov_Project8();
}

// Walks the six buttons in a fixed order (Insert, Cancel, Save, Delete, Print, Close), so expected
// lists must follow that order for QCOMPARE to match.
QStringList enabledButtons(EntryForm* f)
{
    QStringList names;
    for (QPushButton* b : {f->InsertBtn, f->CancelBtn, f->SaveBtn, f->DeleteBtn, f->PrintBtn, f->CloseBtn})
        if (b->isEnabled())
            names << b->objectName();
    return names;
}

// The reset state checked after start-up and after Cancel: all four panels are shown, enabled and
// painted in the plain button-face colour, with no highlight left over.
void checkPanelsReset(EntryForm* f)
{
    for (int line = 1; line <= 4; ++line) {
        LinePanel* p = f->panel(line);
        QVERIFY(p->isVisible());
        QVERIFY(p->isEnabled());
        QCOMPARE(p->color(), btnFaceColor());
    }
}

// Hints are checked only on lookup fields, because clearing leaves the hint of other fields such
// as amounts in place (see clearKeepsWhatItMust).
void checkFieldsEmpty(EntryForm* f)
{
    QVERIFY(f->edSerial->text().isEmpty());
    for (int line = 1; line <= 4; ++line) {
        for (Row row : {Row::Debit, Row::Credit}) {
            for (Field field : kRowFields) {
                QLineEdit* e = f->panel(line)->edit(row, field);
                QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
                if (isLookupField(field))
                    QVERIFY2(hintOf(e).isEmpty(), qPrintable(e->objectName()));
            }
        }
    }
}

} // namespace

// Most slots have a _data twin, so QTest runs them once per data row; driver rows come from
// drivers() or addDriverRows().
class TestEntryForm : public QObject {
    Q_OBJECT
private slots:
    void startUpState_data();
    void startUpState();
    void emptyBranchTableChoosesNothing_data() { addDriverRows(); }
    void emptyBranchTableChoosesNothing();
    void otherFormsFollowTheFirstPaint_data();
    void otherFormsFollowTheFirstPaint();
    void unreachableDatabaseStillOpensTheForm();
    void buttonsFollowTheEntryMode_data();
    void buttonsFollowTheEntryMode();
    void clearKeepsWhatItMust();
    void insertOnlyMovesTheFocus();
    void cancelResetsWithoutRequery_data() { addDriverRows(); }
    void cancelResetsWithoutRequery();
};

// One row per driver and program, so three rows per driver, each named from the program and the
// driver's label.
void TestEntryForm::startUpState_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("driver");
    for (const QString& d : drivers())
        for (const char* p : {"Zov_Project7", "Zov_Project8", "Zov_Project9"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(p, driverLabel(d)))) << QString(p) << d;
}

void TestEntryForm::startUpState()
{
    QFETCH(QString, program);
    QFETCH(QString, driver);
    const Profile& profile = profileByName(program);
    // With the second argument set, the tables hold rows; emptyBranchTableChoosesNothing opens the
    // database without it and gets an empty branch list.
    TestDatabase database(driver, true);
    // Collects the messages the program raises while the log exists; a clean start-up raises none.
    MessageLog log;
    auto forms = startForms(profile);
    EntryForm* f = forms->entry;

    QVERIFY(log.messages.isEmpty());
    QCOMPARE(f->objectName(), profile.formInstance);
    QCOMPARE(f->windowTitle(), profile.caption);
    QCOMPARE(f->size(), QSize(995, 718));
    QCOMPARE(f->edDate->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(f->cbKubun->count(), 4);
    QCOMPARE(f->cbKubun->itemText(1), QString("부산지점/부산"));
    QCOMPARE(f->cbKubun->currentIndex(), 0);
    // Mode "1" is the idle mode: only Insert and Close are enabled, as buttonsFollowTheEntryMode
    // also checks.
    QCOMPARE(f->mode(), QString("1"));
    QCOMPARE(enabledButtons(f), QStringList({"InsertBtn", "CloseBtn"}));
    // Focus is checked by identity and by object name, so renaming the first field breaks this
    // check.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->firstField()));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("edCR_Ac_ZovName_01"));
    checkPanelsReset(f);
    checkFieldsEmpty(f);
    for (int line = 1; line <= 4; ++line) {
        QCOMPARE(f->panel(line)->serialBun()->text(), QStringLiteral("0%1").arg(line));
        QCOMPARE(f->panel(line)->crSerialCrDr()->text(), QString("01"));
        QCOMPARE(f->panel(line)->drSerialCrDr()->text(), QString("02"));
        // Each heading has the size of its text; the separator line its fixed height.
        for (QLabel* l : f->panel(line)->findChildren<QLabel*>()) {
            const QSize text = l->sizeHint();
            QCOMPARE(l->width(), text.width());
            // A label without a maximum height must match its text height; a label with one set
            // must be exactly that tall.
            QCOMPARE(l->height(), l->maximumHeight() == QWIDGETSIZE_MAX ? text.height() : l->maximumHeight());
        }
    }
    // The list holds today's line pairs of this program's form kind and the first branch.
    const int expected = database.scalar(QStringLiteral(
        "select count(*) from Account_Zov_AA where Date_Day = '%1' and Kubun_Bon = '00000' and Form_Kubun = '%2'"
        " and Serial_CrDr = '01'").arg(f->edDate->text(), profile.formKind)).toInt();
    // Guards against an empty seed, where a count of zero would make the list checks below pass
    // without testing anything.
    QVERIFY(expected > 0);
    QCOMPARE(f->Query1->recordCount(), expected);
    QCOMPARE(f->DBGrid1->model()->rowCount(), expected);
    // The grid shows the same rows as Query1, with the first row current.
    QCOMPARE(f->DBGrid1->currentIndex().row(), 0);
    // The dialogs exist, hidden, in the program's set; the print form too.
    for (int n = 1; n <= 7; ++n) {
        QVERIFY(forms->dialogs[n]);
        QCOMPARE(forms->dialogs[n]->objectName(), QStringLiteral("Form%1").arg(n));
        QVERIFY(!forms->dialogs[n]->isVisible());
    }
    QVERIFY(forms->print && !forms->print->isVisible());
}

// What the entry form saw of the other forms when it was first painted.
class FirstPaintProbe : public QObject {
public:
    // The filter goes on in the constructor, so the probe must be built before the entry form gets
    // its first paint event.
    explicit FirstPaintProbe(ProgramForms* forms) : m_forms(forms) { forms->entry->installEventFilter(this); }
    bool painted = false;
    bool othersAtFirstPaint = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only the first paint is recorded; later paints leave both flags as they were.
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            // Either the first dialog or the print form existing at that moment counts as "others
            // present".
            othersAtFirstPaint = m_forms->dialogs[1] || m_forms->print;
        }
        // Returning false lets the paint go on to the form unchanged.
        return false;
    }

private:
    ProgramForms* m_forms;
};

// Each driver gets two rows: one waits for the forms to appear on their own, the other clicks
// before any paint.
void TestEntryForm::otherFormsFollowTheFirstPaint_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("inputFirst");
    for (const QString& driver : drivers()) {
        QTest::newRow(qPrintable(driverLabel(driver) + QStringLiteral("/after the paint"))) << driver << false;
        QTest::newRow(qPrintable(driverLabel(driver) + QStringLiteral("/a click before the paint"))) << driver << true;
    }
}

// Start-up shows the entry form before it creates the dialogs and the print
// form, and no operator input gets in before them.
void TestEntryForm::otherFormsFollowTheFirstPaint()
{
    QFETCH(QString, driver);
    QFETCH(bool, inputFirst);
    TestDatabase database(driver, true);
    MessageLog log;
    auto forms = showProgramForms(profileZov_Project8());
    FirstPaintProbe probe(forms.get());
    QVERIFY(forms->entry->isVisible());
    // Right after the entry form is shown, neither dialog 1 nor the print form exists yet, so
    // their creation is deferred.
    QVERIFY(!forms->dialogs[1] && !forms->print);
    if (inputFirst) {
        // The click reaches the form with every other form already there.
        bool othersAtClick = false;
        // The entry form is the context object, and the handler checks the last dialog and the
        // print form, which together cover the whole set.
        QObject::connect(forms->entry->InsertBtn, &QPushButton::clicked, forms->entry,
                         [&] { othersAtClick = forms->dialogs[7] && forms->print; });
        QTest::mouseClick(forms->entry->InsertBtn, Qt::LeftButton);
        QVERIFY(othersAtClick);
    } else {
        // QTRY_VERIFY keeps the event loop running until the deferred creation finishes or the
        // timeout passes.
        QTRY_VERIFY(forms->print);
        QVERIFY(probe.painted);
        QVERIFY(!probe.othersAtFirstPaint);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    for (int n = 1; n <= 7; ++n) {
        QVERIFY(forms->dialogs[n]);
        QCOMPARE(forms->dialogs[n]->objectName(), QStringLiteral("Form%1").arg(n));
        QVERIFY(!forms->dialogs[n]->isVisible());
        // Each dialog is centred on the full screen geometry using its frame size, not its client
        // size.
        QCOMPARE(forms->dialogs[n]->pos(),
                 centredPosition(screen->geometry().size(), forms->dialogs[n]->frameGeometry().size()));
    }
    QVERIFY(!forms->print->isVisible());
    QVERIFY(log.messages.isEmpty());
}

void TestEntryForm::emptyBranchTableChoosesNothing()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    QCOMPARE(forms->entry->cbKubun->count(), 0);
    QCOMPARE(forms->entry->branchIndex(), -1);
    // With no branch chosen the index is -1, and the code built from it reads "-00001"; no rows
    // are listed and the mode is still idle.
    QCOMPARE(forms->entry->branchCode(), QString("-00001"));
    QCOMPARE(forms->entry->Query1->recordCount(), 0);
    QCOMPARE(forms->entry->mode(), QString("1"));
    QVERIFY(log.messages.isEmpty());
}

void TestEntryForm::unreachableDatabaseStillOpensTheForm()
{
    QTemporaryDir dir;
    writeAliasConfig(dir.path(), "QPSQL", "zov", "127.0.0.1", 1, "clerk");
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    QCOMPARE(log.messages.size(), 1);
    QCOMPARE(log.messages.first().first, msg::Kind::Error);
    // The single error must name the host so that the operator can see which server failed.
    QVERIFY2(log.messages.first().second.contains("127.0.0.1"), qPrintable(log.messages.first().second));
    QVERIFY(forms->entry->isVisible());
    // The creation steps after the failing statement were skipped.
    QCOMPARE(forms->entry->cbKubun->count(), 0);
    // An empty mode, not "1", shows that the step setting the idle mode never ran.
    QVERIFY(forms->entry->mode().isEmpty());
}

void TestEntryForm::buttonsFollowTheEntryMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("enabled");
    // The expected names follow enabledButtons' order; mode "4" enables the same buttons as mode
    // "3".
    QTest::newRow("1 idle") << "1" << QStringList{"InsertBtn", "CloseBtn"};
    QTest::newRow("2 stored line") << "2" << QStringList{"CancelBtn", "SaveBtn", "DeleteBtn", "PrintBtn", "CloseBtn"};
    QTest::newRow("3 new voucher") << "3" << QStringList{"CancelBtn", "SaveBtn", "CloseBtn"};
    QTest::newRow("4 changes nothing") << "4" << QStringList{"CancelBtn", "SaveBtn", "CloseBtn"};
}

void TestEntryForm::buttonsFollowTheEntryMode()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, enabled);
    EntryForm f(profileZov_Project8());
    // Applying mode "3" first means each row begins from a different state, so the "1" row proves
    // buttons are switched both on and off.
    f.setMode("3");
    f.pEnabledBtn();
    f.setMode(mode);
    f.pEnabledBtn();
    QCOMPARE(enabledButtons(&f), enabled);
}

void TestEntryForm::clearKeepsWhatItMust()
{
    // Built directly, with no database and no startForms, so only the widgets' own behaviour is
    // tested.
    EntryForm f(profileZov_Project8());
    LinePanel* p = f.panel(3);
    p->cr(Field::Sawon_Name)->setText("홍길동");
    setHint(p->cr(Field::Sawon_Name), "S001");
    p->cr(Field::Cr_Amt)->setText("  1,000");
    // Both fields get text and a hint, so pClear can be seen clearing the name's hint while
    // leaving the amount's hint in place.
    setHint(p->cr(Field::Cr_Amt), "1000");
    f.edSerial->setText("2001-05-30-00000001");
    f.pClear();
    QVERIFY(p->cr(Field::Sawon_Name)->text().isEmpty());
    QVERIFY(hintOf(p->cr(Field::Sawon_Name)).isEmpty());
    QVERIFY(p->cr(Field::Cr_Amt)->text().isEmpty());
    // The amount text is cleared but its hint "1000" survives.
    QCOMPARE(hintOf(p->cr(Field::Cr_Amt)), QString("1000"));
    QVERIFY(f.edSerial->text().isEmpty());
    // The panel number is not part of the cleared data; panel 3 keeps "03".
    QCOMPARE(p->serialBun()->text(), QString("03"));
}

void TestEntryForm::insertOnlyMovesTheFocus()
{
    TestDatabase database("QSQLITE", true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    // Focus is first moved to the date so that the check below shows Insert moved it back.
    f->edDate->setFocus();
    QTest::mouseClick(f->InsertBtn, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->firstField()));
    // Insert neither changes the mode nor the buttons; moving the focus is all it does.
    QCOMPARE(f->mode(), QString("1"));
    QCOMPARE(enabledButtons(f), QStringList({"InsertBtn", "CloseBtn"}));
}

void TestEntryForm::cancelResetsWithoutRequery()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    MessageLog log;
    auto forms = startForms(profileZov_Project8());
    EntryForm* f = forms->entry;
    // Taken before the extra row is inserted; the final comparison uses this count to check
    // Cancel.
    const int listed = f->Query1->recordCount();
    // A stored line chosen: one panel highlighted, others hidden.
    f->setMode("2");
    f->pEnabledBtn();
    f->panel(2)->setColor(aquaColor());
    f->panel(1)->setEnabled(false);
    f->panel(3)->hide();
    f->panel(4)->hide();
    f->panel(2)->cr(Field::Ac_Text)->setText("memo");
    // A row dated today for branch 00000 is added without the form knowing; the count staying at
    // listed is this test's evidence that Cancel did not re-read Query1.
    database.insertVoucherRow("2099-01-01-00000001", "01", "01", f->edDate->text(), "00000", "A006", "x", "new", 5);
    QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    QCOMPARE(f->mode(), QString("1"));
    QCOMPARE(enabledButtons(f), QStringList({"InsertBtn", "CloseBtn"}));
    checkPanelsReset(f);
    checkFieldsEmpty(f);
    QCOMPARE(f->Query1->recordCount(), listed);
}

// The generated moc file is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEntryForm)
#include "tst_entry_form.moc"
