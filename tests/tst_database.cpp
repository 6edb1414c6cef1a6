// The alias "Account": dialect adaptation, the statement object's rules, and
// every fixed statement of the system run on SQLite and PostgreSQL.

#include "TestSupport.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/LoginDialog.h"
#include "db/Query.h"
#include "db/ClientLibraries.h"
#include "db/StatementCache.h"
#include "entry/EntryForm.h"
#include "entry/PrintStatements.h"
#include "entry/Program.h"
#include "lookup/LookupStatements.h"
#include "platform/DbGrid.h"
#include "platform/Errors.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QLibraryInfo>
#include <dlfcn.h>
#include <link.h>

using namespace testsupport;

// QtTest runs each private slot as one test; a slot ending in _data fills the table for the slot
// of the same name, and a row from addDriverRows runs that test once on each driver that drivers()
// reports.
class TestDatabaseLayer : public QObject {
    Q_OBJECT
private slots:
    // The three adaptation tests need no database: they compare the text db::adaptSql returns with
    // the text each row expects.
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
    // No _data slot here: the test runs once and skips unless PostgreSQL is among the drivers.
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
    void portThatIsNoNumberIsRefused_data();
    void portThatIsNoNumberIsRefused();
    void readBlockedByAWriterSaysSo();
    void deadlockedChangeSaysSo();
    void statementsRunThroughTheDriversLibrary_data() { addDriverRows(); }
    void statementsRunThroughTheDriversLibrary();
    void sqliteDriverCopy_data();
    void sqliteDriverCopy();
    void postgresDriverOnAnotherLibpq_data();
    void postgresDriverOnAnotherLibpq();
};

// Each row pairs a T-SQL text with the SQLite form adaptSql must give: a select item `name = expr`
// becomes `expr AS name` and `+` inside a select item becomes `||`, while where clauses, Update
// assignments and quoted text stay as written.
void TestDatabaseLayer::adaptSql_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("adapted");
    // `a = max(b)` is a select item with an alias, so it turns into `max(b) AS a`; the plain item
    // `c` after the comma is left alone.
    QTest::newRow("alias item") << "select a = max(b), c from t" << "select max(b) AS a, c from t";
    QTest::newRow("text join") << "select x = (rtrim(a) + '/' + rtrim(b)) from t"
                               << "select (rtrim(a) || '/' || rtrim(b)) AS x from t";
    // The `=` after where is a comparison, not an alias, so the whole text comes back unchanged.
    QTest::newRow("where is no select item") << "select a from t where b = :tbB and c <= 3"
                                             << "select a from t where b = :tbB and c <= 3";
    // The plus inside the quotes is data, not an operator; only the alias is moved.
    QTest::newRow("plus inside literal stays") << "select a = 'x+y' from t" << "select 'x+y' AS a from t";
    // The rewrite also reaches a select inside parentheses, and `b + c` there turns into `b || c`
    // even though no literal shows the operands are texts.
    QTest::newRow("nested select") << "select t.a from ( select a = b + c from u ) t"
                                   << "select t.a from ( select b || c AS a from u ) t";
    // Each branch of a union is a select of its own, so both aliases are moved.
    QTest::newRow("union branch") << "select a = 1 from t union all select a = 2 from u"
                                  << "select 1 AS a from t union all select 2 AS a from u";
    QTest::newRow("distinct") << "select DISTINCT n = x from t" << "select DISTINCT x AS n from t";
    // Case of keywords, line breaks and runs of blanks in the input are kept exactly, including
    // the three blanks inside the literal.
    QTest::newRow("star then items") << "Select  *,\n  s = (rtrim(a) + '   ' + rtrim(b))\nFrom t"
                                     << "Select  *,\n  (rtrim(a) || '   ' || rtrim(b)) AS s\nFrom t";
    // Update's Set has the same `name = value` shape as a select item, yet must stay as written.
    QTest::newRow("update set untouched") << "Update t Set a = :tbA, b = :tbB Where c = :tbC"
                                          << "Update t Set a = :tbA, b = :tbB Where c = :tbC";
    // The doubled quote inside the literal does not end it, so the literal is carried over whole.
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
    // Builds the CASE the PostgreSQL adaptation is expected to emit. First branch: the pattern
    // does not end in a run of % after a character other than _, blank or % (for 'ABC' nothing
    // ends in %), so the trimmed column is compared with ILIKE. Second: the pattern holds an ASCII
    // letter, as '%A%' does, so the column as stored is compared with ILIKE, and the trimmed
    // column too when the pattern has three non-wildcard characters in a row. Otherwise a
    // case-sensitive LIKE with the same extra check.
    QString form = QStringLiteral(
        "(CASE WHEN {p} !~ '(^|[^_ %])%+$' COLLATE \"C\" THEN {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE ''"
        " WHEN {p} ~ '[A-Za-z]' COLLATE \"C\" THEN {column} ILIKE {p} COLLATE \"C\" ESCAPE ''"
        " AND ({p} !~ '[^%_]{3}' COLLATE \"C\" OR {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE '')"
        " ELSE {column} LIKE {p} COLLATE \"C\" ESCAPE ''"
        " AND ({p} !~ '[^%_]{3}' COLLATE \"C\" OR {trimmed} ILIKE {p} COLLATE \"C\" ESCAPE '') END)");
    // QString::replace changes `form` in place and returns it, so the three calls fill all the
    // placeholders of one string.
    return form.replace(QLatin1String("{column}"), column).replace(QLatin1String("{trimmed}"), trimmed).replace(QLatin1String("{p}"), p);
}

