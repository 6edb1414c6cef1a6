// Saving a new voucher through the real entry form: the checks with their
// messages and focus, the rows written, the list afterwards, and what a
// failure leaves behind (nothing) on SQLite and PostgreSQL.

#include "TcpRelay.h"
#include "TestSupport.h"

#include "db/Database.h"
#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "lookup/LookupDialog.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

using namespace testsupport;

namespace {

const QString kDate = QStringLiteral("2001-05-30");

// Fields filled as a hand-back from a lookup dialog fills them.
void choose(QLineEdit* e, const QString& code, const QString& name)
{
    e->setText(name);
    setHint(e, code);
}

// The operator's way to a new voucher: the date typed, Insert pressed, the
// first account typed and left for the client field (which starts the
// voucher), then the account chosen by a double click in its dialog.
void startVoucher(ProgramForms& forms)
{
    EntryForm* f = forms.entry;
    showDate(f, kDate);
    QLineEdit* account = f->panel(1)->cr(Field::Ac_ZovName);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(account));
    commitText(QStringLiteral("손익"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(f->mode(), QStringLiteral("3"));
    LookupDialog* form1 = forms.dialogs[1];
    QVERIFY(form1->isVisible());
    QTest::mouseDClick(form1->DBGrid1->viewport(), Qt::LeftButton, {},
                       form1->DBGrid1->visualRect(form1->DBGrid1->model()->index(0, 0)).center());
    QVERIFY(!form1->isVisible());
    QCOMPARE(account->text(), QStringLiteral("손익"));
    QCOMPARE(hintOf(account), QStringLiteral("40101001000"));
    QApplication::setActiveWindow(f);
}

// Types an amount into a line's debit amount field; the next focus move formats it.
void typeAmount(EntryForm* f, int line, const QString& amount)
{
    QLineEdit* e = f->panel(line)->cr(Field::Cr_Amt);
    e->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
    typeText(amount);
}

void chooseAccounts(EntryForm* f, int line, bool debit = true, bool credit = true)
{
    if (debit)
        choose(f->panel(line)->cr(Field::Ac_ZovName), QStringLiteral("40101001000"), QStringLiteral("손익"));
    if (credit)
        choose(f->panel(line)->dr(Field::Ac_ZovName), QStringLiteral("40201001000"), QStringLiteral("상품매출"));
}

// A line as the operator completes it: an amount, then both accounts.
void fillLine(EntryForm* f, int line, const QString& amount)
{
    typeAmount(f, line, amount);
    chooseAccounts(f, line);
}

// The server refuses a row whose description says so.
void refuseRowsMarkedRefuse(TestDatabase& database)
{
    if (database.isPostgres()) {
        database.exec(QStringLiteral(
            "create function refuse_row() returns trigger language plpgsql as $$ begin"
            " if rtrim(new.Ac_Text) = 'refuse' then raise exception 'row refused by the server'; end if;"
            " return new; end $$"));
        database.exec(QStringLiteral("create trigger refuse before insert on Account_Zov_AA for each row"
                                     " execute function refuse_row()"));
    } else {
        database.exec(QStringLiteral("create trigger refuse before insert on Account_Zov_AA"
                                     " when rtrim(new.Ac_Text) = 'refuse'"
                                     " begin select raise(abort, 'row refused by the server'); end"));
    }
}

int voucherRows(TestDatabase& database)
{
    return database.scalar(QStringLiteral("select count(*) from Account_Zov_AA where Date_Day = '%1'").arg(kDate)).toInt();
}

void pressSave(EntryForm* f) { QTest::mouseClick(f->SaveBtn, Qt::LeftButton); }

// A short limit on every wait for the server.
constexpr int kStatementTimeout = 2;

// The screen after a save: idle again, emptied, and the list of `listRows`
// rows on the last line written.
void checkScreenAfterSave(EntryForm* f, int listRows, const QString& lastLineWritten)
{
    QCOMPARE(f->mode(), QStringLiteral("1"));
    QVERIFY(f->InsertBtn->isEnabled() && !f->SaveBtn->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->InsertBtn));
    QVERIFY(f->edSerial->text().isEmpty());
    for (LinePanel* p : f->panels)
        QVERIFY(p->cr(Field::Cr_Amt)->text().isEmpty());
    QCOMPARE(f->Query1->recordCount(), listRows);
    QCOMPARE(f->Query1->fieldAsString(QStringLiteral("serial_ttt")), lastLineWritten);
    QCOMPARE(f->DBGrid1->currentIndex().row(), f->Query1->recNo());
}

// The operator's voucher is still on the screen, unsaved.
void checkVoucherKept(EntryForm* f)
{
    QCOMPARE(f->mode(), QStringLiteral("3"));
    QVERIFY(f->edSerial->text().isEmpty());
    QVERIFY(!f->panel(1)->cr(Field::Cr_Amt)->text().isEmpty());
    QCOMPARE(hintOf(f->panel(1)->dr(Field::Ac_ZovName)), QStringLiteral("40201001000"));
}

// The alias reached through a new relay with `statementTimeout`, and the
// program's session opened through it: the date's list is shown again.
std::unique_ptr<TcpRelay> openSessionThroughRelay(FormsOnDatabase& screen, int statementTimeout)
{
    auto relay = relayTheAlias(screen.database, statementTimeout);
    screen.f->pQuery();
    return relay;
}

// Nothing of the voucher was written and it is still on the screen; saved
// again, its `rows` are written.
void checkKeptAndSavedAgain(FormsOnDatabase& screen, int rows)
{
    QCOMPARE(voucherRows(screen.database), 0);
    checkVoucherKept(screen.f);
    screen.log.clear();
    pressSave(screen.f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(voucherRows(screen.database), rows);
}

// The demo database on one server, changed by `prepare`, and a new voucher
// started on it with its first account chosen.
struct NewVoucherScreen : FormsOnDatabase {
    explicit NewVoucherScreen(const QString& driver, const std::function<void(TestDatabase&)>& prepare = {})
        : FormsOnDatabase(driver, true, prepare)
    {
        startVoucher(*forms);
    }
};

} // namespace

class TestVoucherSave : public QObject {
    Q_OBJECT
private slots:
    void linesOneAndThree_data() { addDriverRows(); }
    void linesOneAndThree();
    void checksStopTheSave_data();
    void checksStopTheSave();
    void failureAtTheThirdInsertLeavesNothing_data() { addDriverRows(); }
    void failureAtTheThirdInsertLeavesNothing();
    void frozenSaverMakesTheSaveGiveUp_data() { addDriverRows(); }
    void frozenSaverMakesTheSaveGiveUp();
    void emptyFieldsAreStoredAsEmptyTexts_data() { addDriverRows(); }
    void emptyFieldsAreStoredAsEmptyTexts();
    void refusedAmountStopsTheSaveWithOneBox_data() { addDriverRows(); }
    void refusedAmountStopsTheSaveWithOneBox();
    void lostCommitAnswerIsSettled_data();
    void lostCommitAnswerIsSettled();
    void silentServerMakesTheSaveGiveUp();
    void lockWaitIsToldAsSuchWhateverTheStatementTimeout();
    void endedSessionIsToldInOwnWords_data();
    void endedSessionIsToldInOwnWords();
};

void TestVoucherSave::linesOneAndThree()
{
    QFETCH(QString, driver);
    NewVoucherScreen screen(driver);
    EntryForm* f = screen.f;
    typeAmount(f, 1, QStringLiteral("1235"));
    typeAmount(f, 3, QStringLiteral("1234567"));
    chooseAccounts(f, 1, false, true);
    chooseAccounts(f, 3);
    choose(f->panel(3)->cr(Field::Buser_Name), QStringLiteral("B01"), QStringLiteral("관리부"));
    f->panel(3)->cr(Field::Ac_Text)->setText(QStringLiteral("back\\slash '인용' 적요"));
    // A client chosen and then emptied by the operator passes.
    choose(f->panel(1)->cr(Field::Kubun_Name), QStringLiteral("S0001"), QString());
    pressSave(f);

    QCOMPARE(screen.log.texts(), QStringList());
    const QString number = kDate + QStringLiteral("-00000001");
    const QList<QStringList> rows = screen.database.rows(QStringLiteral(
        "select Serial, Serial_Zov, Serial_Bun, Serial_CrDr, Month_Char, Year_Char, Date_Day, Kubun_Bon, Form_Kubun,"
        " Ac_ZovCode, Ac_ZovName, Ac_Text, Buser_Code, Buser_Name, Cr_Amt, Dr_Amt"
        " from Account_Zov_AA where Date_Day = '2001-05-30' order by Serial_Bun, Serial_CrDr"));
    const QString key = QStringLiteral("AA*00000*3*") + number;
    QCOMPARE(rows, (QList<QStringList>{
        {key + "*01*A006*01", number, "01", "01", "05", "2001", kDate, "00000", "A006", "40101001000", "손익", "", "", "", "1235", "0"},
        {key + "*01*A006*02", number, "01", "02", "05", "2001", kDate, "00000", "A006", "40201001000", "상품매출", "", "", "", "0", "1235"},
        {key + "*03*A006*01", number, "03", "01", "05", "2001", kDate, "00000", "A006", "40101001000", "손익",
         "back\\slash '인용' 적요", "B01", "관리부", "1234567", "0"},
        // The credit row's description is its own field: not copied here since the debit one was never left.
        {key + "*03*A006*02", number, "03", "02", "05", "2001", kDate, "00000", "A006", "40201001000", "상품매출", "", "",
         "", "0", "1234567"},
    }));
    checkScreenAfterSave(f, 2, number + QStringLiteral("03"));

    // The next voucher of the date takes the next number.
    startVoucher(*screen.forms);
    fillLine(f, 1, QStringLiteral("5"));
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(screen.database
                 .scalar(QStringLiteral("select max(Serial_Zov) from Account_Zov_AA where Date_Day = '2001-05-30'"))
                 .toString()
                 .trimmed(),
             kDate + QStringLiteral("-00000002"));
}

void TestVoucherSave::checksStopTheSave_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    for (const QString& d : drivers()) {
        auto row = [&](const char* name) {
            return std::ref(QTest::newRow(qPrintable(driverLabel(d) + QLatin1Char('/') + QLatin1String(name))) << d);
        };
        row("line 3 without credit account") << "amount3 debit3" << "3라인에 계정과목을 등록 하세요...." << "edDR_Ac_ZovName_03";
        row("line 3 without debit account") << "amount3 credit3" << "3라인에 계정과목을 등록 하세요...." << "edCR_Ac_ZovName_03";
        row("account typed, not chosen") << "amount3 typed3 credit3" << "3라인에 계정과목을 등록 하세요...." << "edCR_Ac_ZovName_03";
        row("department typed on a line without amount") << "typedDept2"
                                                           << "2라인에 부서이름의 코드를 등록 하세요...." << "edCR_Buser_Name_02";
        row("item typed on line 1") << "typedItem1" << "1라인에 아이템 명의 코드를 등록 하세요...." << "edCR_Item_Name_01";
        row("description longer than its column") << "longText3 amount3 debit3 credit3"
                                                   << "3라인 차변 적요이(가) 너무 깁니다. 200자까지 저장할 수 있습니다...."
                                                   << "edCR_Ac_Text_03";
        row("client name longer than its column, credit row") << "longClient3 amount3 debit3 credit3"
                                                               << "3라인 대변 거래처및은행명이(가) 너무 깁니다. 200자까지 저장할 수 있습니다...."
                                                               << "edDR_Kubun_Name_03";
    }
}

