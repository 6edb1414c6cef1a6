#pragma once
// What the benchmark programs share: a voucher table of realistic size (made
// here or reused from an earlier run), the statements the entry form sends
// for one date and branch, and timing helpers.

#include "entry/VoucherStore.h"

#include <QVariant>

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlError;
namespace db {
class Query;
}

namespace bench {

void out(const QString& text);

// Values of a statement by name, without the colon.
using Params = QList<QPair<QString, QVariant>>;
// Throws DbError with `what` and the server's message when `ok` is false.
void check(bool ok, const QSqlError& error, const QString& what);
// Milliseconds for the tables: three figures or so.
QString ms(double v);

// One voucher row of the generated data.
struct Row {
    QString serial, zov, bun, crdr, month, year, day, bon, kind, acCode, acName, acText;
    QString itemCode, itemName, clientCode, clientName, projectCode, projectName, buserCode, buserName, sawonCode,
        sawonName;
    double cr = 0, dr = 0;
    QString endDay;
};
// The 29 columns of a voucher row, in the order of values().
extern const char* const kColumns;
QVariantList values(const Row& r);
// A row of a new Zov_Project8 voucher as the bench saves it.
Row newVoucherRow(const QString& date, const QString& bon, const QString& number, int line, const QString& side);
// A value as an SQL literal.
QString literal(const QVariant& v);

struct Schema {
    QStringList tables;   // everything but the indexes
    QStringList indexes;  // built after loading
};
Schema readSchema(const QString& path, bool baseline);
void execAll(QSqlDatabase& c, const QStringList& statements);

// The date, branch and voucher timed: 2023-05-03, branch 2, its first
// Zov_Project8 voucher.
struct Case {
    QString date;
    int branch;
    QString number;
    QString line;
    QString bon() const { return QStringLiteral("%1").arg(branch, 5, 10, QLatin1Char('0')); }
};

struct KeyStatement {
    QString name;
    QStringList sql;
    Params params;
    bool writes;
};
// The fixed statements of loading, changing, deleting and printing a voucher,
// with the keys and values the forms bind, of the types they bind them as
// (amounts as numbers, the time of a change as a time, the rest as texts).
QList<KeyStatement> keyStatements(const Case& c);
// Sets `params` on `q` as the forms set them: numbers with setFloat, times
// with setDateTime, everything else with setText.
void setParams(db::Query& q, const Params& params);

// A new Zov_Project8 voucher of `lines` lines with an amount each.
NewVoucher newVoucher(const QString& date, const QString& bon, int lines);
// Saves it through the program's own save routine: the date's allotment, the
// number, then the debit and credit row of each line, one statement each.
void saveVoucher(const QString& date, const QString& bon, int lines);

// Code tables for the lookups: 100,000 clients ("한국물산 4", ...), 50 banks and
// a few hundred employees, departments, projects, items and accounts, written
// in one transaction through `exec` (statements without values) and `run`
// (statements with ":name" values), then analysed. Returns a part of a
// client's name that the search looks for.
QString fillCodeTables(const std::function<void(const QString& sql)>& exec,
                       const std::function<void(const QString& sql, const Params& values)>& run);

// Median of `runs` timed calls after one warm-up call, in ms.
double medianMs(int runs, const std::function<void()>& fn);

// Points the alias at `database` through an INI file in `dir`.
QString writeAlias(const QString& dir, const QString& driver, const QString& database);
// A connection of its own to the server of ZOV_TEST_PG_HOST / _PORT / _USER.
QSqlDatabase openPg(const QString& name, const QString& database);

// A database filled with about 1.1 million voucher rows per five years.
struct LoadedDatabase {
    QString driver;
    QString database;  // SQLite: the file; PostgreSQL: the database's name
    Case chosen;
    QMap<QString, QString> figures;  // rows loaded, load (s), indexes (s), analyze (s)
    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }
};
// Creates and fills one: the SQLite file in `dir`, the PostgreSQL database
// named after the process. `baseline`: only the unique line index and the
// (Date_Day, Serial_Zov) index.
LoadedDatabase createDatabase(const QString& driver, const QString& dir, int years, bool baseline);
// One made by an earlier run (kept): finds the case in its rows.
LoadedDatabase reuseDatabase(const QString& driver, const QString& database);
void dropPostgresDatabase(const QString& name);

} // namespace bench