// Rows for PostgreSQL: LIKE on one column, bare, qualified or inside rtrim, turns into searchForm;
// a left side that joins texts stays one comparison, made ILIKE with the collation and escape
// suffix `c`.
void TestDatabaseLayer::adaptLikeForPostgres_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("adapted");
    // The suffix that follows the pattern when the left side is no single column.
    const QString c = QStringLiteral(" COLLATE \"C\" ESCAPE ''");
    QTest::newRow("trimmed name") << "Where  rtrim(Buser_Name) like ( :tbName )"
                                  << "Where  " + searchForm("Buser_Name", "rtrim(Buser_Name)", "( :tbName )");
    // A lone column has no rtrim, so its trimmed form is the cast `::text`; the SQLite row for the
    // same input wraps it in rtrim instead.
    QTest::newRow("lone column as text") << "Where    Sawon_Name Like ( :tbName )"
                                         << "Where    " + searchForm("Sawon_Name", "Sawon_Name::text", "( :tbName )");
    // NOT goes before the whole CASE form, and the pattern's `+` joins become `||`.
    QTest::newRow("not like, joined pattern")
        << "where  code_kubun = 'SSSSS'  and  ac_name not like ('%'+'x'+'%')"
        << "where  code_kubun = 'SSSSS'  and  NOT " + searchForm("ac_name", "ac_name::text", "('%'||'x'||'%')");
    // The comparison after `and` is not part of the LIKE and is kept as is after the suffix.
    QTest::newRow("joined operand stays") << "where t.Date_Day + t.Kubun_Bon like (:tbDKubun) and a = 1"
                                          << "where t.Date_Day || t.Kubun_Bon ILIKE (:tbDKubun)" + c + " and a = 1";
    // With a join on the left, an unparenthesised pattern is not wrapped.
    QTest::newRow("trimmed join stays") << "where a + rtrim(b) like :tbA" << "where a || rtrim(b) ILIKE :tbA" + c;
    // A bare parameter as pattern is put in parentheses, since searchForm repeats it in several
    // places.
    QTest::newRow("qualified column") << "where (t.a like :tbA)" << "where (" + searchForm("t.a", "t.a::text", "(:tbA)") + ")";
    QTest::newRow("qualified, trimmed") << "and rtrim( t.a ) like (:tbA ) and b = 1"
                                        << "and " + searchForm("t.a", "rtrim(t.a)", "(:tbA )") + " and b = 1";
    // The joined pattern ends before `order by`, and the whole of it is wrapped in one pair of
    // parentheses.
    QTest::newRow("unparenthesised join") << "where a like '%' + :tbA + '%' order by a"
                                          << "where " + searchForm("a", "a::text", "('%' || :tbA || '%')") + " order by a";
    // A parenthesised group followed by `+ '%'` is one pattern, wrapped as a whole.
    QTest::newRow("two groups joined") << "where a like (:tbA) + '%'"
                                       << "where " + searchForm("a", "a::text", "((:tbA) || '%')");
    // The word like inside quotes is data; only the alias is moved.
    QTest::newRow("like inside literal stays") << "select a = 'like' from t" << "select 'like' AS a from t";
}

void TestDatabaseLayer::adaptLikeForPostgres()
{
    QFETCH(QString, tsql);
    QFETCH(QString, adapted);
    // The same inputs go through both dialects: PostgreSQL must match the row, SQLite must not
    // produce ILIKE.
    QCOMPARE(db::adaptSql(tsql, db::Dialect::PostgreSQL), adapted);
    // SQLite's own LIKE already matches that way.
    QVERIFY(!db::adaptSql(tsql, db::Dialect::SQLite).contains("ILIKE"));
}

// Rows for SQLite: a lone or qualified column left of LIKE is wrapped in rtrim; a left side
// already in rtrim, or a join, is kept, with `+` still turned into `||`.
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
    // Each driver row builds its own database with the schema, so rows of one driver never meet
    // the other's.
    QFETCH(QString, driver);
    TestDatabase database(driver);
    // Kubun_Table's columns in order are Kubun_Code, Kubun_Name and Kubun_JangSo, as the statement
    // in parameterRules names them.
    database.exec("INSERT INTO Kubun_Table VALUES ('00000', 'A', 'B')");
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select Kubun_Code from Kubun_Table where rtrim(Kubun_Name) like ( :tbName )"});
    // Refused before any server sees it, with the same message on both.
    const QString refusal = errorOf([&] { q.setText("tbName", QStringLiteral("%A") + QChar(0) + QStringLiteral("%")); });
    // The refusal comes from setText itself, so it is the same on SQLite and PostgreSQL.
    QVERIFY2(refusal.contains("NUL"), qPrintable(refusal));
    // After the refused value the statement still does not open; only the valid value on the next
    // line lets it run.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    q.setText("tbName", "%A%");
    q.open();
    // '%A%' matches the one row whose name is 'A'.
    QCOMPARE(q.recordCount(), 1);
}