void TestVoucherSave::checksStopTheSave()
{
    QFETCH(QString, driver);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    NewVoucherScreen screen(driver);
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("100"));
    const QStringList steps = setup.split(QLatin1Char(' '));
    if (steps.contains(QStringLiteral("amount3")))
        typeAmount(f, 3, QStringLiteral("300"));
    f->SaveBtn->setFocus(); // formats the amount typed last
    if (steps.contains(QStringLiteral("debit3")))
        chooseAccounts(f, 3, true, false);
    if (steps.contains(QStringLiteral("credit3")))
        chooseAccounts(f, 3, false, true);
    if (steps.contains(QStringLiteral("typed3")))
        f->panel(3)->cr(Field::Ac_ZovName)->setText(QStringLiteral("손익"));
    if (steps.contains(QStringLiteral("typedDept2")))
        f->panel(2)->cr(Field::Buser_Name)->setText(QStringLiteral("관리부"));
    if (steps.contains(QStringLiteral("typedItem1")))
        f->panel(1)->cr(Field::Item_Name)->setText(QStringLiteral("품목"));
    // Hangul and an emoji: the limit counts characters, not bytes or UTF-16 units.
    if (steps.contains(QStringLiteral("longText3"))) {
        f->panel(1)->cr(Field::Ac_Text)->setText(QString(199, QChar(0xAC00)) + QStringLiteral("😀"));
        f->panel(1)->dr(Field::Ac_Text)->setText(QString(200, QChar(0xAC00)));
        f->panel(3)->cr(Field::Ac_Text)->setText(QString(200, QChar(0xAC00)) + QStringLiteral("😀"));
    }
    if (steps.contains(QStringLiteral("longClient3")))
        choose(f->panel(3)->dr(Field::Kubun_Name), QStringLiteral("S0001"), QString(201, QLatin1Char('x')));
    pressSave(f);

    QCOMPARE(screen.log.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(f->mode(), QStringLiteral("3"));
    QCOMPARE(voucherRows(screen.database), 0);
    QVERIFY(!f->panel(1)->cr(Field::Cr_Amt)->text().isEmpty());
    // The lines left without an amount were set to "0"; that is all a failed check changes.
    QCOMPARE(f->panel(4)->cr(Field::Cr_Amt)->text(), QStringLiteral("0"));
    QCOMPARE(f->panel(4)->dr(Field::Dr_Amt)->text(), QStringLiteral("0"));
}

