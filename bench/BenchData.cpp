/*
 * Generates a deterministic voucher table and its code tables for the benchmarks, loads them into
 * SQLite or PostgreSQL, and provides the statements and timing helpers the benches run against
 * them. Generator produces rows day by day and hands each one to a sink. load() inserts them one
 * by one on SQLite, or in 5000-row array batches on PostgreSQL, and notes the voucher to time as
 * it goes. createDatabase runs the schema's tables, the branches, the load, the indexes and
 * ANALYZE in that order, and records each duration. reuseDatabase instead looks up the case in an
 * existing table. writeAlias and openPg both read ZOV_TEST_PG_HOST, _PORT and _USER, so the
 * program and the bench reach the same server.
 */
#include "BenchData.h"

#include "db/AllotmentTransaction.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqlScript.h"
#include "entry/PrintStatements.h"
#include "entry/VoucherStatements.h"
#include "entry/VoucherNumber.h"
#include "entry/VoucherStore.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace bench {

void out(const QString& text)
{
    // The newline is appended before printing, and stdout is flushed at once, so each line appears
    // immediately even when stdout is a pipe or a file.
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Precision drops as the value grows, which keeps about three significant figures: 0.4567 gives
// "0.457", 4.567 gives "4.57" and 45.67 gives "45.7".
QString ms(double v) { return QString::number(v, 'f', v < 1 ? 3 : v < 10 ? 2 : 1); }

void check(bool ok, const QSqlError& error, const QString& what)
{
    // Every database step in this file goes through this check, so a failed step stops the bench
    // with an exception instead of producing a timing of nothing.
    if (!ok)
        throw DbError(what + QStringLiteral(": ") + db::errorText(error));
}


// ---- data -------------------------------------------------------------------

const QStringList kKinds{QStringLiteral("A005"), QStringLiteral("A006"), QStringLiteral("A007")};
// Branch b becomes the code b padded to five digits, so the branches are "00000" to "00004".
// createDatabase also writes exactly this many rows into Kubun_Table from its names array.
const int kBranches = 5;

struct Account {
    const char* code;
    const char* name;
};
// The table has twenty entries, and the Generator's pick(20) and newVoucher's "% 20" both depend
// on that count.
const Account kAccounts[] = {
    {"10101001000", "현금"},           {"10103001000", "보통예금"},     {"10108001000", "외상매출금"},
    {"10120001000", "미수금"},         {"10133001000", "선급비용"},     {"20101001000", "외상매입금"},
    {"20103001000", "미지급금"},       {"20105001000", "예수금"},       {"20107001000", "미지급비용"},
    {"40101001000", "손익"},           {"40401001000", "상품매출"},     {"40701001000", "급여"},
    {"40703001000", "복리후생비"},     {"40705001000", "여비교통비"},   {"40709001000", "통신비"},
    {"40711001000", "수도광열비"},     {"40715001000", "감가상각비"},   {"40717001000", "임차료"},
    {"40721001000", "보험료"},         {"40731001000", "소모품비"},
};
// The ten texts match pick(10) in Generator. newVoucherRow and newVoucher index this table by line
// number, so the line numbers they receive must stay below 10.
const char* kTexts[] = {"월말 손익대체", "급여 손익대체", "감가상각비 대체", "선급비용 기간배분", "미지급비용 계상",
                        "외상매출금 대체", "보험료 기간배분", "임차료 손익대체", "예수금 정리", "재고 평가 대체"};
// The six people and the five departments below match pick(6) and pick(5) in Generator.
const char* kPeople[] = {"김철수", "이영희", "박민수", "최지은", "정우성", "한가람"};
const char* kDepartments[] = {"경영지원팀", "영업1팀", "영업2팀", "생산관리팀", "회계팀"};



// The key columns of one row, the key made as the program's save makes it.
Row keyedRow(const QString& day, const QString& bon, const QString& zov, const QString& bun, const QString& kind,
             const QString& side)
{
    Row r;
    r.serial = voucherRowKey(bon, zov, bun, kind + QLatin1Char('*') + side);
    r.zov = zov;
    r.bun = bun;
    r.crdr = side;
    // The day must be "yyyy-MM-dd": "2022-03-15" gives year "2022" and month "03". The key's last
    // part joins kind and side with '*', for example "A006*01".
    r.month = day.mid(5, 2);
    r.year = day.left(4);
    r.day = day;
    r.bon = bon;
    r.kind = kind;
    return r;
}

// Calls `sink` for every row, in the order the vouchers were saved.
struct Generator {
    // These are the first generated day and the number of days; run() covers the days first
    // through first + days - 1.
    QDate first;
    int days;
    // The seed is fixed, so every run produces the same rows and the same chosen case. Adding,
    // removing or reordering any pick() call changes all the data that follows it.
    std::mt19937 rng{20010530};

    // Returns a value from 0 to n - 1 by modulo, so n must be positive.
    int pick(int n) { return int(rng() % unsigned(n)); }

    template <typename Sink>
    void run(Sink sink)
    {
        for (int d = 0; d < days; ++d) {
            const QDate date = first.addDays(d);
            const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
            // Each branch enters 5 to 11 vouchers of each form kind a day; the
            // saves of a day interleave, and the number runs over all of them.
            std::vector<std::pair<int, int>> saves;
            // Five branches times three kinds times 5 to 11 saves gives 75 to 165 vouchers a day.
            for (int b = 0; b < kBranches; ++b)
                for (int k = 0; k < 3; ++k)
                    for (int n = 5 + pick(7); n > 0; --n)
                        saves.emplace_back(b, k);
            // The shuffle interleaves branches and kinds within the day, but the numbers are still
            // handed out in save order.
            std::shuffle(saves.begin(), saves.end(), rng);
            int sequence = 0;
            for (const auto& [branch, kindIndex] : saves) {
                // The sequence restarts each day and runs across all branches and kinds, so the
                // third save of 2020-01-01 is "2020-01-01-00000003".
                const QString zov = QStringLiteral("%1-%2").arg(day).arg(++sequence, 8, 10, QLatin1Char('0'));
                // Branch 2 becomes "00002".
                const QString bon = QStringLiteral("%1").arg(branch, 5, 10, QLatin1Char('0'));
                const QString kind = kKinds.at(kindIndex);
                // The hour is 9 + sequence / 30 % 10, so it stays between 09 and 18. For example,
                // sequence 45 gives hour 10, minute 45 and a random second.
                const QString endDay = day + QStringLiteral(" %1:%2:%3")
                                                 .arg(9 + sequence / 30 % 10, 2, 10, QLatin1Char('0'))
                                                 .arg(sequence % 60, 2, 10, QLatin1Char('0'))
                                                 .arg(pick(60), 2, 10, QLatin1Char('0'));
                // Each voucher has 1 to 4 lines, and each line produces a debit and a credit row,
                // so a voucher has 2 to 8 rows.
                const int lines = 1 + pick(4);
                for (int line = 1; line <= lines; ++line) {
                    // The amounts are whole thousands from 1,000 to 50,000,000.
                    const double amount = double(1000 * (1 + pick(50000)));
                    const QString bun = QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
                    // Person, department and text are drawn for every line even when withPerson is
                    // false. This keeps the random sequence independent of that choice, and both
                    // sides of a line share them.
                    const bool withPerson = pick(3) == 0;
                    const QString person = QString::fromUtf8(kPeople[pick(6)]);
                    const QString department = QString::fromUtf8(kDepartments[pick(5)]);
                    const QString text = QString::fromUtf8(kTexts[pick(10)]);
                    for (const QString& side : {QStringLiteral("01"), QStringLiteral("02")}) {
                        // The account is drawn separately for each side. The department and
                        // employee codes inside the branch are drawn separately too, so the two
                        // sides of a line can carry different codes.
                        const Account& a = kAccounts[pick(20)];
                        Row r = keyedRow(day, bon, zov, bun, kind, side);
                        r.acCode = QString::fromLatin1(a.code);
                        r.acName = QString::fromUtf8(a.name);
                        r.acText = text + QStringLiteral(" %1월").arg(date.month());
                        if (withPerson) {
                            r.buserCode = QStringLiteral("D%1").arg(pick(5) + 1, 3, 10, QLatin1Char('0'));
                            r.buserName = department;
                            r.sawonCode = QStringLiteral("E%1").arg(pick(6) + 1, 3, 10, QLatin1Char('0'));
                            r.sawonName = person;
                        }
                        (side == QLatin1String("01") ? r.cr : r.dr) = amount;
                        r.endDay = endDay;
                        sink(r);
                    }
                }
            }
        }
    }
};

// These 29 names must stay in the order of values(). load's PostgreSQL path also relies on it,
// casting the first 26 as text, the next two as float8 and the last as timestamp.
const char* const kColumns =
    "Serial, Serial_Zov, Serial_Bun, Serial_CrDr, Month_Char, Year_Char, Date_Day, Table_Kubun, Kubun_Bon,"
    " Kubun_Zov, Kubun_Amt, Form_Kubun, Giel_Serial, Ac_ZovCode, Ac_ZovName, Ac_Text, Item_Code, Item_Name,"
    " Kubun_Code, Kubun_Name, Project_Code, Project_Name, Buser_Code, Buser_Name, Sawon_Code, Sawon_Name,"
    " Cr_Amt, Dr_Amt, End_Day";

QVariantList values(const Row& r)
{
    // Table_Kubun, Kubun_Zov, Kubun_Amt and Giel_Serial get the same constants in every row. The
    // client fields fill Kubun_Code and Kubun_Name. Only positions 26 and 27 (cr, dr) are doubles.
    return {r.serial,     r.zov,         r.bun,        r.crdr,        r.month,       r.year,
            r.day,        QStringLiteral("AA"), r.bon, QStringLiteral("3"), QStringLiteral("5"), r.kind,
            QStringLiteral("999"), r.acCode, r.acName, r.acText,      r.itemCode,    r.itemName,
            r.clientCode, r.clientName,  r.projectCode, r.projectName, r.buserCode,   r.buserName,
            r.sawonCode,  r.sawonName,   r.cr,         r.dr,          r.endDay};
}

QString literal(const QVariant& v)
{
    // Doubles are written with no decimals. Text is single-quoted with embedded quotes doubled, so
    // O'Neil becomes 'O''Neil'.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 0);
    QString s = v.toString();
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// An element of a PostgreSQL array literal.
QString arrayElement(const QVariant& v)
{
    // Backslashes are escaped before quotes; otherwise the backslash added for a quote would be
    // doubled again. For example, a"b becomes "a\"b". Quoting every text keeps commas and braces
    // inside one element.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 0);
    QString e = v.toString();
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    e.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

// ---- code tables --------------------------------------------------------------

QString fillCodeTables(const std::function<void(const QString& sql)>& exec,
                       const std::function<void(const QString& sql, const Params& values)>& run)
{
    // All deletes and inserts run in one transaction, and the tables are emptied first, so a
    // repeat run replaces their contents instead of adding to them.
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("DELETE FROM Sale_Table"));
    exec(QStringLiteral("DELETE FROM Bank_Table"));
    exec(QStringLiteral("DELETE FROM Sawon_Table"));
    exec(QStringLiteral("DELETE FROM Buser_Table"));
    exec(QStringLiteral("DELETE FROM Project_Table"));
    exec(QStringLiteral("DELETE FROM Item_Table"));
    exec(QStringLiteral("DELETE FROM test_ac_code"));
    const char* first[] = {"대한", "한국", "서울", "부산", "동방", "미래", "신성", "삼진", "태양", "현대"};
    const char* second[] = {"상사", "산업", "물산", "전자", "건설", "유통", "식품", "기계", "화학", "무역"};
    // This helper runs the same statement n times, with values(i) for i = 0 to n - 1.
    auto many = [&](const QString& sql, int n, const std::function<Params(int)>& values) {
        for (int i = 0; i < n; ++i)
            run(sql, values(i));
    };
    // Client i gets code S plus seven digits and the name first[i % 10] + second[i / 10 % 10] + "
    // i". For example, i = 1234 gives "부산전자 1234".
    many(QStringLiteral("INSERT INTO Sale_Table VALUES (:c, :n, :a, :b, :d)"), 100000, [&](int i) {
        return Params{{QStringLiteral("c"), QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {QStringLiteral("n"), QStringLiteral("%1%2 %3").arg(QString::fromUtf8(first[i % 10]), QString::fromUtf8(second[i / 10 % 10])).arg(i)},
                      {QStringLiteral("a"), QStringLiteral("123")}, {QStringLiteral("b"), QStringLiteral("45")},
                      {QStringLiteral("d"), QStringLiteral("%1").arg(i % 100000, 5, 10, QLatin1Char('0'))}};
    });
    // The banks get codes B0000 to B0049.
    many(QStringLiteral("INSERT INTO Bank_Table VALUES (:c, :n, :s)"), 50, [&](int i) {
        return Params{{QStringLiteral("c"), QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'))},
                      {QStringLiteral("n"), QStringLiteral("%1은행 %2").arg(QString::fromUtf8(first[i % 10])).arg(i)},
                      {QStringLiteral("s"), QStringLiteral("100-200-%1").arg(i)}};
    });
    const char* people[] = {"김철수", "이영희", "박민수", "최지은", "정우성", "한가람"};
    // The employees get codes E0000 to E0299, and their four remaining columns are empty literals.
    many(QStringLiteral("INSERT INTO Sawon_Table VALUES (:c, :n, '', '', '', '')"), 300, [&](int i) {
        return Params{{QStringLiteral("c"), QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0'))},
                      {QStringLiteral("n"), QStringLiteral("%1%2").arg(QString::fromUtf8(people[i % 6])).arg(i)}};
    });
    // The table name's first letter prefixes the code, so Project row 7 gets "P0007". Each of the
    // three tables gets 50 rows.
    for (const QString& table : {QStringLiteral("Buser"), QStringLiteral("Project"), QStringLiteral("Item")})
        many(QStringLiteral("INSERT INTO %1_Table VALUES (:c, :n, '')").arg(table), 50, [&](int i) {
            return Params{{QStringLiteral("c"), QStringLiteral("%1%2").arg(table.left(1)).arg(i, 4, 10, QLatin1Char('0'))},
                          {QStringLiteral("n"), QStringLiteral("%1 %2").arg(table).arg(i)}};
        });
    const char* accounts[] = {"현금", "보통예금", "외상매출금", "미수금", "선급비용", "외상매입금", "미지급금",
                              "예수금", "급여", "복리후생비", "여비교통비", "통신비", "수도광열비", "감가상각비"};
    // Here ":n" is bound once and used for two columns. With cls = i % 4, the leading digit and
    // the fifth column cycle from 1 to 4: i = 5 gives cls 1 and code "20000000005".
    many(QStringLiteral("INSERT INTO test_ac_code VALUES (:c, :n, :n, 'SSSSS', :a, :b, :d)"), 280, [&](int i) {
        const int cls = i % 4;
        return Params{{QStringLiteral("c"), QStringLiteral("%1%2").arg(cls + 1).arg(i, 10, 10, QLatin1Char('0'))},
                      {QStringLiteral("n"), QStringLiteral("%1 %2").arg(QString::fromUtf8(accounts[i % 14])).arg(i)},
                      {QStringLiteral("a"), QString::number(cls + 1)}, {QStringLiteral("b"), QStringLiteral("01")},
                      {QStringLiteral("d"), QStringLiteral("01")}};
    });
    exec(QStringLiteral("COMMIT"));
    // ANALYZE runs after the commit, so the planner sees the statistics of the new rows.
    exec(QStringLiteral("ANALYZE"));
    // "한국물산" is first[1] + second[2], which is every i with i % 10 == 1 and i / 10 % 10 == 2.
    // Names such as "한국물산 421" contain this search text.
    return QStringLiteral("한국물산 4");
}

// ---- schema -----------------------------------------------------------------

Schema readSchema(const QString& path, bool baseline)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("Cannot read %1").arg(path));
    Schema s;
    for (const QString& st : db::splitSqlScript(QString::fromUtf8(file.readAll()))) {
        // Statements are compared in simplified upper case, so spacing, line breaks and letter
        // case in the script don't affect the sorting.
        const QString head = st.simplified().toUpper();
        const bool isIndex = head.startsWith(QLatin1String("CREATE INDEX")) ||
                             head.startsWith(QLatin1String("CREATE UNIQUE INDEX")) ||
                             head.startsWith(QLatin1String("CREATE EXTENSION"));
        if (!isIndex) {
            s.tables << st;
            continue;
        }
        // With baseline set, only these two statements reach the index list, and every other index
        // or extension statement is dropped.
        if (baseline && !head.contains(QLatin1String("UX_ACCOUNT_ZOV_AA_LINE")) &&
            !head.contains(QLatin1String("IX_ACCOUNT_ZOV_AA_DATE_SERIAL")))
            continue;
        s.indexes << st;
    }
    return s;
}

void execAll(QSqlDatabase& c, const QStringList& statements)
{
    // One query is reused for all statements, and each error is labelled with the statement's
    // first 80 characters on one line. It stops at the first failure, and the earlier statements
    // stay applied.
    QSqlQuery q(c);
    for (const QString& st : statements)
        check(q.exec(st), q.lastError(), st.simplified().left(80));
}

// ---- the statements timed ---------------------------------------------------

// The fixed statements of loading, changing, deleting and printing a voucher,
// with the keys the forms bind.
QList<KeyStatement> keyStatements(const Case& c)
{
    // The voucher kind is fixed at A006, and the voucher number and line come from the case. The
    // change's key is date + number + line + "01", meaning the "01" side of that line.
    const QString bon = c.bon();
    const QString kind = QStringLiteral("A006");
    Params change{{QStringLiteral("tbAc_Text"), QStringLiteral("수정")},
                  {QStringLiteral("tbCr_Amt"), 1000.0},
                  {QStringLiteral("tbDr_Amt"), 0.0},
                  {QStringLiteral("tbEnd_Day"), QDateTime::fromString(c.date + QStringLiteral(" 12:00:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                  {QStringLiteral("tbSerial"), c.date + c.number + c.line + QStringLiteral("01")}};
    // The code and name columns, left empty: tbAc_ZovCode, tbItem_Code, ...
    for (const char* column : {"Ac_Zov", "Item_", "Kubun_", "Project_", "Buser_", "Sawon_"}) {
        // For example, "Ac_Zov" gives tbAc_ZovCode and tbAc_ZovName. Each of these is bound as an
        // empty QString, so setParams sends it through setText.
        const QString prefix = QStringLiteral("tb") + QLatin1String(column);
        change.append({prefix + QStringLiteral("Code"), QString()});
        change.append({prefix + QStringLiteral("Name"), QString()});
    }
    // The writes flag is true only for the delete and the change, the two statements that modify
    // rows.
    return {
        {QStringLiteral("panel load"), vouchersql::panelLoadSql(kind),
         {{QStringLiteral("tbDayBon"), c.date + bon}, {QStringLiteral("tbSerial_zov"), c.number}},
         false},
        {QStringLiteral("line numbers"), vouchersql::lineNumbersSql(kind),
         {{QStringLiteral("tbSerial_zov"), c.number}, {QStringLiteral("tbSerial_day"), c.date}},
         false},
        {QStringLiteral("print count"), printsql::printCountSql(),
         {{QStringLiteral("tbDateDay"), c.date}, {QStringLiteral("tbKubunBon"), bon}, {QStringLiteral("tbSerialZov"), c.number}},
         false},
        {QStringLiteral("remaining rows"), vouchersql::remainingRowsSql(), {{QStringLiteral("tbSerial"), c.number}}, false},
        {QStringLiteral("delete line (rolled back)"), vouchersql::deleteSql(), {{QStringLiteral("tbSerial"), c.number + c.line}},
         true},
        {QStringLiteral("change row (rolled back)"), vouchersql::updateSql(), change, true},
    };
}

void setParams(db::Query& q, const Params& params)
{
    for (const auto& [name, value] : params) {
        // The dispatch is on the QVariant's stored type: 1000.0 is Double and goes through
        // setFloat. A value stored as an int, not a double, would fall through to setText.
        if (value.typeId() == QMetaType::Double)
            q.setFloat(name, value.toDouble());
        else if (value.typeId() == QMetaType::QDateTime)
            q.setDateTime(name, value.toDateTime());
        else
            q.setText(name, value.toString());
    }
}

Row newVoucherRow(const QString& date, const QString& bon, const QString& number, int line, const QString& side)
{
    const QString bun = QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
    Row r = keyedRow(date, bon, number, bun, QStringLiteral("A006"), side);
    r.acCode = QString::fromLatin1(kAccounts[line].code);
    r.acName = QString::fromUtf8(kAccounts[line].name);
    r.acText = QString::fromUtf8(kTexts[line]);
    (side == QLatin1String("01") ? r.cr : r.dr) = 125000;
    r.endDay = date + QStringLiteral(" 12:00:00");
    return r;
}

NewVoucher newVoucher(const QString& date, const QString& bon, int lines)
{
    NewVoucher v{date, bon, QStringLiteral("A006"), {}};
    for (int line = 1; line <= lines; ++line) {
        VoucherLine l;
        l.lineText = QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
        for (VoucherRowValues* side : {&l.debit, &l.credit}) {
            const Account& a = kAccounts[(line + (side == &l.credit ? 9 : 0)) % 20];
            side->Ac_ZovCode = QString::fromLatin1(a.code);
            side->Ac_ZovName = QString::fromUtf8(a.name);
            side->Ac_Text = QString::fromUtf8(kTexts[line]);
        }
        // This mirrors Row, where the "01" side carries Cr_Amt and the other side carries Dr_Amt.
        l.debit.Cr_Amt = 125000;
        l.credit.Dr_Amt = 125000;
        v.lines << l;
    }
    return v;
}

void saveVoucher(const QString& date, const QString& bon, int lines)
{
    // Two new named queries are made on every call and handed to saveNewVoucher, which uses them
    // for the save.
    db::Query queryMax(QStringLiteral("Query_Max"));
    db::Query querySql(QStringLiteral("Query_Sql"));
    saveNewVoucher(queryMax, querySql, newVoucher(date, bon, lines));
}

double medianMs(int runs, const std::function<void()>& fn)
{
    // The warm-up call runs before the loop and is left out of the timings.
    fn();  // warm-up: caches, statement preparation
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    // runs must be at least 1. With an even count this takes the upper of the two middle values:
    // with runs = 4 it takes the third smallest.
    return t[t.size() / 2];
}

QString writeAlias(const QString& dir, const QString& driver, const QString& database)
{
    const QString path = dir + QStringLiteral("/account.ini");
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Account"));
    s.setValue(QStringLiteral("Driver"), driver);
    s.setValue(QStringLiteral("Database"), database);
    // Host, port and user are written only for PostgreSQL. The port is written only when the
    // environment variable is a positive number, and the user defaults to "postgres".
    if (driver == QLatin1String("QPSQL")) {
        s.setValue(QStringLiteral("Host"), qEnvironmentVariable("ZOV_TEST_PG_HOST"));
        if (qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT") > 0)
            s.setValue(QStringLiteral("Port"), qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT"));
        s.setValue(QStringLiteral("User"), qEnvironmentVariable("ZOV_TEST_PG_USER", QStringLiteral("postgres")));
    }
    s.setValue(QStringLiteral("Login"), false);
    s.endGroup();
    // The file is synced before ZOV_ACCOUNT_CONFIG points at it, and db::Database::reset() runs
    // last, after both are in place.
    s.sync();
    qputenv("ZOV_ACCOUNT_CONFIG", path.toLocal8Bit());
    db::Database::reset();
    return path;
}

QSqlDatabase openPg(const QString& name, const QString& database)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    c.setHostName(qEnvironmentVariable("ZOV_TEST_PG_HOST"));
    if (qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT") > 0)
        c.setPort(qEnvironmentVariableIntValue("ZOV_TEST_PG_PORT"));
    c.setUserName(qEnvironmentVariable("ZOV_TEST_PG_USER", QStringLiteral("postgres")));
    c.setDatabaseName(database);
    // The host, port and user come from the same environment variables writeAlias uses, so the
    // bench's own connections reach the server the program is pointed at.
    check(c.open(), c.lastError(), QStringLiteral("connect to ") + database);
    return c;
}

// Loads the table; returns the number of voucher rows. Picks the case to time.
qint64 load(QSqlDatabase& c, bool pg, int years, Case& chosen)
{
    // The span is whole calendar years from 2020. For example, years = 3 gives 1096 days, because
    // 2020 is a leap year.
    Generator g{QDate(2020, 1, 1), int(QDate(2020, 1, 1).daysTo(QDate(2020 + years, 1, 1)))};
    // The case date lies two thirds of the way through the span. With 1096 days, 730 days on is
    // 2021-12-31.
    chosen.date = g.first.addDays(g.days * 2 / 3).toString(QStringLiteral("yyyy-MM-dd"));
    chosen.branch = 2;
    qint64 n = 0;
    auto note = [&](const Row& r) {
        if (chosen.number.isEmpty() && r.day == chosen.date && r.bon == QLatin1String("00002") &&
            r.kind == QLatin1String("A006") && r.bun == QLatin1String("01")) {
            chosen.number = r.zov;
            chosen.line = r.bun;
        }
        ++n;
    };

    QSqlQuery q(c);
    if (!pg) {
        // Turning off syncing and the journal speeds up the load, and all rows go in one
        // transaction.
        execAll(c, {QStringLiteral("PRAGMA synchronous = OFF"), QStringLiteral("PRAGMA journal_mode = OFF")});
        check(c.transaction(), c.lastError(), QStringLiteral("begin"));
        // One "?" plus 28 ", ?" gives 29 placeholders, one for each column of kColumns.
        QString marks = QStringLiteral("?");
        for (int i = 1; i < 29; ++i)
            marks += QStringLiteral(", ?");
        check(q.prepare(QStringLiteral("INSERT INTO Account_Zov_AA (%1) VALUES (%2)").arg(QLatin1String(kColumns), marks)),
              q.lastError(), QStringLiteral("prepare insert"));
        g.run([&](const Row& r) {
            const QVariantList v = values(r);
            for (int i = 0; i < v.size(); ++i)
                q.bindValue(i, v.at(i));
            check(q.exec(), q.lastError(), QStringLiteral("insert"));
            note(r);
        });
        check(c.commit(), c.lastError(), QStringLiteral("commit"));
        return n;
    }

    // Batches of rows as one array per column, unnested by the server: one
    // round trip per batch and no per-value parsing of a long VALUES list,
    // which on this server costs several times the insert itself.
    check(c.transaction(), c.lastError(), QStringLiteral("begin"));
    QString params;
    for (int i = 0; i < 29; ++i) {
        const char* type = i < 26 ? "text[]" : i < 28 ? "float8[]" : "timestamp[]";
        // This builds CAST(:c0 AS text[]) through CAST(:c25 AS text[]), then :c26 and :c27 as
        // float8[] and :c28 as timestamp[].
        params += QStringLiteral("%1CAST(:c%2 AS %3)").arg(i ? QStringLiteral(", ") : QString()).arg(i).arg(QLatin1String(type));
    }
    check(q.prepare(QStringLiteral("INSERT INTO Account_Zov_AA (%1) SELECT * FROM unnest(%2)").arg(QLatin1String(kColumns), params)),
          q.lastError(), QStringLiteral("prepare insert"));
    // Each column collects its batch as comma-separated elements. flush wraps each one in braces
    // and binds it as the array literal.
    std::vector<QString> arrays(29);
    int inBatch = 0;
    auto flush = [&] {
        // This early return skips an empty batch, which happens when the row count is an exact
        // multiple of 5000.
        if (inBatch == 0)
            return;
        for (int i = 0; i < 29; ++i)
            q.bindValue(QStringLiteral(":c%1").arg(i), QLatin1Char('{') + arrays[i] + QLatin1Char('}'));
        check(q.exec(), q.lastError(), QStringLiteral("insert batch"));
        for (QString& a : arrays)
            a.clear();
        inBatch = 0;
    };
    g.run([&](const Row& r) {
        const QVariantList v = values(r);
        for (int i = 0; i < 29; ++i) {
            // The comma goes only between elements, so the first row of each batch starts the
            // lists afresh.
            if (inBatch > 0)
                arrays[i] += QLatin1Char(',');
            arrays[i] += arrayElement(v.at(i));
        }
        note(r);
        if (++inBatch == 5000)
            flush();
    });
    // This flush sends the final partial batch.
    flush();
    check(c.commit(), c.lastError(), QStringLiteral("commit"));
    return n;
}

LoadedDatabase createDatabase(const QString& driver, const QString& dir, int years, bool baseline)
{
    const bool pg = driver == QLatin1String("QPSQL");
    // The database is named after the process id, so two runs at the same time create different
    // databases.
    const QString pgName = QStringLiteral("zovbench_%1").arg(QCoreApplication::applicationPid());
    const QString database = pg ? pgName : dir + QStringLiteral("/account.sqlite");
    LoadedDatabase loaded{driver, database, {}, {}};
    QMap<QString, QString>& r = loaded.figures;
    Case& chosen = loaded.chosen;
    {
        if (pg) {
            QSqlDatabase admin = openPg(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
            QSqlQuery q(admin);
            check(q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName)),
                  q.lastError(), QStringLiteral("create database"));
        }
        QSqlDatabase c = pg ? openPg(QStringLiteral("bench_load"), database)
                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_load"));
        if (!pg) {
            c.setDatabaseName(database);
            check(c.open(), c.lastError(), QStringLiteral("open ") + database);
        }
        // ZOV_SOURCE_DIR must be defined at build time. The tables are created before the load and
        // the indexes after it, so the load does not maintain indexes, and each step's time is
        // reported separately.
        const Schema schema = readSchema(QStringLiteral(ZOV_SOURCE_DIR "/db/") +
                                             (pg ? QStringLiteral("schema.postgres.sql") : QStringLiteral("schema.sqlite.sql")),
                                         baseline);
        execAll(c, schema.tables);
        QStringList branches;
        const char* names[] = {"본사/서울", "부산지점/부산", "대구지점/대구", "광주공장/광주", "대전지점/대전"};
        for (int b = 0; b < kBranches; ++b) {
            const QStringList nm = QString::fromUtf8(names[b]).split(QLatin1Char('/'));
            // "본사/서울" is split into a name and a city, and branch 0 is written as code "00000".
            branches << QStringLiteral("INSERT INTO Kubun_Table VALUES ('%1', '%2', '%3')")
                            .arg(b, 5, 10, QLatin1Char('0')).arg(nm.at(0), nm.at(1));
        }
        execAll(c, branches);

        QElapsedTimer t;
        t.start();
        const qint64 rows = load(c, pg, years, chosen);
        r[QStringLiteral("rows loaded")] = QString::number(rows);
        r[QStringLiteral("load (s)")] = QString::number(t.elapsed() / 1000.0, 'f', 1);
        t.restart();
        execAll(c, schema.indexes);
        r[QStringLiteral("indexes (s)")] = QString::number(t.elapsed() / 1000.0, 'f', 1);
        t.restart();
        // Statistics for the planner; on PostgreSQL also the visibility map
        // that lets the largest number come from the index alone.
        execAll(c, {pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE")});
        r[QStringLiteral("analyze (s)")] = QString::number(t.elapsed() / 1000.0, 'f', 1);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_load"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_load"));
    return loaded;
}

LoadedDatabase reuseDatabase(const QString& driver, const QString& database)
{
    const bool pg = driver == QLatin1String("QPSQL");
    LoadedDatabase loaded{driver, database, {}, {}};
    Case& c = loaded.chosen;
    // The case is fixed here instead of being derived as load() does it, so this date and branch
    // must exist in the reused table.
    c.date = QStringLiteral("2023-05-03");
    c.branch = 2;
    c.line = QStringLiteral("01");
    {
        QSqlDatabase d = pg ? openPg(QStringLiteral("bench_reuse"), database)
                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_reuse"));
        if (!pg) {
            d.setDatabaseName(database);
            check(d.open(), d.lastError(), QStringLiteral("open ") + database);
        }
        QSqlQuery q(d);
        // The generator's saves of a day are shuffled; the first one of the
        // branch and form kind is the smallest number.
        check(q.exec(QStringLiteral("SELECT min(Serial_Zov), count(*) FROM Account_Zov_AA WHERE Date_Day = '%1'"
                                    " AND Kubun_Bon = '%2' AND Form_Kubun = 'A006'").arg(c.date, c.bon())),
              q.lastError(), QStringLiteral("find the case"));
        q.next();
        // If nothing matches, min() returns null and the number becomes empty. trimmed() strips
        // surrounding blanks before the value is used as the voucher number.
        c.number = q.value(0).toString().trimmed();
        check(q.exec(QStringLiteral("SELECT count(*) FROM Account_Zov_AA")), q.lastError(), QStringLiteral("count"));
        q.next();
        loaded.figures[QStringLiteral("rows loaded")] = q.value(0).toString();
        // finish() releases the last result before the connection closes and is removed.
        q.finish();
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_reuse"));
    return loaded;
}

void dropPostgresDatabase(const QString& name)
{
    {
        // The connection goes to the "postgres" database, because PostgreSQL does not drop the
        // database a session is connected to. WITH (FORCE) also ends the other sessions still
        // using it.
        QSqlDatabase admin = openPg(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

} // namespace bench