void TestDatabaseLayer::parameterRules()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    database.exec("INSERT INTO Kubun_Table VALUES ('00000', 'A', 'B')");
    database.exec("INSERT INTO Kubun_Table VALUES ('00001', 'A', 'C')");

    db::Query q(QStringLiteral("Query1"));
    // setSql takes the statement as a list of lines; :tbName occurs twice and is bound once.
    q.setSql({"select Kubun_Code from Kubun_Table", "where rtrim(Kubun_Name) = :tbName or rtrim(Kubun_JangSo) = :tbName"});
    // An unbound parameter is refused instead of silently matching nothing.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // A name that is not in the statement is refused too, not ignored.
    QVERIFY_THROWS_EXCEPTION(DbError, q.setText("tbOther", "x"));
    // One value reaches every occurrence of the name.
    q.setText("tbName", "C");
    q.open();
    // Only the row with Kubun_JangSo 'C' matches; the first row has name 'A', not 'C'.
    QCOMPARE(q.recordCount(), 1);
    // Field names are looked up without regard to case: KUBUN_CODE finds Kubun_Code.
    QCOMPARE(q.fieldAsString("KUBUN_CODE"), QString("00001"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.fieldAsString("NoSuchField"));
    // Changing the statement closes it and forgets the values.
    q.setSql({"select * from Kubun_Table where Kubun_Code = :tbName"});
    QVERIFY(!q.isOpen());
    // The new statement's :tbName has no value, since setSql dropped the old one.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // Server errors carry the server's message.
    q.setSql({"select * from NoSuchTable"});
    const QString error = errorOf([&] { q.open(); });
    // PostgreSQL reports the table name folded to lower case and SQLite keeps it as written, so
    // the check ignores case.
    QVERIFY2(error.contains("nosuchtable", Qt::CaseInsensitive), qPrintable(error));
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
    // After open the current record is the first, and its padding is gone.
    QCOMPARE(q.fieldAsString("Kubun_Name"), QString("Name00000"));
    // The third argument makes the search ignore case: NAME00299 finds Name00299, the 300th row,
    // at recNo 299, so recNo counts from 0.
    QVERIFY(q.locate("kubun_name", "NAME00299", true));
    QCOMPARE(q.recNo(), 299);
    // With case counting, NAME00299 is not found and the current record stays where it was.
    QVERIFY(!q.locate("kubun_name", "NAME00299", false));
    QCOMPARE(q.recNo(), 299);
    int n = 0;
    // The walk from first to eof has to see every row, not only those of a first batch.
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
    // Side "01" puts 1234.5 into Cr_Amt and leaves Dr_Amt at 0; Ac_Text ends in two blanks.
    database.insertVoucherRow("2001-05-30-00000001", "01", "01", "2001-05-30", "00000", "A006", "1010100", "현금 대체  ", 1234.5);
    // The table holds only this row, so the update without where touches just it.
    database.exec("UPDATE Account_Zov_AA SET End_Day = '2001-05-30 13:45:07', Item_Code = NULL");

    db::Query q(QStringLiteral("Query1"));
    // `cnt = (subquery)` is the alias form adaptSql turns into AS, so the select works on both
    // servers.
    q.setSql({"select Serial_Zov, Ac_Text, Cr_Amt, Dr_Amt, End_Day, Item_Code, cnt = (select count(*) from Account_Zov_AA)",
              "from Account_Zov_AA where rtrim(Serial_Zov) = :tbSerial"});
    q.setText("tbSerial", "2001-05-30-00000001");
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldAsString("serial_zov"), QString("2001-05-30-00000001"));
    QCOMPARE(q.fieldAsString("Ac_Text"), QString("현금 대체"));
    QCOMPARE(q.fieldAsFloat("Cr_Amt"), 1234.5);
    // A number read as text has no padding of decimals: 1234.5 stays 1234.5 and zero reads as 0.
    QCOMPARE(q.fieldAsString("Cr_Amt"), QString("1234.5"));
    QCOMPARE(q.fieldAsString("Dr_Amt"), QString("0"));
    QCOMPARE(q.fieldAsString("End_Day"), QString("2001-05-30 13:45:07"));
    // A NULL column reads as a null string and as 0.0 when read as a number.
    QCOMPARE(q.fieldAsString("Item_Code"), QString());
    QCOMPARE(q.fieldAsFloat("Item_Code"), 0.0);
    QCOMPARE(q.fieldAsInteger("cnt"), 1);

    db::Query w(QStringLiteral("Query_Sql"));
    // First pass binds a null QString under code 00001, second an empty one under code 00002.
    for (const QString& name : {QString(), QStringLiteral("")}) {
        // setSql on each pass also clears the values of the pass before.
        w.setSql({"Insert Into Kubun_Table (Kubun_Code, Kubun_Name, Kubun_JangSo) Values (:tbCode, :tbName, '')"});
        w.setText("tbCode", name.isNull() ? QStringLiteral("00001") : QStringLiteral("00002"));
        w.setText("tbName", name);
        // execSql returns the count of rows the statement changed.
        QCOMPARE(w.execSql(), 1);
    }
    // A text is sent as a text, also a null string: '' in both rows, never NULL.
    QCOMPARE(database.scalar("select count(*) from Kubun_Table where Kubun_Name is null").toInt(), 0);
    QCOMPARE(database.scalar("select count(*) from Kubun_Table where Kubun_Name = ''").toInt(), 2);
}

// A text is prepared once on the session and runs again with new values, from
// any statement object that builds the same text, line by line or at once.
void TestDatabaseLayer::statementRunsAgainWithNewValues()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    for (int i = 0; i < 3; ++i)
        database.exec(QStringLiteral("INSERT INTO Kubun_Table VALUES ('%1', 'N%1', 'P')").arg(i, 5, 10, QChar('0')));
    // The same two lines go to both objects, once line by line and once as a list.
    const QStringList lines{"select Kubun_Name from Kubun_Table", "where  Kubun_Code = :tbCode"};
    db::Query byLines(QStringLiteral("Query1"));
    db::Query atOnce(QStringLiteral("Query2"));
    for (int i = 0; i < 3; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QChar('0'));
        // clearSql then addSql per line rebuilds the text from nothing on each pass.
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
        // Both ways must yield the very same text, which is what lets them share one prepared
        // statement.
        QCOMPARE(atOnce.sqlText(), byLines.sqlText());
    }
    // pg_prepared_statements lists the session's prepared statements; a count of 1 means three
    // runs from each of two objects reused one of them, with :tbCode sent as $1.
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
    SKIP_WITHOUT_POSTGRES();
    TestDatabase database(QStringLiteral("QPSQL"));
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select pg_backend_pid() as pid"});
    q.open();
    const int before = q.fieldAsInteger("pid");
    // The fixture's own connection ends the program's backend by its pid; scalar is called only
    // for that effect.
    database.scalar(QStringLiteral("select pg_terminate_backend(%1)").arg(before));
    // The first statement after that meets the dead session and throws.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    q.open();
    // The next open works on a new backend, so the pid differs.
    QVERIFY(q.fieldAsInteger("pid") != before);
}

