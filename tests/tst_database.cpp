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
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace testsupport;

class TestDatabaseLayer : public QObject {
    Q_OBJECT
private slots:
    void adaptSql_data();
    void adaptSql();
    void adaptLikeForPostgres_data();
    void adaptLikeForPostgres();
    void adaptLikeForSqlite_data();
    void adaptLikeForSqlite();
    void nulInTextIsRefused_data() { addDriverRows(); }
    void nulInTextIsRefused();
    void parameterRules_data() { addDriverRows(); }
    void parameterRules();
    void readsTrimmedTextsAndWholeResults_data() { addDriverRows(); }
    void readsTrimmedTextsAndWholeResults();
    void readsAndWritesEachKindOfValue_data() { addDriverRows(); }
    void readsAndWritesEachKindOfValue();
    void statementRunsAgainWithNewValues_data() { addDriverRows(); }
    void statementRunsAgainWithNewValues();
    void lostSessionIsReopened();
    void everyFixedStatementRuns_data() { addDriverRows(); }
    void everyFixedStatementRuns();
    void cancelledLoginIsAnError();
    void loginDialogAtStartUp_data();
    void loginDialogAtStartUp();
    void unreachableServerIsAnError();
    void missingSqliteFileIsNotCreated();
    void statementTimeoutSetting_data();
    void statementTimeoutSetting();
    void setupToolSaysWhatItMade_data() { addDriverRows(); }
    void setupToolSaysWhatItMade();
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

// PostgreSQL's form of a search on a column (see db/Dialect.h): `column` read
// as stored, `trimmed` without its padding, `p` the pattern.
static QString searchForm(const QString& column, const QString& trimmed, const QString& p)
{
    QString form = QStringLiteral(
        "(CASE WHEN {p} !~ '(^|[^_ %])%+$' COLLATE \"C\" THEN {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE ''"
        " WHEN {p} ~ '[A-Za-z]' COLLATE \"C\" THEN {column} ILIKE {p} COLLATE \"C\" ESCAPE ''"
        " AND ({p} !~ '[^%_]{3}' COLLATE \"C\" OR {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE '')"
        " ELSE {column} LIKE {p} COLLATE \"C\" ESCAPE ''"
        " AND ({p} !~ '[^%_]{3}' COLLATE \"C\" OR {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE '') END)");
    return form.replace(QLatin1String("{column}"), column).replace(QLatin1String("{trimmed}"), trimmed).replace(QLatin1String("{p}"), p);
}

void TestDatabaseLayer::adaptLikeForPostgres_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("adapted");
    const QString c = QStringLiteral(" COLLATE \"C\" ESCAPE ''");
    QTest::newRow("trimmed name") << "Where  rtrim(Buser_Name) like ( :tbName )"
                                  << "Where  " + searchForm("Buser_Name", "rtrim(Buser_Name)", "( :tbName )");
    QTest::newRow("lone column as text") << "Where    Sawon_Name Like ( :tbName )"
                                         << "Where    " + searchForm("Sawon_Name", "Sawon_Name::text", "( :tbName )");
    QTest::newRow("not like, joined pattern")
        << "where  code_kubun = 'SSSSS'  and  ac_name not like ('%'+'x'+'%')"
        << "where  code_kubun = 'SSSSS'  and  NOT " + searchForm("ac_name", "ac_name::text", "('%'||'x'||'%')");
    QTest::newRow("joined operand stays") << "where t.Date_Day + t.Kubun_Bon like (:tbDKubun) and a = 1"
                                          << "where t.Date_Day || t.Kubun_Bon ILIKE (:tbDKubun)" + c + " and a = 1";
    QTest::newRow("trimmed join stays") << "where a + rtrim(b) like :tbA" << "where a || rtrim(b) ILIKE :tbA" + c;
    QTest::newRow("qualified column") << "where (t.a like :tbA)" << "where (" + searchForm("t.a", "t.a::text", "(:tbA)") + ")";
    QTest::newRow("qualified, trimmed") << "and rtrim( t.a ) like (:tbA ) and b = 1"
                                        << "and " + searchForm("t.a", "rtrim(t.a)", "(:tbA )") + " and b = 1";
    QTest::newRow("unparenthesised join") << "where a like '%' + :tbA + '%' order by a"
                                          << "where " + searchForm("a", "a::text", "('%' || :tbA || '%')") + " order by a";
    QTest::newRow("two groups joined") << "where a like (:tbA) + '%'"
                                       << "where " + searchForm("a", "a::text", "((:tbA) || '%')");
    QTest::newRow("like inside literal stays") << "select a = 'like' from t" << "select 'like' AS a from t";
}

void TestDatabaseLayer::adaptLikeForPostgres()
{
    QFETCH(QString, tsql);
    QFETCH(QString, adapted);
    QCOMPARE(db::adaptSql(tsql, db::Dialect::PostgreSQL), adapted);
    // SQLite's own LIKE already matches that way.
    QVERIFY(!db::adaptSql(tsql, db::Dialect::SQLite).contains("ILIKE"));
}