void TestVoucherSave::failureAtTheThirdInsertLeavesNothing()
{
    QFETCH(QString, driver);
    // The refused row is the third insert of a voucher whose line 2 carries it.
    NewVoucherScreen screen(driver, refuseRowsMarkedRefuse);
    EntryForm* f = screen.f;
    for (int line : {1, 2, 3})
        typeAmount(f, line, QString::number(line * 100));
    for (int line : {1, 2, 3})
        chooseAccounts(f, line);
    f->panel(2)->cr(Field::Ac_Text)->setText(QStringLiteral("refuse"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        screen.log.clear();
        pressSave(f);
        QCOMPARE(screen.log.messages.size(), 1);
        QCOMPARE(screen.log.messages.at(0).first, msg::Kind::Error);
        QVERIFY2(screen.log.texts().at(0).contains(QStringLiteral("row refused by the server")),
                 qPrintable(screen.log.texts().at(0)));
        QVERIFY2(!screen.log.texts().at(0).contains(QStringLiteral("Unable to free")),
                 qPrintable(screen.log.texts().at(0)));
        QCOMPARE(voucherRows(screen.database), 0);
        // The operator's voucher is still on screen, unnumbered.
        QCOMPARE(f->mode(), QStringLiteral("3"));
        QVERIFY(f->edSerial->text().isEmpty());
        QCOMPARE(f->panel(2)->cr(Field::Ac_Text)->text(), QStringLiteral("refuse"));
        QCOMPARE(hintOf(f->panel(3)->dr(Field::Ac_ZovName)), QStringLiteral("40201001000"));
        QVERIFY(!QApplication::overrideCursor());
    }
    if (screen.database.isPostgres()) {
        // Nothing was left prepared on the program's connection by the failures.
        db::Query prepared(QStringLiteral("Query_Sql"));
        prepared.setSql({QStringLiteral("select count(*) as n from pg_prepared_statements"),
                         QStringLiteral("where statement not like '%pg_prepared_statements%'")});
        prepared.open();
        QCOMPARE(prepared.fieldAsInteger(QStringLiteral("n")), 0);
    }
    // Mended, the same screen saves with the number the failures left free.
    f->panel(2)->cr(Field::Ac_Text)->setText(QStringLiteral("accepted"));
    screen.log.clear();
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(voucherRows(screen.database), 6);
    QCOMPARE(screen.database
                 .scalar(QStringLiteral("select count(distinct Serial_Zov) from Account_Zov_AA where Serial_Zov = '%1'")
                             .arg(kDate + QStringLiteral("-00000001")))
                 .toInt(),
             1);
}

void TestVoucherSave::frozenSaverMakesTheSaveGiveUp()
{
    QFETCH(QString, driver);
    NewVoucherScreen screen(driver);
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("700"));

    // Another program froze in the middle of a save of the same date.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOV_ACCOUNT_CONFIG"), screen.database.configPath());
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(ZOV_ALLOT_WORKER), {QStringLiteral("--hold"), kDate, QStringLiteral("120")});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

    pressSave(f);
    // The save gave up while the frozen program still holds on.
    QCOMPARE(holder.state(), QProcess::Running);
    QCOMPARE(screen.log.messages.size(), 1);
    QVERIFY2(screen.log.texts().at(0).contains(QStringLiteral("기다렸으나")), qPrintable(screen.log.texts().at(0)));
    QCOMPARE(voucherRows(screen.database), 0);
    QCOMPARE(f->mode(), QStringLiteral("3"));
    QCOMPARE(hintOf(f->panel(1)->dr(Field::Ac_ZovName)), QStringLiteral("40201001000"));

    // Once it is gone, the same screen saves.
    holder.kill();
    holder.waitForFinished();
    screen.log.clear();
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(voucherRows(screen.database), 2);
}

