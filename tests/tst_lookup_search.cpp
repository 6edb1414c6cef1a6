// What a search text finds in the seven lookup dialogs, the same on SQLite and
// on PostgreSQL: only "%" and "_" are wildcards, a backslash or a quote is an
// ordinary character, the letters A-Z match whatever their case and every
// other character (accented letters, Hangul, emoji) only itself. PostgreSQL
// answers a search in several ways chosen by its text (long or short, with or
// without letters, ending in "_" or not), and also on a database created with
// LC_CTYPE=C, where its trigram index takes no Hangul for a letter. A NUL in
// a search or in the date is refused before any server sees it.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "lookup/LookupDialog.h"
#include "platform/DbGrid.h"
#include "platform/Hint.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace testsupport;

namespace {

// The same names stand in every code table, coded N01 .. N11; the last one
// is stored with trailing blanks (SQLite keeps them, PostgreSQL pads anyway).
const QStringList kNames = {
    QStringLiteral("Kim Lee"),   QStringLiteral("O'Brien"), QStringLiteral("100%할인"),   QStringLiteral("a_b"),
    QStringLiteral("back\\slash"), QStringLiteral("김철수"),  QStringLiteral("École"),     QStringLiteral("😀스마일"),
    QStringLiteral("axb"),       QStringLiteral("100원"),       QStringLiteral("끝글자   "),
};

QString codeOf(int i) { return QStringLiteral("N%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

QStringList allCodes()
{
    QStringList codes;
    for (int i = 0; i < kNames.size(); ++i)
        codes << codeOf(i);
    return codes;
}

// Every dialog's table gets the names: the account lists of Zov_Project8
// (class 40101 for Form1, 40301 for Form7), clients and banks alternately.
void storeNames(TestDatabase& database)
{
    QSqlQuery q(database.fixture());
    auto insert = [&](const QString& sql, const QString& code, const QString& name) {
        q.prepare(sql);
        q.bindValue(QStringLiteral(":code"), code);
        q.bindValue(QStringLiteral(":name"), name);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    };
    for (int i = 0; i < kNames.size(); ++i) {
        const QString code = codeOf(i);
        const QString name = kNames[i];
        for (const char* klass : {"'01', '01'", "'03', '01'"})
            insert(QStringLiteral("INSERT INTO test_ac_code (ac_code, ac_name, bigo, code_kubun, a_kubun, b_kubun, c_kubun)"
                                  " VALUES (:code, :name, 'remark', 'SSSSS', '4', %1)").arg(QLatin1String(klass)),
                   code, name);
        insert(i % 2 == 0 ? QStringLiteral("INSERT INTO Sale_Table (Sale_Code, Sale_Name, Sale_Serial01, Sale_Serial02,"
                                           " Sale_Serial03) VALUES (:code, :name, '123', '45', '67890')")
                          : QStringLiteral("INSERT INTO Bank_Table (Bank_Code, Bank_Name, Bank_Serial) VALUES (:code, :name, '1')"),
               code, name);
        for (const char* table : {"Sawon", "Buser", "Project", "Item"})
            insert(QStringLiteral("INSERT INTO %1_Table (%1_Code, %1_Name) VALUES (:code, :name)").arg(QLatin1String(table)),
                   code, name);
    }
}

// The dialog shown for a search by name, its search field empty and holding
// the keyboard. False if the dialog did not become the active window.
bool openForSearch(LookupDialog* d)
{
    setHint(d->edSearch, QStringLiteral("1"));
    if (auto* clientBank = qobject_cast<TForm2*>(d)) {
        // As a launch leaves it: both kinds, chosen without running the list.
        const QSignalBlocker block(clientBank->cbCheck);
        clientBank->cbCheck->setCurrentIndex(0);
    }
    d->showModeless();
    if (!QTest::qWaitForWindowActive(d))
        return false;
    d->edSearch->setFocus();
    d->edSearch->clear();
    return true;
}

// The codes a dialog lists after the operator searched for `text`.
QStringList search(LookupDialog* d, const QString& text)
{
    if (!openForSearch(d))
        return {QStringLiteral("dialog not active")};
    typeText(text);
    QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
    QStringList codes;
    const QAbstractItemModel* m = d->DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        codes << d->Query1->value(r, 0).toString();
    d->CloseBtnClick();
    return codes;
}

} // namespace

class TestLookupSearch : public QObject {
    Q_OBJECT
private slots:
    void init() { m_log = std::make_unique<MessageLog>(); }
    void cleanup() { m_log.reset(); }

    void sameRowsOnEveryServer_data();
    void sameRowsOnEveryServer();
    void nulIsRefusedBeforeTheServer_data() { addDriverRows(); }
    void nulIsRefusedBeforeTheServer();

private:
    std::unique_ptr<MessageLog> m_log;
};

void TestLookupSearch::sameRowsOnEveryServer_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("createOptions");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    struct Server {
        QString driver;
        QString label;
        QString createOptions;
    };
    QList<Server> servers;
    for (const QString& driver : drivers()) {
        servers << Server{driver, driverLabel(driver), QString()};
        if (driver == QLatin1String("QPSQL"))
            servers << Server{driver, QStringLiteral("postgres LC_CTYPE=C"), QStringLiteral("LC_CTYPE 'C' LC_COLLATE 'C'")};
    }
    for (const Server& server : servers) {
        auto row = [&](const char* name, const QString& text, const QStringList& codes) {
            QTest::newRow(qPrintable(server.label + QStringLiteral(": ") + QLatin1String(name)))
                << server.driver << server.createOptions << text << codes;
        };
        row("empty lists everything", QString(), allCodes());
        row("underscore alone is any character", QStringLiteral("_"), allCodes());
        row("lower case finds upper", QStringLiteral("kim"), {"N01"});
        row("upper case finds lower", QStringLiteral("LEE"), {"N01"});
        row("quote", QStringLiteral("o'BRIEN"), {"N02"});
        row("quote alone", QStringLiteral("'"), {"N02"});
        row("percent is a wildcard", QStringLiteral("0%할"), {"N03"});
        row("percent at the end", QStringLiteral("100%"), {"N03", "N10"});
        row("underscore is a wildcard", QStringLiteral("a_b"), {"N04", "N09"});
        row("underscore at the end", QStringLiteral("김철_"), {"N06"});
        row("percent alone", QStringLiteral("%"), allCodes());
        row("one letter, either case", QStringLiteral("B"), {"N02", "N04", "N05", "N09"});
        row("backslash", QStringLiteral("back\\slash"), {"N05"});
        row("backslash alone", QStringLiteral("\\"), {"N05"});
        row("backslash between letters of another case", QStringLiteral("K\\S"), {"N05"});
        row("Hangul", QStringLiteral("김철수"), {"N06"});
        row("one Hangul syllable", QStringLiteral("철"), {"N06"});
        row("two Hangul syllables", QStringLiteral("철수"), {"N06"});
        row("accented capital as stored", QStringLiteral("École"), {"N07"});
        // Only A-Z fold: an accented letter matches only itself.
        row("accented letter in the other case", QStringLiteral("école"), {});
        row("unaccented part in the other case", QStringLiteral("COLE"), {"N07"});
        row("accented letter alone as stored", QStringLiteral("É"), {"N07"});
        row("accented letter alone in the other case", QStringLiteral("é"), {});
        row("emoji", QStringLiteral("😀"), {"N08"});
        row("emoji and Hangul", QStringLiteral("😀스마일"), {"N08"});
        row("name stored with trailing blanks", QStringLiteral("끝글자"), {"N11"});
        // The padding is no character: "_" finds nothing after the name.
        row("underscore after the name", QStringLiteral("끝글자_"), {});
        row("underscore after a short part of the name", QStringLiteral("자_"), {});
        row("nothing", QStringLiteral("nobody"), {});
    }
}

void TestLookupSearch::sameRowsOnEveryServer()
{
    QFETCH(QString, driver);
    QFETCH(QString, createOptions);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TestDatabase database(driver, false, createOptions);
    storeNames(database);
    auto forms = startForms(profileZov_Project8());
    for (int n = 1; n <= 7; ++n) {
        const QStringList found = search(forms->dialogs[n], text);
        QVERIFY2(found == codes, qPrintable(QStringLiteral("Form%1 found: %2").arg(n).arg(found.join(' '))));
    }
    QVERIFY2(m_log->messages.isEmpty(), qPrintable(m_log->texts().join('\n')));
}

void TestLookupSearch::nulIsRefusedBeforeTheServer()
{
    QFETCH(QString, driver);
    TestDatabase database(driver);
    storeNames(database);
    auto forms = startForms(profileZov_Project8());
    const QString withNul = QStringLiteral("Kim") + QChar(0) + QStringLiteral("Lee");

    // Pasted into a dialog's search.
    LookupDialog* d = forms->dialogs[3];
    QCOMPARE(search(d, QStringLiteral("kim")), (QStringList{"N01"}));
    QApplication::clipboard()->setText(withNul);
    QVERIFY(openForSearch(d));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(d->edSearch->text().contains(QChar(0)));
    QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
    // Two searches (leaving the field, then the button), each refused the same way.
    QCOMPARE(m_log->messages.size(), 2);
    for (const auto& m : m_log->messages) {
        QCOMPARE(m.first, msg::Kind::Error);
        QVERIFY2(m.second.contains("NUL"), qPrintable(m.second));
    }
    QVERIFY(!d->Query1->isOpen());
    d->CloseBtnClick();

    // Pasted into the date from its context menu (its key filter refuses
    // Ctrl+V): the date check warns, the list is refused.
    m_log->clear();
    EntryForm* e = forms->entry;
    e->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e));
    QApplication::clipboard()->setText(QStringLiteral("2001-05") + QChar(0) + QStringLiteral("30"));
    e->edDate->setFocus();
    e->edDate->selectAll();
    e->edDate->paste();
    QVERIFY(e->edDate->text().contains(QChar(0)));
    e->cbKubun->setFocus();
    QStringList errors;
    for (const auto& m : m_log->messages) {
        if (m.first == msg::Kind::Error)
            errors << m.second;
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains("NUL"), qPrintable(errors.first()));
}

QTEST_MAIN(TestLookupSearch)
#include "tst_lookup_search.moc"