void TestDatabaseLayer::everyFixedStatementRuns()
{
    QFETCH(QString, driver);
    // The second argument loads the demo rows on top of the schema.
    TestDatabase database(driver, true);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");

    // The voucher list through the entry form of each profile: the demo data
    // holds two vouchers of each form kind on today's date for the first branch.
    for (const Profile* p : {&profileZov_Project7(), &profileZov_Project8(), &profileZov_Project9()}) {
        EntryForm form(*p);
        // FormCreate fills Query1 with the voucher list of the date and branch the form starts on.
        form.FormCreate();
        QVERIFY2(form.Query1->recordCount() > 0, qPrintable(p->programName));
        form.Query1->first();
        QCOMPARE(form.Query1->fieldAsString("Date_day"), today);
        QVERIFY(form.Query1->fieldAsString("serial_ttt").startsWith(today));
    }

    // Each call builds its own statement object, binds every pair and returns the count of rows.
    auto run = [](const QStringList& sql, const QList<QPair<QString, QString>>& params) {
        db::Query q(QStringLiteral("Query1"));
        q.setSql(sql);
        for (const auto& p : params)
            q.setText(p.first, p.second);
        q.open();
        return q.recordCount();
    };
    for (const Profile* p : {&profileZov_Project7(), &profileZov_Project8(), &profileZov_Project9()}) {
        // The pattern '%%' matches any name, so an empty result means the statement or the demo
        // data failed.
        QVERIFY2(run(p->debitAccountSql, {{"tbac_name", "%%"}}) > 0, qPrintable(p->programName));
        QVERIFY2(run(p->creditAccountSql, {{"tbac_name", "%%"}}) > 0, qPrintable(p->programName));
    }
    // Each kind clientBankSql accepts here must find rows.
    for (int kind : {-1, 0, 1, 2})
        QVERIFY(run(lookup::clientBankSql(kind), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::employeeSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::departmentSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::projectSql(), {{"tbName", "%%"}}) > 0);
    QVERIFY(run(lookup::itemSql(), {{"tbName", "%%"}}) > 0);

    // The lowest voucher number of today on branch 00000, trimmed so no padding reaches the
    // parameter.
    const QString voucher = database.scalar(QStringLiteral(
        "select min(Serial_Zov) from Account_Zov_AA where Date_Day = '%1' and Kubun_Bon = '00000'").arg(today)).toString().trimmed();
    const int rows = run(printsql::printCountSql(), {{"tbDateDay", today}, {"tbKubunBon", "00000"}, {"tbSerialZov", voucher}});
    QVERIFY(rows > 0);
    // The count of blank lines that fills a printed page of 10: with 3 voucher rows it is 7,
    // written as "07".
    const QString count = QStringLiteral("%1").arg(10 - rows, 2, 10, QChar('0'));
    // The print statement with that count must yield exactly 10 rows, the voucher's own plus the
    // filler.
    QCOMPARE(run(printsql::printSql(), {{"tbDateDay", today}, {"tbKubunBon", "00000"}, {"tbSerialZov", voucher}, {"tbCount", count}}), 10);
}

void TestDatabaseLayer::cancelledLoginIsAnError()
{
    QTemporaryDir dir;
    // The last argument asks for a login; port 1 does not matter, since no connection is tried
    // once the login is declined.
    writeAliasConfig(dir.path(), "QPSQL", "zov", "127.0.0.1", 1, "clerk", true);
    QString askedUser;
    // The provider gets the configured user to show and returns false, as a cancelled dialog
    // would.
    db::Database::setLoginProvider([&](QString& user, QString&) {
        askedUser = user;
        return false;
    });
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // The user name reached the provider from the alias file.
    QCOMPARE(askedUser, QString("clerk"));
    // The provider is static and this lambda captures a local by reference, so it is replaced
    // before the test returns.
    db::Database::setLoginProvider([](QString&, QString&) { return false; });
}

void TestDatabaseLayer::loginDialogAtStartUp_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("user"); // empty: the configured one
    QTest::addColumn<QString>("refusal");
    // Every driver gets an accepted login with the configured user; only PostgreSQL gets a refused
    // one, for a role the server lacks.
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
        // The QSettings lives only in this block so the login setting is written to the file
        // before the forms read it.
        QSettings alias(database.configPath(), QSettings::IniFormat);
        alias.setValue("Account/Login", true);
    }
    // Drops any session opened so far, so the next statement opens a new one with the login on.
    db::Database::reset();
    db::Database::setLoginProvider(&db::LoginDialog::ask);
    MessageLog log;

    // The operator at the dialog: what it shows, then the login.
    QStringList buttons;
    int width = 0, captionWidth = 0;
    // A timer callback that plays the operator; it keeps calling itself every 10 ms until the
    // modal login dialog is also the active window.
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
        // The caption is measured in the application font, the width it needs in the title bar.
        captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(dialog->windowTitle());
        // An empty user keeps the name the dialog shows, the configured one.
        if (!user.isEmpty())
            dialog->findChild<QLineEdit*>("edUserName")->setText(user);
        dialog->findChild<QLineEdit*>("edPassword")->setText("secret");
        // Return goes to the dialog's default button and accepts the login.
        pressKey(Qt::Key_Return);
    };
    // The timer only fires once an event loop runs, such as the one of the dialog that startForms
    // opens.
    QTimer::singleShot(0, operatorAtTheDialog);
    auto forms = startForms(profileZov_Project8());

    QCOMPARE(buttons, QStringList({"확인", "취소"}));
    // Room for the caption beside the title bar's icon and buttons.
    QVERIFY2(width >= captionWidth + 100, qPrintable(QString("%1 for a caption of %2").arg(width).arg(captionWidth)));
    if (refusal.isEmpty()) {
        QVERIFY(log.messages.isEmpty());
        // The branch list is filled, so the forms read the database after the login.
        QVERIFY(forms->entry->cbKubun->count() > 0);
    } else {
        // The server's own reason, in the error box.
        QCOMPARE(log.messages.size(), 1);
        // The server's refusal reaches the operator as exactly one error box.
        QCOMPARE(log.messages.first().first, msg::Kind::Error);
        QVERIFY2(log.messages.first().second.contains(refusal), qPrintable(log.messages.first().second));
        // No branches are read when the login fails.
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
    const QString error = errorOf([&] { q.open(); });
    // Accepts either form of message, one naming the host or one saying it could not connect.
    QVERIFY2(error.contains("127.0.0.1") || error.contains("connect", Qt::CaseInsensitive), qPrintable(error));
}