void TestDatabaseLayer::adaptLikeForSqlite_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("adapted");
    QTest::newRow("lone column trimmed") << "Where    Sawon_Name Like ( :tbName )"
                                         << "Where    rtrim(Sawon_Name) Like ( :tbName )";
    QTest::newRow("qualified, not like") << "and  t.ac_name not like ('%'+'x'+'%')"
                                         << "and  rtrim(t.ac_name) not like ('%'||'x'||'%')";
    QTest::newRow("trimmed name stays") << "Where  rtrim(Buser_Name) like ( :tbName )"
                                        << "Where  rtrim(Buser_Name) like ( :tbName )";
    QTest::newRow("joined operand stays") << "where t.Date_Day + t.Kubun_Bon like (:tbDKubun)"
                                          << "where t.Date_Day || t.Kubun_Bon like (:tbDKubun)";
}

void TestDatabaseLayer::adaptLikeForSqlite()
{
    QFETCH(QString, tsql);
    QFETCH(QString, adapted);
    QCOMPARE(db::adaptSql(tsql, db::Dialect::SQLite), adapted);
}

void TestDatabaseLayer::nulInTextIsRefused()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    database.exec("INSERT INTO Kubun_Table VALUES ('00000', 'A', 'B')");
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select Kubun_Code from Kubun_Table where rtrim(Kubun_Name) like ( :tbName )"});
    // Refused before any server sees it, with the same message on both.
    try {
        q.setText("tbName", QStringLiteral("%A") + QChar(0) + QStringLiteral("%"));
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("NUL"), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    q.setText("tbName", "%A%");
    q.open();
    QCOMPARE(q.recordCount(), 1);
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

// Values come back as the forms read them, whatever each server sends: texts
// without padding, numbers, date-times, NULL as empty; an unset text is NULL.
void TestDatabaseLayer::readsAndWritesEachKindOfValue()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    database.insertVoucherRow("2001-05-30-00000001", "01", "01", "2001-05-30", "00000", "A006", "1010100", "현금 대체  ", 1234.5);
    database.exec("UPDATE Account_Zov_AA SET End_Day = '2001-05-30 13:45:07', Item_Code = NULL");

    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select Serial_Zov, Ac_Text, Cr_Amt, Dr_Amt, End_Day, Item_Code, cnt = (select count(*) from Account_Zov_AA)",
              "from Account_Zov_AA where rtrim(Serial_Zov) = :tbSerial"});
    q.setText("tbSerial", "2001-05-30-00000001");
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldAsString("serial_zov"), QString("2001-05-30-00000001"));
    QCOMPARE(q.fieldAsString("Ac_Text"), QString("현금 대체"));
    QCOMPARE(q.fieldAsFloat("Cr_Amt"), 1234.5);
    QCOMPARE(q.fieldAsString("Cr_Amt"), QString("1234.5"));
    QCOMPARE(q.fieldAsString("Dr_Amt"), QString("0"));
    QCOMPARE(q.fieldAsString("End_Day"), QString("2001-05-30 13:45:07"));
    QCOMPARE(q.fieldAsString("Item_Code"), QString());
    QCOMPARE(q.fieldAsFloat("Item_Code"), 0.0);
    QCOMPARE(q.fieldAsInteger("cnt"), 1);

    db::Query w(QStringLiteral("Query_Sql"));
    for (const QString& name : {QString(), QStringLiteral("")}) {
        w.setSql({"Insert Into Kubun_Table (Kubun_Code, Kubun_Name, Kubun_JangSo) Values (:tbCode, :tbName, '')"});
        w.setText("tbCode", name.isNull() ? QStringLiteral("00001") : QStringLiteral("00002"));
        w.setText("tbName", name);
        QCOMPARE(w.execSql(), 1);
    }
    QCOMPARE(database.scalar("select count(*) from Kubun_Table where Kubun_Name is null").toInt(), 1);
    QCOMPARE(database.scalar("select count(*) from Kubun_Table where Kubun_Name is not null").toInt(), 1);
}

// A text is prepared once on the session and runs again with new values, from
// any statement object that builds the same text, line by line or at once.
void TestDatabaseLayer::statementRunsAgainWithNewValues()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    for (int i = 0; i < 3; ++i)
        database.exec(QStringLiteral("INSERT INTO Kubun_Table VALUES ('%1', 'N%1', 'P')").arg(i, 5, 10, QChar('0')));
    const QStringList lines{"select Kubun_Name from Kubun_Table", "where  Kubun_Code = :tbCode"};
    db::Query byLines(QStringLiteral("Query1"));
    db::Query atOnce(QStringLiteral("Query2"));
    for (int i = 0; i < 3; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QChar('0'));
        byLines.clearSql();
        for (const QString& line : lines)
            byLines.addSql(line);
        byLines.setText("tbCode", code);
        byLines.open();
        QCOMPARE(byLines.fieldAsString("Kubun_Name"), QStringLiteral("N") + code);
        atOnce.setSql(lines);
        atOnce.setText("tbCode", code);
        atOnce.open();
        QCOMPARE(atOnce.fieldAsString("Kubun_Name"), QStringLiteral("N") + code);
        QCOMPARE(atOnce.sqlText(), byLines.sqlText());
    }
    if (database.isPostgres()) {
        db::Query prepared(QStringLiteral("Query_Check"));
        // The pattern is joined so that this statement does not match itself.
        prepared.setSql({"select count(*) as n from pg_prepared_statements where statement like '%Kubun' + '_Code = $1%'"});
        prepared.open();
        QCOMPARE(prepared.fieldAsInteger("n"), 1);
    }
}