void TestVoucherSave::emptyFieldsAreStoredAsEmptyTexts()
{
    QFETCH(QString, driver);
    NewVoucherScreen screen(driver);
    EntryForm* f = screen.f;
    // Only the amount and the accounts: every other code was never chosen.
    fillLine(f, 1, QStringLiteral("100"));
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(voucherRows(screen.database), 2);

    // The saved line chosen in the list and written back unchanged.
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {},
                      f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 2)).center());
    QCOMPARE(f->mode(), QStringLiteral("2"));
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());

    // Other programs read these rows: an empty field is '' there, never NULL.
    const QSqlRecord columns = screen.database.fixture().record(QStringLiteral("account_zov_aa"));
    QStringList nullTests;
    for (int i = 0; i < columns.count(); ++i) {
        if (columns.field(i).metaType().id() == QMetaType::QString)
            nullTests << columns.fieldName(i) + QStringLiteral(" is null");
    }
    QVERIFY(nullTests.size() >= 20);
    const QList<QStringList> nulls = screen.database.rows(
        QStringLiteral("select Serial from Account_Zov_AA where ") + nullTests.join(QStringLiteral(" or ")));
    QCOMPARE(nulls, QList<QStringList>());
}

void TestVoucherSave::refusedAmountStopsTheSaveWithOneBox()
{
    QFETCH(QString, driver);
    NewVoucherScreen screen(driver);
    EntryForm* f = screen.f;
    // A minus sign inside the amount gets past the key filter; the save's
    // shortcut is pressed with the focus still in the amount.
    fillLine(f, 1, QStringLiteral("1-2"));
    // The dialog that gave the account is gone: the window system makes the
    // entry form the active window, with the focus still in the amount.
    QApplication::processEvents();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->panel(1)->cr(Field::Cr_Amt)));
    QSignalSpy clicked(f->SaveBtn, &QPushButton::clicked);
    pressKey(Qt::Key_S, Qt::AltModifier);
    // The shortcut clicks the button a moment later, as it shows the press.
    QTRY_COMPARE(clicked.size(), 1);

    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("'1-2' is not a valid floating point value")});
    QCOMPARE(voucherRows(screen.database), 0);
    QCOMPARE(f->mode(), QStringLiteral("3"));
    QCOMPARE(f->panel(1)->cr(Field::Cr_Amt)->text(), QStringLiteral("1-2"));
    // The amount's exit ran as the focus moved to the save button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->SaveBtn));
    QVERIFY(!QApplication::overrideCursor());
}