void TestDatabaseLayer::missingSqliteFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/missing.sqlite";
    // The alias names a file that is not there.
    writeAliasConfig(dir.path(), "QSQLITE", path);
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // The failed open must leave no new, empty file behind.
    QVERIFY(!QFile::exists(path));
}

void TestDatabaseLayer::statementTimeoutSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("idleInTransaction"); // the server's bound, or empty for a refused value
    QTest::addColumn<QString>("statementLimit");    // the longest wait for an answer, and a second
    // Absent, the server bound is 30s and the statement limit 31s.
    QTest::newRow("absent") << QVariant() << "30s" << "31s";
    // A value of 7 gives 7s idle in a transaction but a statement limit of 13s, not 8s.
    QTest::newRow("7 seconds") << QVariant("7") << "7s" << "13s";
    QTest::newRow("blanks around") << QVariant(" 45 ") << "45s" << "46s";
    // PostgreSQL shows 86400 seconds as 1d, while the statement limit stays in seconds.
    QTest::newRow("a day") << QVariant("86400") << "1d" << "86401s";
    // The rows accept 7, 45 with blanks and 86400; they refuse 0, -5, a value with a unit and
    // 86401.
    QTest::newRow("zero") << QVariant("0") << "" << "";
    QTest::newRow("negative") << QVariant("-5") << "" << "";
    QTest::newRow("not a number") << QVariant("30s") << "" << "";
    QTest::newRow("longer than a day") << QVariant("86401") << "" << "";
}

// The alias's StatementTimeout: how long the program waits for the server,
// how long the server keeps a session idle inside a transaction, and when the
// server ends a statement the program no longer waits for. The other session
// settings come with it, and a name that tells the session apart.
void TestDatabaseLayer::statementTimeoutSetting()
{
    QFETCH(QVariant, value);
    QFETCH(QString, idleInTransaction);
    QFETCH(QString, statementLimit);
    // QFETCH comes first so the row's values are read before a skip.
    SKIP_WITHOUT_POSTGRES();
    TestDatabase database(QStringLiteral("QPSQL"));
    // The absent row writes nothing, so it tests the default.
    if (value.isValid())
        database.setAlias(QStringLiteral("StatementTimeout"), value);
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select current_setting('idle_in_transaction_session_timeout') as idle,",
              "current_setting('statement_timeout') as statements, current_setting('application_name') as name,",
              "current_setting('lock_timeout') as lock, current_setting('plan_cache_mode') as plans"});
    // A refused value: the message must name the setting and the alias file.
    if (idleInTransaction.isEmpty()) {
        const QString refusal = errorOf([&] { q.open(); });
        QVERIFY2(refusal.contains(QStringLiteral("StatementTimeout")) && refusal.contains(database.configPath()),
                 qPrintable(refusal));
        return;
    }
    q.open();
    QCOMPARE(q.fieldAsString("idle"), idleInTransaction);
    QCOMPARE(q.fieldAsString("statements"), statementLimit);
    // Lock timeout and plan mode are the same for every accepted value.
    QCOMPARE(q.fieldAsString("lock"), QStringLiteral("10s"));
    QCOMPARE(q.fieldAsString("plans"), QStringLiteral("force_custom_plan"));
    QCOMPARE(q.fieldAsString("name"), db::Database::session().applicationName);
    // The session's name is the program's, a dash, then hexadecimal digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^tst_database-[0-9a-f]+$")).match(q.fieldAsString("name")).hasMatch(),
             qPrintable(q.fieldAsString("name")));
}