// A session the server ended fails the statement that meets it; the next one
// opens a new session and prepares its statements again.
void TestDatabaseLayer::lostSessionIsReopened()
{
    if (!drivers().contains(QStringLiteral("QPSQL")))
        QSKIP("needs the PostgreSQL test server");
    TestDatabase database(QStringLiteral("QPSQL"));
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select pg_backend_pid() as pid"});
    q.open();
    const int before = q.fieldAsInteger("pid");
    database.scalar(QStringLiteral("select pg_terminate_backend(%1)").arg(before));
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    q.open();
    QVERIFY(q.fieldAsInteger("pid") != before);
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
        // The keys go to the dialog once it holds the keyboard.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("LoginDialog") || QApplication::activeWindow() != dialog) {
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
        pressKey(Qt::Key_Return);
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

void TestDatabaseLayer::statementTimeoutSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("idleInTransaction"); // the server's bound, or empty for a refused value
    QTest::newRow("absent") << QVariant() << "30s";
    QTest::newRow("7 seconds") << QVariant("7") << "7s";
    QTest::newRow("blanks around") << QVariant(" 45 ") << "45s";
    QTest::newRow("a day") << QVariant("86400") << "1d";
    QTest::newRow("zero") << QVariant("0") << "";
    QTest::newRow("negative") << QVariant("-5") << "";
    QTest::newRow("not a number") << QVariant("30s") << "";
    QTest::newRow("longer than a day") << QVariant("86401") << "";
}

// The alias's StatementTimeout: how long the program waits for the server,
// and how long the server keeps a session idle inside a transaction. The
// other session settings come with it.
void TestDatabaseLayer::statementTimeoutSetting()
{
    QFETCH(QVariant, value);
    QFETCH(QString, idleInTransaction);
    if (!drivers().contains(QStringLiteral("QPSQL")))
        QSKIP("needs the PostgreSQL test server");
    TestDatabase database(QStringLiteral("QPSQL"));
    if (value.isValid())
        database.setAlias(QStringLiteral("StatementTimeout"), value);
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select current_setting('idle_in_transaction_session_timeout') as idle,",
              "current_setting('lock_timeout') as lock, current_setting('plan_cache_mode') as plans"});
    if (idleInTransaction.isEmpty()) {
        try {
            q.open();
            QFAIL("the value was taken");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("StatementTimeout")) && e.message().contains(database.configPath()),
                     qPrintable(e.message()));
        }
        return;
    }
    q.open();
    QCOMPARE(q.fieldAsString("idle"), idleInTransaction);
    QCOMPARE(q.fieldAsString("lock"), QStringLiteral("10s"));
    QCOMPARE(q.fieldAsString("plans"), QStringLiteral("force_custom_plan"));
}

void TestDatabaseLayer::setupToolSaysWhatItMade()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    QStringList target{"--driver", driver};
    if (database.isPostgres()) {
        // An empty database, as an administrator hands it over.
        database.exec("SET client_min_messages = warning");
        database.exec("DROP SCHEMA public CASCADE");
        database.exec("CREATE SCHEMA public");
        const QSqlDatabase& f = database.fixture();
        target << "--database" << f.databaseName() << "--host" << f.hostName() << "--port" << QString::number(f.port())
               << "--user" << f.userName();
    } else {
        target << "--database" << QFileInfo(database.fixture().databaseName()).absolutePath() + "/new/account.sqlite";
    }
    const QString schema = database.schemaPath();
    const QString demo = QStringLiteral(ZOV_SOURCE_DIR "/db/demo-data.sql");
    auto setup = [&](const QStringList& scripts) {
        QProcess tool;
        tool.start(QStringLiteral(ZOV_DBSETUP), target + scripts);
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(tool.readAllStandardError());
        return QString::fromUtf8(tool.readAllStandardOutput());
    };

    QString out = setup({schema, demo});
    QVERIFY2(out.contains(schema + ": made 10 tables (account_zov_aa, zov_print, kubun_table, test_ac_code,"), qPrintable(out));
    if (database.isPostgres())
        QVERIFY2(out.contains("1 extension (pg_trgm); added 10 rows"), qPrintable(out));
    QVERIFY2(out.contains(demo + ": made nothing new (it was all there); added 143 rows"), qPrintable(out));
    // Run again, it keeps what is there and says so.
    out = setup({schema});
    QVERIFY2(out.contains(schema + ": made nothing new (it was all there); added 0 rows"), qPrintable(out));
}

QTEST_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