void TestVoucherSave::lostCommitAnswerIsSettled_data()
{
    QTest::addColumn<TcpRelay::Cut>("cut");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("silentAfterLogin");
    QTest::addColumn<int>("statementTimeout");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("cut right after the COMMIT went out")
        << TcpRelay::Cut::AfterProgramBytes << true << false << kStatementTimeout << "saved";
    QTest::newRow("cut right before the COMMIT went out")
        << TcpRelay::Cut::BeforeProgramBytes << true << false << kStatementTimeout << "not saved";
    // The server keeps the vanished session's transaction, and the date's
    // allotment with it, for as long as StatementTimeout: longer than a lock wait.
    QTest::newRow("COMMIT lost, the session left open on the server")
        << TcpRelay::Cut::HalfOpen << true << false << 30 << "not saved";
    QTest::newRow("cut after the COMMIT, server unreachable")
        << TcpRelay::Cut::AfterProgramBytes << false << false << kStatementTimeout << "unknown";
    QTest::newRow("cut after the COMMIT, server silent after the next login")
        << TcpRelay::Cut::AfterProgramBytes << true << true << kStatementTimeout << "unknown";
}

// The connection is cut while the program waits for the answer to its COMMIT:
// the save is settled on a new connection before the operator is told, and
// the screen is the one after a save or after a failed save, as the database
// says, whenever the server can be reached, and soon. Only when the server
// cannot be reached, or does not answer, does the operator hear that the
// voucher may have been saved.
void TestVoucherSave::lostCommitAnswerIsSettled()
{
    QFETCH(TcpRelay::Cut, cut);
    QFETCH(bool, reachable);
    QFETCH(bool, silentAfterLogin);
    QFETCH(int, statementTimeout);
    QFETCH(QString, outcome);
    SKIP_WITHOUT_POSTGRES();
    NewVoucherScreen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("700"));
    fillLine(f, 2, QStringLiteral("300"));
    auto relay = openSessionThroughRelay(screen, statementTimeout);
    QCOMPARE(screen.log.texts(), QStringList());
    // The session sends the COMMIT's text (NUL-ended) with its first save.
    relay->cutAt(QByteArray("COMMIT", 7), cut, !reachable);
    if (silentAfterLogin)
        relay->freezeAfter(QByteArray("Z\0\0\0\x05I", 6), 60000);
    QElapsedTimer waited;
    waited.start();
    pressSave(f);
    const qint64 ms = waited.elapsed();
    QVERIFY(relay->hasCut());
    // Settled without waiting for the server to let the vanished session go,
    // and within the bound of a new session's opening.
    QVERIFY2(ms < (db::kConnectTimeoutSeconds + statementTimeout) * 1000 + 3000
                 && (cut != TcpRelay::Cut::HalfOpen || ms < db::kLockWaitSeconds * 1000),
             qPrintable(QString::number(ms)));
    const QString number = kDate + QStringLiteral("-00000001");

    if (outcome == QLatin1String("saved")) {
        QCOMPARE(screen.log.texts(), QStringList());
        QCOMPARE(voucherRows(screen.database), 4);
        checkScreenAfterSave(f, 2, number + QStringLiteral("02"));
        return;
    }
    QCOMPARE(screen.log.messages.size(), 1);
    QCOMPARE(screen.log.messages.at(0).first, msg::Kind::Error);
    const QString text = screen.log.texts().at(0);
    checkVoucherKept(f);
    if (outcome == QLatin1String("unknown")) {
        // It was saved; the message says it may have been, and under which number.
        QVERIFY2(text.contains(QStringLiteral("저장되었을 수 있습니다")) && text.contains(number), qPrintable(text));
        relay->thaw();
        // Once the server has run what reached it.
        QDeadlineTimer serverDone(10000);
        while (voucherRows(screen.database) != 4 && !serverDone.hasExpired())
            QThread::msleep(20);
        QCOMPARE(voucherRows(screen.database), 4);
        return;
    }
    QVERIFY2(text.contains(QStringLiteral("저장하지 못했습니다")), qPrintable(text));
    QCOMPARE(voucherRows(screen.database), 0);
    // Saved again, the voucher takes the number the failure left free.
    screen.log.clear();
    pressSave(f);
    QCOMPARE(screen.log.texts(), QStringList());
    QCOMPARE(screen.database.rows(QStringLiteral("select distinct Serial_Zov from Account_Zov_AA where Date_Day = '%1'").arg(kDate)),
             QList<QStringList>{{number}});
    QCOMPARE(voucherRows(screen.database), 4);
}

