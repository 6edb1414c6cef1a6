// The alias "Account": dialect adaptation, the statement object's rules, and
// every fixed statement of the system run on SQLite and PostgreSQL.

#include "TestSupport.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/LoginDialog.h"
#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/PrintStatements.h"
#include "entry/Program.h"
#include "lookup/LookupStatements.h"
#include "platform/Errors.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace testsupport;

class TestDatabaseLayer : public QObject {
    Q_OBJECT
private slots:
    void adaptSql_data();
    void adaptSql();
    void parameterRules_data() { addDriverRows(); }
    void parameterRules();
    void readsTrimmedTextsAndWholeResults_data() { addDriverRows(); }
    void readsTrimmedTextsAndWholeResults();
    void everyFixedStatementRuns_data() { addDriverRows(); }
    void everyFixedStatementRuns();
    void cancelledLoginIsAnError();
    void loginDialogAtStartUp_data();
    void loginDialogAtStartUp();
    void unreachableServerIsAnError();
    void missingSqliteFileIsNotCreated();
};

void TestDatabaseLayer::adaptSql_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("adapted");
    QTest::newRow("alias item") << "select a = max(b), c from t" << "select max(b) AS a, c from t";
    QTest::newRow("text join") << "select x = (rtrim(a) + '/' + rtrim(b)) from t"
                               << "select (rtrim(a) || '/' || rtrim(b)) AS x from t";
    QTest::newRow("where is no select item") << "select a from t where b = :tbB and c <= 3"
                                             << "select a from t where b = :tbB and c <= 3";
    QTest::newRow("plus inside literal stays") << "select a = 'x+y' from t" << "select 'x+y' AS a from t";
    QTest::newRow("nested select") << "select t.a from ( select a = b + c from u ) t"
                                   << "select t.a from ( select b || c AS a from u ) t";
    QTest::newRow("union branch") << "select a = 1 from t union all select a = 2 from u"
                                  << "select 1 AS a from t union all select 2 AS a from u";
    QTest::newRow("distinct") << "select DISTINCT n = x from t" << "select DISTINCT x AS n from t";
    QTest::newRow("star then items") << "Select  *,\n  s = (rtrim(a) + '   ' + rtrim(b))\nFrom t"
                                     << "Select  *,\n  (rtrim(a) || '   ' || rtrim(b)) AS s\nFrom t";
    QTest::newRow("update set untouched") << "Update t Set a = :tbA, b = :tbB Where c = :tbC"
                                          << "Update t Set a = :tbA, b = :tbB Where c = :tbC";
    QTest::newRow("quoted quote") << "select a = 'it''s' from t" << "select 'it''s' AS a from t";
}

void TestDatabaseLayer::adaptSql()
{
    QFETCH(QString, tsql);
    QFETCH(QString, adapted);
    QCOMPARE(db::adaptSql(tsql, db::Dialect::SQLite), adapted);
}