void TestDatabaseLayer::setupToolSaysWhatItMade()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    // The tool gets the same server and driver as the test database.
    QStringList target{"--driver", driver};
    if (database.isPostgres()) {
        // An empty database, as an administrator hands it over.
        database.exec("SET client_min_messages = warning");
        // Empties the database TestDatabase built, so the tool has to make everything anew.
        database.exec("DROP SCHEMA public CASCADE");
        database.exec("CREATE SCHEMA public");
        const QSqlDatabase& f = database.fixture();
        target << "--database" << f.databaseName() << "--host" << f.hostName() << "--port" << QString::number(f.port())
               << "--user" << f.userName();
    } else {
        // SQLite gets a file in a directory named new beside the fixture's file, not the fixture
        // database itself.
        target << "--database" << QFileInfo(database.fixture().databaseName()).absolutePath() + "/new/account.sqlite";
    }
    const QString schema = database.schemaPath();
    const QString demo = QStringLiteral(ZOV_SOURCE_DIR "/db/demo-data.sql");
    // Runs the tool on the target and the given scripts; a run over 60 s or with a non-zero exit
    // gives "failed: " and the error output, so the checks below fail and print it.
    auto setup = [&](const QStringList& scripts) {
        QProcess tool;
        tool.start(QStringLiteral(ZOV_DBSETUP), target + scripts);
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(tool.readAllStandardError());
        return QString::fromUtf8(tool.readAllStandardOutput());
    };

    QString out = setup({schema, demo});
    // The first run makes the 10 tables and reports them by name.
    QVERIFY2(out.contains(schema + ": made 10 tables (account_zov_aa, zov_print, kubun_table, test_ac_code,"), qPrintable(out));
    if (database.isPostgres())
        QVERIFY2(out.contains("1 extension (pg_trgm); added 10 rows"), qPrintable(out));
    // The demo script makes no tables and adds 143 rows.
    QVERIFY2(out.contains(demo + ": made nothing new (it was all there); added 143 rows"), qPrintable(out));
    // Run again, it keeps what is there and says so.
    out = setup({schema});
    // A second run of the schema alone makes nothing and adds no rows.
    QVERIFY2(out.contains(schema + ": made nothing new (it was all there); added 0 rows"), qPrintable(out));
}

void TestDatabaseLayer::portThatIsNoNumberIsRefused_data()
{
    QTest::addColumn<QString>("port");
    for (const char* port : {"notaport", "0", "65536", "-1", "5432x", "54 32"})
        QTest::newRow(port) << port;
}

void TestDatabaseLayer::portThatIsNoNumberIsRefused()
{
    QFETCH(QString, port);
    QTemporaryDir dir;
    // Port 0 here; the file's Port is then overwritten with the row's text.
    const QString path = writeAliasConfig(dir.path(), "QPSQL", "zov", "127.0.0.1", 0, "clerk");
    {
        // Scoped, so the value is written before the statement reads the file.
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("Account/Port"), port);
    }
    db::Query q(QStringLiteral("Query2"));
    q.setSql({"select 1"});
    // Never the default port instead: the message names the setting, its value and the file.
    const QString refusal = errorOf([&] { q.open(); });
    // The message must start with the text for a port that is no number, with the file's path and
    // the value as given.
    QVERIFY2(refusal.startsWith(QStringLiteral("별칭 설정 파일 %1의 Port 값 '%2'은(는) 포트 번호가 아닙니다.").arg(path, port)),
             qPrintable(refusal));
    // No connection stays open after the refusal.
    QVERIFY(!db::Database::isOpen());
}

void TestDatabaseLayer::readBlockedByAWriterSaysSo()
{
    FormsOnDatabase screen(QStringLiteral("QSQLITE"), true);
    // Another program is in the middle of writing: nobody may read.
    screen.database.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // Showing the date makes the form read vouchers; it returns once the wait has ended.
    showDate(screen.f, QStringLiteral("2001-05-30"));
    // The lock is released only after the read has given up.
    screen.database.exec(QStringLiteral("ROLLBACK"));
    // Exactly one message box: the read waited 10 seconds and read nothing.
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("다른 프로그램이 전표를 쓰고 있어 10초 동안 기다렸으나 데이터를 읽지 못했습니다.\n"
                                                            "잠시 후 다시 하세요.")});
}

void TestDatabaseLayer::deadlockedChangeSaysSo()
{
    if (!drivers().contains(QStringLiteral("QPSQL")))
        QSKIP("PostgreSQL only: SQLite has one writer at a time");
    const QString number = QStringLiteral("2001-05-30-00000001");
    // Runs after schema, before the forms start: two branches and the debit and credit rows of one
    // voucher.
    FormsOnDatabase screen(QStringLiteral("QPSQL"), false, [&](TestDatabase& database) {
        storeBranches(database);
        database.insertVoucherRow(number, "01", "01", "2001-05-30", "00000", "A006", "손익", "debit", 100);
        database.insertVoucherRow(number, "01", "02", "2001-05-30", "00000", "A006", "상품매출", "credit", 100);
    });
    EntryForm* f = screen.f;
    showDate(f, QStringLiteral("2001-05-30"));
    // A click on the first row of the list, column 2, opens that voucher for change; mode "2"
    // confirms it.
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {},
                      f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 2)).center());
    QCOMPARE(f->mode(), QStringLiteral("2"));
    // Changes a text so the save has rows to write.
    f->panel(1)->cr(Field::Ac_Text)->setText(QStringLiteral("changed"));

    // Another program takes the credit row, then, while the change waits for
    // it, asks for the debit row the change holds: one of the two must end.
    const QSqlDatabase& fixture = screen.database.fixture();
    // Set by the other thread once it holds the credit row; the main thread waits on it.
    QAtomicInt held = 0;
    QThread* other = QThread::create([&] {
        {
            // A connection of its own for this thread, since a Qt database connection is used only
            // in the thread that made it.
            QSqlDatabase d = QSqlDatabase::cloneDatabase(fixture, QStringLiteral("other"));
            QVERIFY(d.open());
            QSqlQuery q(d);
            const QString update = QStringLiteral("update Account_Zov_AA set Ac_Text = 'other' where Serial_Zov = '%1' and Serial_CrDr = '%2'");
            QVERIFY(q.exec(QStringLiteral("begin")));
            // Inside an open transaction, so the lock on row 02 stays until the rollback.
            QVERIFY(q.exec(update.arg(number, QStringLiteral("02"))));
            held = 1;
            // The change reaches its wait for the credit row well before this.
            QThread::msleep(500);
            // Asks for row 01, which the waiting save holds; the server ends one of the two.
            q.exec(update.arg(number, QStringLiteral("01")));
            // Whatever the outcome, nothing of the other program stays.
            q.exec(QStringLiteral("rollback"));
        }
        // Removed after the block, once no QSqlDatabase or QSqlQuery object still uses the name.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    });
    other->start();
    // The save starts only when the other transaction holds its row.
    QTRY_VERIFY(held.loadRelaxed() == 1);
    // The save runs in this thread and blocks on the credit row until the server ends it.
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    QVERIFY(other->wait(30000));
    delete other;

    // The change waited first, so the server ends it; nothing of it is written.
    QCOMPARE(screen.log.texts(), QStringList{QStringLiteral("다른 프로그램이 같은 전표를 동시에 쓰고 있어 끝내지 못했습니다.\n"
                                                            "아무것도 저장되지 않았습니다. 잠시 후 다시 하세요.")});
    // Neither "changed" nor "other" is in any row: both sides came to nothing.
    QCOMPARE(screen.database.scalar(QStringLiteral("select count(*) from Account_Zov_AA where Ac_Text <> 'debit' and Ac_Text <> 'credit'")).toInt(), 0);
}

// How the statements run when nothing unusual is in the process: through the
// client library on the driver's handle, PostgreSQL's with pipelines. The
// suites run again with a second SQLite in the process's global scope, where
// SQLite's go through Qt's query classes (ZOV_TEST_STATEMENT_ROUTE=Qt).
void TestDatabaseLayer::statementsRunThroughTheDriversLibrary()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    db::Query q(QStringLiteral("Query1"));
    q.setSql({"select count(*) as n from Kubun_Table"});
    q.open();
    QCOMPARE(q.fieldAsInteger("n"), 0);
    // Only SQLite changes route when the run sets ZOV_TEST_STATEMENT_ROUTE=Qt.
    const bool throughQt = !database.isPostgres() && qgetenv("ZOV_TEST_STATEMENT_ROUTE") == "Qt";
    QCOMPARE(db::prepared::throughClientLibrary(db::Database::connection()), !throughQt);
    if (database.isPostgres())
        QVERIFY(db::client::pq().hasPipeline());
}