// The server stops answering while the program has its session open: the save
// gives up with a message, writes nothing, and works on a new session once the
// server answers again. A save may wait for another program's save, so it
// waits for the server at least as long as that wait and the answer take.
void TestVoucherSave::silentServerMakesTheSaveGiveUp()
{
    SKIP_WITHOUT_POSTGRES();
    NewVoucherScreen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("700"));
    auto relay = openSessionThroughRelay(screen, kStatementTimeout);
    QCOMPARE(screen.log.texts(), QStringList());
    // Frozen for longer than any bound the program should keep; a program
    // that waits on regardless would save once it thaws.
    relay->freeze(30000);
    QElapsedTimer waited;
    waited.start();
    pressSave(f);
    const qint64 ms = waited.elapsed();
    const int bound = std::max(kStatementTimeout, db::kLockAnswerSeconds);
    QVERIFY2(ms >= bound * 1000 - 50 && ms < bound * 1000 + 3000, qPrintable(QString::number(ms)));
    QCOMPARE(screen.log.messages.size(), 1);
    const QString text = screen.log.texts().at(0);
    QVERIFY2(text.startsWith(db::noAnswerText(bound)) && text.contains(QStringLiteral("저장되지 않았습니다")), qPrintable(text));
    relay->thaw();
    checkKeptAndSavedAgain(screen, 2);
}