void TestDatabaseLayer::parameterRules()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    database.exec("INSERT INTO Kubun_Table VALUES ('00000', 'A', 'B')");
    database.exec("INSERT INTO Kubun_Table VALUES ('00001', 'A', 'C')");

    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select Kubun_Code from Kubun_Table", "where rtrim(Kubun_Name) = :tbName or rtrim(Kubun_JangSo) = :tbName"});
    // An unbound parameter is refused instead of silently matching nothing.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY_THROWS_EXCEPTION(DbError, q.setText("tbOther", "x"));
    // One value reaches every occurrence of the name.
    q.setText("tbName", "C");
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldAsString("KUBUN_CODE"), QString("00001"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.fieldAsString("NoSuchField"));
    // Changing the statement closes it and forgets the values.
    q.setSql({"select * from Kubun_Table where Kubun_Code = :tbName"});
    QVERIFY(!q.isOpen());
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // Server errors carry the server's message.
    q.setSql({"select * from NoSuchTable"});
    try {
        q.open();
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("nosuchtable", Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TestDatabaseLayer::readsTrimmedTextsAndWholeResults()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    // More rows than a driver's first batch.
    database.exec("BEGIN");
    for (int i = 0; i < 300; ++i)
        database.exec(QStringLiteral("INSERT INTO Kubun_Table VALUES ('%1', 'Name%1  ', 'place')").arg(i, 5, 10, QChar('0')));
    database.exec("COMMIT");
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select Kubun_Code, Kubun_Name from Kubun_Table order by Kubun_Code"});
    q.open();
    QCOMPARE(q.recordCount(), 300);
    QCOMPARE(q.fieldAsString("Kubun_Name"), QString("Name00000"));
    QVERIFY(q.locate("kubun_name", "NAME00299", true));
    QCOMPARE(q.recNo(), 299);
    QVERIFY(!q.locate("kubun_name", "NAME00299", false));
    QCOMPARE(q.recNo(), 299);
    int n = 0;
    for (q.first(); !q.eof(); q.next())
        ++n;
    QCOMPARE(n, 300);
}

void TestDatabaseLayer::everyFixedStatementRuns()
{
    QFETCH(QString, driver);
    TestDatabase database(driver, true);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");

    // The voucher list through the entry form of each profile: the demo data
    // holds two vouchers of each form kind on today's date for the first branch.
    for (const Profile* p : {&profileZov_Project7(), &profileZov_Project8(), &profileZov_Project9()}) {
        EntryForm form(*p);
        form.FormCreate();
        QVERIFY2(form.Query1->recordCount() > 0, qPrintable(p->programName));
        form.Query1->first();
        QCOMPARE(form.Query1->fieldAsString("Date_day"), today);
        QVERIFY(form.Query1->fieldAsString("serial_ttt").startsWith(today));
    }

    auto run = [](const QStringList& sql, const QList<QPair<QString, QString>>& params) {
        db::Query q(QStringLiteral("Query1"));
        q.setSql(sql);
        for (const auto& p : params)
            q.setText(p.first, p.second);
        q.open();
        return q.recordCount();
    };
    for (const Profile* p : {&profileZov_Project7(), &profileZov_Project8(), &profileZov_Project9()}) {
        QVERIFY2(run(p->debitAccountSql, {{"tbac_name", "%%"}}) > 0, qPrintable(p->programName));
        QVERIFY2(run(p->creditAccountSql, {{"tbac_name", "%%"}}) > 0, qPrintable(p->programName));
    }
    for (int kind : {-1, 0, 1, 2})
        QVERIFY(run(lookup::clientBankSql(kind), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::employeeSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::departmentSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::projectSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::itemSql(), {{"tbName", "%%"}}) > 0);

    const QString voucher = database.scalar(QStringLiteral(
        "select min(Serial_Zov) from Account_Zov_AA where Date_Day = '%1' and Kubun_Bon = '00000'").arg(today)).toString().trimmed();
    const int rows = run(printsql::printCountSql(), {{"tbDateDay", today}, {"tbKubunBon", "00000"}, {"tbSerialZov", voucher}});
    QVERIFY(rows > 0);
    const QString count = QStringLiteral("%1").arg(10 - rows, 2, 10, QChar('0'));
    QCOMPARE(run(printsql::printSql(), {{"tbDateDay", today}, {"tbKubunBon", "00000"}, {"tbSerialZov", voucher}, {"tbCount", count}}), 10);
}

void TestDatabaseLayer::cancelledLoginIsAnError()
{
    QTemporaryDir dir;
    writeAliasConfig(dir.path(), "QPSQL", "zov", "127.0.0.1", 1, "clerk", true);
    QString askedUser;
    db::Database::setLoginProvider([&](QString& user, QString&) {
        askedUser = user;
        return false;
    });
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QCOMPARE(askedUser, QString("clerk"));
    db::Database::setLoginProvider([](QString&, QString&) { return false; });
}

void TestDatabaseLayer::loginDialogAtStartUp_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("user"); // empty: the configured one
    QTest::addColumn<QString>("refusal");
    for (const QString& d : drivers()) {
        QTest::newRow(qPrintable(driverLabel(d) + " accepted")) << d << "" << "";
        if (d == QLatin1String("QPSQL"))
            QTest::newRow(qPrintable(driverLabel(d) + " refused")) << d << "nobody_here" << "role \"nobody_here\" does not exist";
    }
}

void TestDatabaseLayer::loginDialogAtStartUp()
{
    QFETCH(QString, driver);
    QFETCH(QString, user);
    QFETCH(QString, refusal);
    TestDatabase database(driver, true);
    {
        QSettings alias(database.configPath(), QSettings::IniFormat);
        alias.setValue("Account/Login", true);
    }
    db::Database::reset();
    db::Database::setLoginProvider(&db::LoginDialog::ask);
    MessageLog log;

    // The operator at the dialog: what it shows, then the login.
    QStringList buttons;
    int width = 0, captionWidth = 0;
    std::function<void()> operatorAtTheDialog = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("LoginDialog")) {
            QTimer::singleShot(10, operatorAtTheDialog);
            return;
        }
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttons << b->text();
        width = dialog->width();
        captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(dialog->windowTitle());
        if (!user.isEmpty())
            dialog->findChild<QLineEdit*>("edUserName")->setText(user);
        dialog->findChild<QLineEdit*>("edPassword")->setText("secret");
        QTest::keyClick(dialog->findChild<QLineEdit*>("edPassword"), Qt::Key_Return);
    };
    QTimer::singleShot(0, operatorAtTheDialog);
    auto forms = startForms(profileZov_Project8());

    QCOMPARE(buttons, QStringList({"확인", "취소"}));
    // Room for the caption beside the title bar's icon and buttons.
    QVERIFY2(width >= captionWidth + 100, qPrintable(QString("%1 for a caption of %2").arg(width).arg(captionWidth)));
    if (refusal.isEmpty()) {
        QVERIFY(log.messages.isEmpty());
        QVERIFY(forms->entry->cbKubun->count() > 0);
    } else {
        // The server's own reason, in the error box.
        QCOMPARE(log.messages.size(), 1);
        QCOMPARE(log.messages.first().first, msg::Kind::Error);
        QVERIFY2(log.messages.first().second.contains(refusal), qPrintable(log.messages.first().second));
        QCOMPARE(forms->entry->cbKubun->count(), 0);
    }
    db::Database::setLoginProvider([](QString&, QString&) { return false; });
}

void TestDatabaseLayer::unreachableServerIsAnError()
{
    QTemporaryDir dir;
    // Nothing listens on port 1.
    writeAliasConfig(dir.path(), "QPSQL", "zov", "127.0.0.1", 1, "clerk");
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    try {
        q.open();
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("127.0.0.1") || e.message().contains("connect", Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
}

void TestDatabaseLayer::missingSqliteFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/missing.sqlite";
    writeAliasConfig(dir.path(), "QSQLITE", path);
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