namespace {

// The file the dynamic linker finds for `soname`.
QString libraryFile(const char* soname)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope; the link map's l_name is the
    // file the linker chose, copied before dlclose.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    link_map* map = nullptr;
    // An empty path when the library cannot be loaded or dlinfo fails.
    const QString path = handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? QString::fromLocal8Bit(map->l_name) : QString();
    if (handle)
        dlclose(handle);
    return path;
}

bool patchelf(const QStringList& args)
{
    // True only when patchelf ran to a normal end with exit code 0 within 60 s; a patchelf that
    // does not start counts as a failure.
    QProcess p;
    p.start(QStringLiteral("patchelf"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes the exported functions `names` of a library file unfindable, as in a
// library too old to have them: each name's text in the file changes.
bool hideFunctions(const QString& path, const QByteArrayList& names)
{
    // The whole file is read and written back at the same size.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const QByteArray nul(1, '\0');
    for (const QByteArray& name : names) {
        // Each name must occur exactly once between NUL bytes, as a string-table entry; none or
        // several make it fail without writing.
        if (bytes.count(nul + name + nul) != 1)
            return false;
        // The first letter becomes X, so PQpipelineSync turns into XQpipelineSync; the length
        // stays, and with it every offset in the file.
        bytes.replace(nul + name + nul, nul + "X" + name.mid(1) + nul);
    }
    f.seek(0);
    // With no names the file is written back unchanged.
    return f.write(bytes) == bytes.size();
}

struct WorkerRun {
    // The defaults describe a failed run, so a worker that never ended fails the checks.
    bool crashed = true;
    int exitCode = -1;
    QString out;
    QString err;
};

// The worker saves a two-row voucher on today's date and reads it back.
WorkerRun runClientLibraryWorker(const QStringList& options, const QString& libraryPath)
{
    QProcess worker;
    // Starts from the test's own environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The worker's libraries are the test's to choose, whatever this run preloads.
    env.remove(QStringLiteral("LD_PRELOAD"));
    // Set only when a directory is given, so the linker looks there first for the copied library.
    if (!libraryPath.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
    worker.setProcessEnvironment(env);
    // Today's date comes first, then the row's options.
    worker.start(QStringLiteral(ZOV_CLIENT_WORKER), QStringList{QDate::currentDate().toString("yyyy-MM-dd")} + options);
    WorkerRun r;
    // After 120 s the worker is killed and reaped before returning.
    if (!worker.waitForFinished(120000)) {
        worker.kill();
        worker.waitForFinished();
        r.err = QStringLiteral("the worker did not end");
        return r;
    }
    // A crash is recorded apart from the exit code, which is not meaningful after a crash.
    r.crashed = worker.exitStatus() == QProcess::CrashExit;
    r.exitCode = worker.exitCode();
    r.out = QString::fromLocal8Bit(worker.readAllStandardOutput()).trimmed();
    r.err = QString::fromLocal8Bit(worker.readAllStandardError()).trimmed();
    return r;
}

} // namespace

void TestDatabaseLayer::sqliteDriverCopy_data()
{
    // needsNoSqlite drops the driver copy's dependency on SQLite, so its SQLite functions can come
    // only from a library already in the global scope.
    QTest::addColumn<QStringList>("before"); // the worker's options: a copy loaded before the driver
    QTest::addColumn<bool>("needsNoSqlite");  // the driver copy takes SQLite from the global scope only
    QTest::addColumn<QString>("route");
    QTest::newRow("renamed SQLite") << QStringList() << false << "client library";
    QTest::newRow("renamed SQLite, system copy loaded privately") << QStringList{"--private", "libsqlite3.so.0"} << false
                                                                  << "client library";
    QTest::newRow("renamed SQLite, system copy in the global scope") << QStringList{"--global", "libsqlite3.so.0"} << false
                                                                     << "Qt";
    // With no SQLite of its own, the driver runs on the global copy and statements go through Qt's
    // query classes.
    QTest::newRow("SQLite only in the global scope") << QStringList{"--global", "libsqlite3.so.0"} << true << "Qt";
}

// A copy of Qt's SQLite driver on a renamed copy of SQLite, as a driver that
// brings its own SQLite: the save works, through the driver's own library when
// that is sure, otherwise through Qt's query classes; never a crash.
void TestDatabaseLayer::sqliteDriverCopy()
{
    QFETCH(QStringList, before);
    QFETCH(bool, needsNoSqlite);
    QFETCH(QString, route);
    TestDatabase database(QStringLiteral("QSQLITE"));
    QTemporaryDir dir;
    // The plugin directory layout: plugins/sqldrivers holds the driver.
    const QString drivers = dir.path() + "/plugins/sqldrivers";
    QVERIFY(QDir().mkpath(drivers));
    const QString plugin = drivers + "/libqsqlite.so";
    // A copy of the driver Qt itself loads.
    QVERIFY(QFile::copy(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/sqldrivers/libqsqlite.so", plugin));
    const QString renamed = dir.path() + "/libzovsqlite3.so.0";
    QVERIFY(QFile::copy(libraryFile("libsqlite3.so.0"), renamed));
    // The renamed copy gets its own soname, so the linker keeps it apart from the system's
    // libsqlite3.so.0.
    QVERIFY(patchelf({"--set-soname", "libzovsqlite3.so.0", renamed}));
    // The plugin either needs nothing for SQLite or needs the renamed copy instead.
    QVERIFY(needsNoSqlite ? patchelf({"--remove-needed", "libsqlite3.so.0", plugin})
                          : patchelf({"--replace-needed", "libsqlite3.so.0", "libzovsqlite3.so.0", plugin}));

    // The temporary directory also becomes the library path, so the renamed SQLite is found there.
    const WorkerRun r = runClientLibraryWorker(QStringList{"--plugins", dir.path() + "/plugins"} + before, dir.path());
    QVERIFY2(!r.crashed, qPrintable(r.err));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The worker's own report: the rows it saved and how.
    QCOMPARE(r.out, "2 rows through " + route);
    // The two rows of the worker's voucher are in this test's database.
    QCOMPARE(database.scalar("select count(*) from Account_Zov_AA").toInt(), 2);
}

void TestDatabaseLayer::postgresDriverOnAnotherLibpq_data()
{
    QTest::addColumn<QByteArrayList>("lacks"); // functions the copy of libpq lacks
    QTest::addColumn<QString>("loaded");       // how the copy is in the process
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("says");     // what the worker says, in parts
    // The copy replaces the driver's libpq but lacks the pipeline functions: the save still goes
    // through the client library.
    QTest::newRow("libpq without pipelines")
        << QByteArrayList{"PQenterPipelineMode", "PQexitPipelineMode", "PQpipelineSync"} << "as the driver's" << 2
        << QStringList{"2 rows through client library"};
    QTest::newRow("second libpq loaded privately") << QByteArrayList() << "--private" << 2
                                                   << QStringList{"2 rows through client library"};
    // A second libpq in the global scope: the worker refuses to connect and writes the two parts
    // of its message to the error output.
    QTest::newRow("second libpq in the global scope")
        << QByteArrayList() << "--global" << 0
        << QStringList{"PostgreSQL 클라이언트 라이브러리(libpq)를 확인할 수 없어 연결하지 않습니다: ",
                       " 함수가 프로세스 안에 서로 다른 두 벌 있습니다."};
}

// The driver on a libpq older than 14 saves without pipelines; with another
// libpq in the global scope, which copy holds the connection is not sure and
// the connection is refused with a message.
void TestDatabaseLayer::postgresDriverOnAnotherLibpq()
{
    SKIP_WITHOUT_POSTGRES();
    QFETCH(QByteArrayList, lacks);
    QFETCH(QString, loaded);
    QFETCH(int, rows);
    QFETCH(QStringList, says);
    TestDatabase database(QStringLiteral("QPSQL"));
    QTemporaryDir dir;
    // A copy named as the driver's own is found through the library path.
    const bool replaces = loaded == QLatin1String("as the driver's");
    // The other rows use a distinct name so the copy sits next to the system's libpq.
    const QString copy = dir.path() + (replaces ? "/libpq.so.5" : "/libzovpq.so.5");
    QVERIFY(QFile::copy(libraryFile("libpq.so.5"), copy));
    // With an empty list the copy is only rewritten as it was.
    QVERIFY(hideFunctions(copy, lacks));
    // Its own soname so the linker loads the copy as a library apart from the driver's libpq.
    if (!replaces)
        QVERIFY(patchelf({"--set-soname", "libzovpq.so.5", copy}));

    // Either the library path with the replacing copy, or the option telling how the worker loads
    // the second copy.
    const WorkerRun r = runClientLibraryWorker(replaces ? QStringList() : QStringList{loaded, copy}, replaces ? dir.path() : QString());
    QVERIFY2(!r.crashed, qPrintable(r.err));
    // Exit code 0 when rows are saved, 1 on refusal.
    QCOMPARE(r.exitCode, rows > 0 ? 0 : 1);
    for (const QString& part : says)
        QVERIFY2((rows > 0 ? r.out : r.err).contains(part), qPrintable(r.out + r.err));
    // A refused connection writes nothing.
    QCOMPARE(database.scalar("select count(*) from Account_Zov_AA").toInt(), rows);
}

// QTEST_MAIN makes the application object the tests need, with widgets for the forms and the login
// dialog.
QTEST_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