// Another program holds the date's allotment, busy but not frozen, while the
// alias's StatementTimeout is shorter than the wait for it: the save waits
// the whole wait and says so, not that the server was silent.
void TestVoucherSave::lockWaitIsToldAsSuchWhateverTheStatementTimeout()
{
    SKIP_WITHOUT_POSTGRES();
    NewVoucherScreen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("700"));
    screen.database.setAlias(QStringLiteral("StatementTimeout"), kStatementTimeout);
    screen.database.exec(QStringLiteral("begin"));
    screen.database.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('%1'))").arg(kDate));
    QElapsedTimer waited;
    waited.start();
    pressSave(f);
    const qint64 ms = waited.elapsed();
    screen.database.exec(QStringLiteral("rollback"));
    QVERIFY2(ms >= db::kLockWaitSeconds * 1000 - 50 && ms < db::kLockAnswerSeconds * 1000, qPrintable(QString::number(ms)));
    QCOMPARE(screen.log.texts(), QStringList{db::errorText(QStringLiteral("55P03"), QString())});
    checkKeptAndSavedAgain(screen, 2);
}

void TestVoucherSave::endedSessionIsToldInOwnWords_data()
{
    QTest::addColumn<bool>("frozenInTheSave");
    QTest::newRow("ended by an administrator while idle") << false;
    QTest::newRow("ended by the server's limit while frozen in the save") << true;
}

// The server ends the program's session, before a save or in the middle of
// one (the program stood still inside its transaction for longer than
// StatementTimeout): the box says in the system's words that the connection
// ended and that nothing was saved, and the next save works.
void TestVoucherSave::endedSessionIsToldInOwnWords()
{
    QFETCH(bool, frozenInTheSave);
    SKIP_WITHOUT_POSTGRES();
    NewVoucherScreen screen(QStringLiteral("QPSQL"));
    EntryForm* f = screen.f;
    fillLine(f, 1, QStringLiteral("700"));
    auto relay = openSessionThroughRelay(screen, kStatementTimeout);
    QCOMPARE(screen.log.texts(), QStringList());
    if (frozenInTheSave) {
        // Frozen once the allotment is held: the server's answer that leaves
        // the session inside its transaction.
        relay->freezeAfter(QByteArray("Z\0\0\0\x05T", 6), (kStatementTimeout + 2) * 1000);
    } else {
        screen.database.endProgramSession();
    }
    pressSave(f);
    QCOMPARE(screen.log.messages.size(), 1);
    const QString text = screen.log.texts().at(0);
    QVERIFY2((text.contains(QStringLiteral("연결을 끝냈습니다")) || text.contains(QStringLiteral("연결이 끊겼습니다")))
                 && (text.contains(QStringLiteral("저장되지 않았습니다")) || text.contains(QStringLiteral("저장하지 못했습니다")))
                 && !text.contains(QStringLiteral("FATAL")) && !text.contains(QStringLiteral("terminating")),
             qPrintable(text));
    if (!frozenInTheSave)
        QCOMPARE(text, db::errorText(QStringLiteral("57P01"), QString()) + QStringLiteral("\n전표는 저장되지 않았습니다."));
    checkKeptAndSavedAgain(screen, 2);
}

QTEST_MAIN(TestVoucherSave)
#include "tst_voucher_save.moc"
