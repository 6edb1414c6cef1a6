// Printing a voucher: the print button's checks and queries, the filler rows,
// the print form's header labels, the preview window beside the entry form,
// and the printed page itself, rendered to PDF and to a picture.

#include "TestSupport.h"

#include "db/Query.h"
#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "entry/VoucherStore.h"
#include "platform/Conv.h"
#include "platform/DbGrid.h"
#include "print/PrintForm.h"
#include "print/Report.h"
#include "print/ReportPreview.h"
#include "profiles/Profile.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;

namespace {

const QString kDate = QStringLiteral("2001-05-30");
const QString kVoucher = kDate + QStringLiteral("-00000001");

// A line pair as the save writes it, with every name and code of the line filled.
void linePair(TestDatabase& d, const QString& line, double amount, const QString& voucher = kVoucher,
              const QString& kind = QStringLiteral("A006"))
{
    d.insertVoucherRow(voucher, line, "01", kDate, "00000", kind, "손익", "급여 손익대체 " + line, amount);
    d.insertVoucherRow(voucher, line, "02", kDate, "00000", kind, "급여", "관리직 급여 " + line, amount);
    d.exec(QStringLiteral("UPDATE Account_Zov_AA SET Sawon_Code = 'E002', Sawon_Name = '이영희',"
                          " Buser_Code = 'D001', Buser_Name = '경영지원팀', Kubun_Code = '10001',"
                          " Kubun_Name = '한빛철강', Project_Code = 'P001', Project_Name = '신제품 개발',"
                          " Item_Code = 'I001', Item_Name = '일반관리'"
                          " WHERE Serial_Zov = '%1' AND Serial_Bun = '%2'").arg(voucher, line));
}

// The operator lists the vouchers of the date and clicks the first line in the
// list: the voucher is loaded, its number in edSerial, entry mode "2".
void chooseLine(EntryForm* f)
{
    f->edDate->setText(kDate);
    f->cbKubun->setCurrentIndex(0);
    f->pQuery();
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {},
                      f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 2)).center());
}

// A voucher on the entry form of `profile`, its line chosen. `rows` writes the
// voucher rows before the program starts.
struct Fixture : FormsOnDatabase {
    Fixture(const QString& driver, const std::function<void(TestDatabase&)>& rows,
            const Profile& profile = profileZov_Project8())
        : FormsOnDatabase(driver, false, [&](TestDatabase& d) {
              storeBranches(d);
              rows(d);
          }, profile)
    {
        chooseLine(f);
    }
};

const Profile& profileNamed(const QString& program)
{
    for (const Profile* p : {&profileZov_Project7(), &profileZov_Project8(), &profileZov_Project9()})
        if (p->programName == program)
            return *p;
    qFatal("no profile %s", qPrintable(program));
}

void oneLine(TestDatabase& d) { linePair(d, "01", 1000); }

ReportPreview* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Presses Print as the operator does. While the preview window is on screen
// `whileOpen` runs; then the operator closes the window. Returns whether a
// preview was shown.
bool pressPrint(EntryForm* f, const std::function<void(ReportPreview*)>& whileOpen = {})
{
    bool shown = false;
    QTimer::singleShot(0, f, [&] {
        ReportPreview* p = openPreview();
        if (!p)
            return;
        shown = true;
        if (whileOpen)
            whileOpen(p);
        p->findChild<QAction*>("actClose")->trigger();
    });
    QTest::mouseClick(f->PrintBtn, Qt::LeftButton);
    QCoreApplication::processEvents(); // runs the check now when nothing was shown
    return shown;
}

// Answers the next file dialog with `path`.
void answerFileDialog(const QString& path)
{
    QTimer::singleShot(0, [path] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept(); // as the Save button does
    });
}

// Saves the page through the preview's PDF command.
void savePdf(ReportPreview* p, const QString& path)
{
    answerFileDialog(path);
    p->findChild<QAction*>("actPdf")->trigger();
}

// The CPU time this process has used, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one CPU the process takes while nobody acts, once the windows
// have settled.
double idleCpuShare()
{
    QTest::qWait(300);
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1500);
    return (cpuSeconds() - before) / (double(wall.elapsed()) / 1000);
}

// The CPU time a process of this machine has used, in seconds.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, from the state on: user time is the 12th, system time the 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QString printedText(const PrintForm* form, const char* control)
{
    return form->findChild<ReportControl*>(QLatin1String(control))->text();
}

QStringList tots(db::Query* q)
{
    QStringList t;
    for (q->first(); !q->eof(); q->next())
        t << q->fieldAsString("Tot");
    q->first();
    return t;
}

QString runTool(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QStringLiteral("<%1 missing: install poppler-utils>").arg(tool);
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// With ZOV_KEEP_PRINTS=DIR the printed files stay in DIR, to be looked at.
void keepForALook(const QStringList& files, const QString& name)
{
    const QString keep = qEnvironmentVariable("ZOV_KEEP_PRINTS");
    if (keep.isEmpty())
        return;
    for (const QString& file : files) {
        const QString target = QStringLiteral("%1/%2.%3").arg(keep, name, QFileInfo(file).suffix());
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

QString withoutBlanks(QString s)
{
    // Blanks come out as white space or as control characters.
    s.remove(QRegularExpression(QStringLiteral("[\\s\\p{Cc}]")));
    return s;
}

// The printed text of a PDF file (one page of it, or all), blanks left out.
QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args{"-enc", "UTF-8", "-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return withoutBlanks(runTool("pdftotext", args << pdf << "-"));
}

// The page as a picture at 96 dots per inch: one dot per layout unit, the
// band's origin at the 10 mm margin.
struct Page {
    QImage image;
    static constexpr double kMargin = 10 / 25.4 * 96;
    bool dark(int x, int y) const { return qGray(image.pixel(x, y)) < 128; }
    int px(double layout) const { return int(std::lround(kMargin + layout)); }
    // Rows (layout units) on which a line runs across the whole band.
    QList<int> fullWidthRows() const
    {
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            int n = 0;
            for (int x = px(2); x <= px(1045); ++x)
                n += dark(x, y);
            if (n >= (px(1045) - px(2)) * 98 / 100)
                rows << int(std::lround(y - kMargin));
        }
        return rows;
    }
    // Share of the rows from `top` to `bottom` that are dark at layout column x (within a dot).
    double columnCoverage(int x, int top, int bottom) const
    {
        int n = 0;
        for (int y = px(top); y <= px(bottom); ++y)
            n += dark(px(x) - 1, y) || dark(px(x), y) || dark(px(x) + 1, y);
        return double(n) / (px(bottom) - px(top) + 1);
    }
    // Rightmost dark column (layout units) in a box, or -1.
    int inkRight(int left, int top, int right, int bottom) const
    {
        for (int x = px(right); x >= px(left); --x)
            for (int y = px(top); y <= px(bottom); ++y)
                if (dark(x, y))
                    return int(std::lround(x - Page::kMargin));
        return -1;
    }
};

constexpr int kHeadingsTop = 76, kDetailTop = 123, kDetailHeight = 47, kSummaryTop = kDetailTop + 10 * 47;

// ---- long texts ------------------------------------------------------------------

// A row of a line: its own account and description, and the five names and
// codes that the lookups fill into both rows of the line.
struct LineNames {
    QString buser, buserCode, kubun, kubunCode, sawon, sawonCode, project, projectCode, item, itemCode;
};

VoucherRowValues voucherRow(const QString& account, const QString& code, const QString& text, const LineNames& n)
{
    VoucherRowValues r;
    r.Ac_ZovName = account;
    r.Ac_ZovCode = code;
    r.Ac_Text = text;
    r.Buser_Name = n.buser, r.Buser_Code = n.buserCode;
    r.Kubun_Name = n.kubun, r.Kubun_Code = n.kubunCode;
    r.Sawon_Name = n.sawon, r.Sawon_Code = n.sawonCode;
    r.Project_Name = n.project, r.Project_Code = n.projectCode;
    r.Item_Name = n.item, r.Item_Code = n.itemCode;
    return r;
}

VoucherLine voucherLine(const char* line, double amount, VoucherRowValues debit, VoucherRowValues credit)
{
    debit.Cr_Amt = credit.Dr_Amt = amount;
    return {QLatin1String(line), debit, credit};
}

// Long names, descriptions and codes (codes as long as their columns hold), in
// Hangul and in Latin (one name a single word, some with the characters markup
// escapes); a line whose texts fit; a line where one text of a line is long
// and its neighbour short; and an amount wider than its column.
NewVoucher longTextVoucher(const QString& formKind)
{
    const LineNames hangul{
        "경영지원본부 인사총무팀 복리후생 파트 (서울 본사 12층 동관 사무실)", "D2001SEOULHQ00000001",
        "주식회사 한빛철강 산업 (구 한빛금속 공업사) 부산 사상 공장 및 물류 센터 거래 계좌", "KB-110-234-567890-01",
        "남궁 수한무거북이와두루미삼천갑자동방삭", "E0000000000000002001",
        "신제품 개발 프로젝트 2001 (차세대 고강도 경량 합금 소재 연구 및 시제품 생산 설비 구축)", "P-2001-NEW-ALLOY-001",
        "일반관리비 배부 항목 (본사 공통비 및 지점 간접비 배부 기준 조정분, 분기 정산 대상)", "I-2001-GA-ALLOC-0001"};
    const QString hangulText = QStringLiteral(
        "2001년 5월 복리후생비를 손익 계정으로 대체함 - 본사 및 전 지점 직원 경조사비, 야근 식대, 명절 선물 구입비, "
        "체육 행사 지원금, 동호회 활동비, 건강 검진 비용 일체를 포함하며 지점별 배부 기준은 인원수 비례로 함");
    const LineNames latin{
        "Research & Development Division, Advanced Materials Laboratory (Daejeon Science Town)", "RND-DAEJEON-LAB-0007",
        "International Trading Corporation Limited Partnership of Seoul and Incheon Free Economic Zone",
        "ITC-INCHEON-FEZ-0042",
        "Alexander Maximilian Featherstonehaugh-Cholmondeley", "EMP-0000000000000042",
        "Next generation lightweight alloy pilot production line (phase II, Busan and Changwon plants)",
        "PRJ-ALLOY-PHASE2-001",
        "Allocation of head office overheads to branches according to headcount, quarterly settlement",
        "ITEM-OVERHEAD-Q2-001"};
    const QString latinText = QStringLiteral(
        "Transfer of R&D <prototype> costs to profit and loss: materials, tooling, external test laboratory fees, "
        "travel to the Busan plant and overtime meals for the project team in May 2001");
    const LineNames fits{"경영지원팀", "D001", "한빛철강", "10001", "이영희", "E002", "신제품 개발", "P001", "일반관리", "I001"};
    const LineNames oneSideLong{
        "경영지원본부 인사총무팀 복리후생 파트 및 서울 본사 12층 동관 사무실 그리고 부산 지점 관리과 겸직", "D001",
        "한빛철강", "10001", "", "", "신제품 개발", "P001",
        "일반관리비 배부 항목 (본사 공통비 및 지점 간접비 배부 기준 조정분, 분기 정산 대상, 차기 이월분 포함)",
        "I-2001-GA-ALLOC-0001"};

    NewVoucher v{kDate, QStringLiteral("00000"), formKind, {}};
    v.lines << voucherLine("01", 1234567,
                           voucherRow("복리후생비 (직원 경조사 및 식대, 야근 교통비, 명절 선물, 체육 행사 지원금 포함)",
                                      "811000000012", hangulText, hangul),
                           voucherRow("집합손익 (당기 비용 계정 대체분 및 전기 오류 수정 손익, 지점 간 내부 거래 상계 포함)",
                                      "400000000001", hangulText, hangul));
    v.lines << voucherLine("02", 1.5e24,
                           voucherRow("EMPLOYEE_WELFARE_EXPENSES_AND_ALLOWANCES_FOR_OVERSEAS_BRANCH_STAFF", "ABCDEFGHIJKL",
                                      latinText, latin),
                           voucherRow("Profit & loss summary <closing> of research expenses", "WWWWWWWWWWWW", latinText,
                                      latin));
    v.lines << voucherLine("03", 1000, voucherRow("손익", "C손익", "급여 손익대체 03", fits),
                           voucherRow("급여", "C급여", "관리직 급여 03", fits));
    v.lines << voucherLine("04", 5000, voucherRow("잡손실", "830000000001", "지점 간 정산 차액 대체", oneSideLong),
                           voucherRow("집합손익", "400000000001", "지점 간 정산 차액 대체", oneSideLong));
    return v;
}

// A word of the printed page, its box in layout units from the margin.
struct Word {
    QString text;
    QRectF box;
};

QList<Word> pdfWords(const QString& pdf)
{
    // Not read as XML: blanks come out as control characters, which XML refuses.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    auto unit = [](const QString& points) { return points.toDouble() * 96 / 72 - Page::kMargin; };
    QList<Word> words;
    const QString html = runTool("pdftotext", {"-enc", "UTF-8", "-bbox-layout", "-f", "1", "-l", "1", pdf, "-"});
    for (const QRegularExpressionMatch& m : word.globalMatch(html)) {
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        words << Word{text, QRectF(QPointF(unit(m.captured(1)), unit(m.captured(2))),
                                   QPointF(unit(m.captured(3)), unit(m.captured(4))))};
    }
    return words;
}

// The words of one printed line, a 9 point line from `top`, between two x
// positions, in their order from the left.
QList<Word> wordsOfLine(const QList<Word>& words, double top, double left, double right)
{
    QList<Word> line;
    for (const Word& w : words)
        if (w.box.center().y() >= top && w.box.center().y() < top + 14 && w.box.center().x() > left &&
            w.box.center().x() < right)
            line << w;
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
    return line;
}

QString textOf(const QList<Word>& line)
{
    QString text;
    for (const Word& w : line)
        text += w.text;
    return withoutBlanks(text);
}

const QChar kCutMark(0x2026);

// Whether `printed` shows the texts one after the other, each whole or its
// beginning (three characters at least) followed by the cut mark.
bool showsInTurn(const QString& printed, const QStringList& texts)
{
    if (texts.isEmpty())
        return printed.isEmpty();
    const QString text = withoutBlanks(texts.first());
    if (printed.left(text.size()) == text && showsInTurn(printed.mid(text.size()), texts.mid(1)))
        return true;
    const qsizetype mark = printed.indexOf(kCutMark);
    return mark >= std::min<qsizetype>(3, text.size()) && text.startsWith(printed.left(mark)) &&
           showsInTurn(printed.mid(mark + 1), texts.mid(1));
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void fillerTableHoldsTenRows_data();
    void fillerTableHoldsTenRows();
    void fillerRows_data();
    void fillerRows();
    void checksBeforePrinting_data();
    void checksBeforePrinting();
    void databaseErrorCreatesNoPrintForm_data();
    void databaseErrorCreatesNoPrintForm();
    void entryFormStaysUsableWhilePreviewIsOpen_data() { addDriverRows(); }
    void entryFormStaysUsableWhilePreviewIsOpen();
    void previewCommands_data() { addDriverRows(); }
    void previewCommands();
    void idlePreviewTakesNoCpu_data();
    void idlePreviewTakesNoCpu();
    void idlePreviewTakesNoCpuUnderAWindowManager_data();
    void idlePreviewTakesNoCpuUnderAWindowManager();
    void closingTheEntryFormEndsTheProgram_data();
    void closingTheEntryFormEndsTheProgram();
    void rowsBeyondOnePageGoOnTheNext_data() { addDriverRows(); }
    void rowsBeyondOnePageGoOnTheNext();
    void printedPage_data();
    void printedPage();
    void longTextsHideNothing_data();
    void longTextsHideNothing();
    void layoutValuesPerProfile_data();
    void layoutValuesPerProfile();
    void closingAPrintFormFreesIt();
};

// ---- rows and labels ----------------------------------------------------------

void TestPrint::fillerTableHoldsTenRows_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("demoData");
    for (const QString& driver : drivers()) {
        QTest::addRow("%s schema", qPrintable(driverLabel(driver))) << driver << false;
        QTest::addRow("%s demo data", qPrintable(driverLabel(driver))) << driver << true;
    }
}

void TestPrint::fillerTableHoldsTenRows()
{
    QFETCH(QString, driver);
    QFETCH(bool, demoData);
    TestDatabase d(driver, demoData);
    QList<QStringList> expected;
    for (int tot = 1; tot <= 10; ++tot)
        expected << QStringList{QStringLiteral("%1").arg(tot, 2, 10, QLatin1Char('0'))};
    QCOMPARE(d.rows("SELECT Tot FROM Zov_Print ORDER BY Tot"), expected);
    // Loading the schema again adds no second set.
    d.runScript(d.schemaPath());
    QCOMPARE(d.rows("SELECT Tot FROM Zov_Print ORDER BY Tot"), expected);
}

void TestPrint::fillerRows_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("lines");          // line pairs saved under the voucher
    QTest::addColumn<bool>("vanish");        // deleted by someone else after the choice
    QTest::addColumn<bool>("emptyFiller");   // Zov_Print holds no rows
    QTest::addColumn<int>("otherKindLines"); // lines of another program under the same number
    QTest::addColumn<QStringList>("tot");
    QTest::addColumn<QString>("debitTotal");
    // Voucher rows carry a Tot of one blank, read back trimmed.
    const QStringList blank8(8, ""), blank2(2, "");
    for (const QString& driver : drivers()) {
        const QString l = driverLabel(driver);
        QTest::addRow("%s four lines", qPrintable(l)) << driver << 4 << false << false << 0
                                                      << blank8 + QStringList{"01", "02"} << "10,000";
        QTest::addRow("%s one line", qPrintable(l))
            << driver << 1 << false << false << 0 << blank2 + QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}
            << "1,000";
        QTest::addRow("%s rows vanished", qPrintable(l))
            << driver << 2 << true << false << 0
            << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"} << "";
        QTest::addRow("%s no filler rows", qPrintable(l)) << driver << 4 << false << true << 0 << blank8 << "10,000";
        // The print picks the voucher by date, branch and number, not by form kind.
        QTest::addRow("%s another program's line", qPrintable(l))
            << driver << 1 << false << false << 1 << QStringList(4, "") + QStringList{"01", "02", "03", "04", "05", "06"}
            << "3,000";
    }
}

void TestPrint::fillerRows()
{
    QFETCH(QString, driver);
    QFETCH(int, lines);
    QFETCH(bool, vanish);
    QFETCH(bool, emptyFiller);
    QFETCH(int, otherKindLines);
    QFETCH(QStringList, tot);
    QFETCH(QString, debitTotal);

    Fixture x(driver, [&](TestDatabase& d) {
        for (int line = 1; line <= lines; ++line)
            linePair(d, QStringLiteral("0%1").arg(line), 1000 * line);
        for (int line = 1; line <= otherKindLines; ++line)
            linePair(d, QStringLiteral("0%1").arg(lines + line), 2000, kVoucher, "A005");
        // A voucher of the same number on another branch stays out.
        d.insertVoucherRow(kVoucher, "09", "01", kDate, "00001", "A006", "손익", "other branch", 999);
        if (emptyFiller)
            d.exec("DELETE FROM Zov_Print");
    });
    EntryForm* f = x.f;
    QCOMPARE(f->edSerial->text(), kVoucher);
    QCOMPARE(f->mode(), QString("2"));
    if (vanish)
        x.database.exec("DELETE FROM Account_Zov_AA WHERE Kubun_Bon = '00000'");
    const int formsBefore = PrintForm::all().size();

    QString kubun, zov, date, debit, credit;
    QVariant labelProperty;
    const bool shown = pressPrint(f, [&](ReportPreview*) {
        kubun = fmQrZov_Project3->qlKubun->text();
        zov = fmQrZov_Project3->qlZov->text();
        date = fmQrZov_Project3->qlDate->text();
        labelProperty = fmQrZov_Project3->qlDate->property("text");
        debit = printedText(fmQrZov_Project3, "QRExpr2");
        credit = printedText(fmQrZov_Project3, "QRExpr1");
    });
    QVERIFY(shown);
    QVERIFY(x.log.messages.isEmpty());
    QCOMPARE(tots(f->Print_Query), tot);
    QCOMPARE(f->Print_Count_Query->recordCount(), vanish ? 0 : 2 * (lines + otherKindLines));
    // The header labels, joined exactly as printed.
    QCOMPARE(kubun, QString("구    분 :본사/서울"));
    QCOMPARE(zov, "전표번호 :" + kVoucher);
    QCOMPARE(date, "기준일자 : " + kDate);
    QCOMPARE(labelProperty.toString(), date);
    QCOMPARE(debit, debitTotal);
    QCOMPARE(credit, debitTotal);
    // A new print form for the print, the newest one; the queries stay open.
    QCOMPARE(PrintForm::all().size(), formsBefore + 1);
    QVERIFY(fmQrZov_Project3 && !fmQrZov_Project3->isVisible());
    QVERIFY(f->Print_Query->isOpen() && f->Print_Count_Query->isOpen());
    // Closing the preview empties the voucher number; nothing else changes.
    QCOMPARE(f->edSerial->text(), QString());
    QCOMPARE(f->mode(), QString("2"));
    QVERIFY(f->PrintBtn->isEnabled());
    QVERIFY(!openPreview());
}

void TestPrint::checksBeforePrinting_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("listEmpty");
    QTest::addColumn<bool>("serialEmpty");
    QTest::addColumn<bool>("nothingToPrint"); // the voucher vanished and Zov_Print is empty
    QTest::addColumn<QString>("message");
    for (const QString& driver : drivers()) {
        const QString l = driverLabel(driver);
        QTest::addRow("%s empty list", qPrintable(l)) << driver << true << false << false << "현재 데이타가 없읍니다....";
        QTest::addRow("%s no line chosen", qPrintable(l)) << driver << false << true << false << "그리드의 레코드를 선택하세요....";
        QTest::addRow("%s nothing to print", qPrintable(l)) << driver << false << false << true << "";
    }
}

void TestPrint::checksBeforePrinting()
{
    QFETCH(QString, driver);
    QFETCH(bool, listEmpty);
    QFETCH(bool, serialEmpty);
    QFETCH(bool, nothingToPrint);
    QFETCH(QString, message);

    Fixture x(driver, oneLine);
    EntryForm* f = x.f;
    if (listEmpty) {
        x.database.exec("DELETE FROM Account_Zov_AA");
        f->pQuery();
    }
    if (serialEmpty)
        f->edSerial->clear();
    if (nothingToPrint) {
        x.database.exec("DELETE FROM Account_Zov_AA");
        x.database.exec("DELETE FROM Zov_Print");
    }
    const QString serialBefore = f->edSerial->text();
    const int formsBefore = PrintForm::all().size();
    f->firstField()->setFocus();

    QVERIFY(!pressPrint(f));
    QCOMPARE(x.log.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(x.log.messages.first().first, msg::Kind::Warning);
    QCOMPARE(PrintForm::all().size(), formsBefore);
    QCOMPARE(f->edSerial->text(), serialBefore);
    if (listEmpty)
        QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->Panel7));
}

void TestPrint::databaseErrorCreatesNoPrintForm_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("sabotage");
    for (const QString& driver : drivers()) {
        const QString l = driverLabel(driver);
        QTest::addRow("%s count query fails", qPrintable(l)) << driver << "ALTER TABLE Account_Zov_AA RENAME TO Gone_AA";
        QTest::addRow("%s print query fails", qPrintable(l)) << driver << "DROP TABLE Zov_Print";
    }
}

void TestPrint::databaseErrorCreatesNoPrintForm()
{
    QFETCH(QString, driver);
    QFETCH(QString, sabotage);
    Fixture x(driver, oneLine);
    EntryForm* f = x.f;
    x.database.exec(sabotage);
    const int formsBefore = PrintForm::all().size();
    const QPointer<PrintForm> newestBefore = fmQrZov_Project3;

    QVERIFY(!pressPrint(f));
    QCOMPARE(x.log.messages.size(), 1);
    QCOMPARE(x.log.messages.first().first, msg::Kind::Error);
    QCOMPARE(PrintForm::all().size(), formsBefore);
    QCOMPARE(fmQrZov_Project3, newestBefore);
    QCOMPARE(f->edSerial->text(), kVoucher);
}

// ---- the preview window ---------------------------------------------------------

void TestPrint::entryFormStaysUsableWhilePreviewIsOpen()
{
    QFETCH(QString, driver);
    Fixture x(driver, oneLine);
    EntryForm* f = x.f;

    bool modalWhileOpen = true, typed = false, cancelled = false;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QVERIFY(pressPrint(f, [&](ReportPreview* p) {
        modality = p->windowModality();
        modalWhileOpen = QApplication::activeModalWidget() != nullptr;
        // The operator goes back to the entry form and works there.
        f->activateWindow();
        QApplication::setActiveWindow(f);
        QLineEdit* text = f->panel(1)->cr(Field::Ac_Text);
        text->setFocus();
        text->selectAll();
        typeText(QStringLiteral("memo"));
        typed = text->text() == QLatin1String("memo");
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        cancelled = f->mode() == QLatin1String("1") && text->text().isEmpty();
        // The preview is still there after the entry form's work.
        QVERIFY(p->isVisible());
    }));
    QCOMPARE(modality, Qt::NonModal);
    QVERIFY(!modalWhileOpen);
    QVERIFY(typed);
    QVERIFY(cancelled);
    QVERIFY(x.log.messages.isEmpty());

    // After the preview closed, printing again asks for a line.
    chooseLine(f);
    QVERIFY(pressPrint(f));
    QCOMPARE(f->edSerial->text(), QString());
    QVERIFY(!pressPrint(f));
    QCOMPARE(x.log.texts(), QStringList{"그리드의 레코드를 선택하세요...."});
}

void TestPrint::previewCommands()
{
    QFETCH(QString, driver);
    Fixture x(driver, oneLine);
    EntryForm* f = x.f;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("voucher.pdf");
    const QString unwritable = dir.filePath("no-such-folder/voucher.pdf");

    int pages = 0;
    double fitWidthZoom = 0, zoomedIn = 0;
    bool printDialogShown = false, openAfterError = false;
    QStringList errors;
    QVERIFY(pressPrint(f, [&](ReportPreview* p) {
        pages = p->view()->pageCount();
        fitWidthZoom = p->view()->zoomFactor();
        p->findChild<QAction*>("actZoomIn")->trigger();
        zoomedIn = p->view()->zoomFactor();
        // The system's print dialog; the operator cancels it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            printDialogShown = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        p->findChild<QAction*>("actPrint")->trigger();
        savePdf(p, pdf);
        // A file that cannot be written: the error box, and the preview stays.
        x.log.clear();
        savePdf(p, unwritable);
        errors = x.log.texts();
        openAfterError = p->isVisible();
    }));
    QCOMPARE(pages, 1);
    QVERIFY(zoomedIn > fitWidthZoom);
    QVERIFY(printDialogShown);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(unwritable), qPrintable(errors.first()));
    QVERIFY(openAfterError);
}

void TestPrint::idlePreviewTakesNoCpu_data()
{
    QTest::addColumn<QString>("command"); // a zoom of the tool bar, or none
    QTest::addColumn<QSize>("size");      // resized by hand, or the first size
    QTest::newRow("first size") << "" << QSize();
    QTest::newRow("fit page") << "actFitPage" << QSize();
    QTest::newRow("fit width") << "actFitWidth" << QSize();
    QTest::newRow("zoom in") << "actZoomIn" << QSize();
    QTest::newRow("zoom out") << "actZoomOut" << QSize();
    QTest::newRow("100%") << "actActualSize" << QSize();
    // Maximised on screens of 1280 x 1024 and 1920 x 1080, and sizes between.
    for (QSize size : {QSize(1280, 994), QSize(1920, 1050), QSize(960, 720), QSize(1020, 765), QSize(800, 560)}) {
        QTest::addRow("first zoom %dx%d", size.width(), size.height()) << "" << size;
        QTest::addRow("fit page %dx%d", size.width(), size.height()) << "actFitPage" << size;
    }
    QTest::newRow("zoom in 1020x765") << "actZoomIn" << QSize(1020, 765);
}

void TestPrint::idlePreviewTakesNoCpu()
{
    QFETCH(QString, command);
    QFETCH(QSize, size);
    Fixture x("QSQLITE", oneLine);
    double share = 1;
    QVERIFY(pressPrint(x.f, [&](ReportPreview* p) {
        if (!command.isEmpty()) {
            auto* bar = p->findChild<QToolBar*>("PreviewToolBar");
            QTest::mouseClick(bar->widgetForAction(p->findChild<QAction*>(command)), Qt::LeftButton);
        }
        if (size.isValid())
            p->resize(size);
        share = idleCpuShare();
    }));
    // Idle, the preview takes next to nothing; a busy loop takes the whole CPU.
    QVERIFY2(share < 0.3, qPrintable(QStringLiteral("%1% of a CPU").arg(qRound(share * 100))));
}

void TestPrint::idlePreviewTakesNoCpuUnderAWindowManager_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280x1024") << QSize(1280, 1024);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestPrint::idlePreviewTakesNoCpuUnderAWindowManager()
{
    QFETCH(QSize, screen);
    REQUIRE_X_TOOLS();
    XSession x(screen);
    QVERIFY(!x.display().isEmpty());
    // The same cases in a test process of its own, its windows on the X server.
    QProcess run;
    run.setProcessEnvironment(x.environment());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"-silent", "idlePreviewTakesNoCpu"});
    const bool finished = run.waitForFinished(240000);
    const QByteArray output = run.readAll();
    QVERIFY2(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
}

void TestPrint::closingTheEntryFormEndsTheProgram_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("byWindowManager"); // Alt+F4, else the form's own X button
    for (QSize screen : {QSize(1280, 1024), QSize(1920, 1080)}) {
        QTest::addRow("%dx%d X button", screen.width(), screen.height()) << screen << false;
        QTest::addRow("%dx%d window manager", screen.width(), screen.height()) << screen << true;
    }
}

void TestPrint::closingTheEntryFormEndsTheProgram()
{
    QFETCH(QSize, screen);
    QFETCH(bool, byWindowManager);
    REQUIRE_X_TOOLS();
    TestDatabase database("QSQLITE", true); // with vouchers of today, which the form lists at its start

    // Where the operator clicks, read from the same form shown here.
    QPoint firstLine, printButton, closeButton;
    QString title;
    {
        std::unique_ptr<ProgramForms> forms = startForms(profileZov_Project8());
        EntryForm* f = forms->entry;
        QVERIFY(f->DBGrid1->model()->rowCount() > 0);
        firstLine = f->DBGrid1->viewport()->mapTo(f, f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 2)).center());
        printButton = f->PrintBtn->mapTo(f, f->PrintBtn->rect().center());
        closeButton = f->CloseBtn->mapTo(f, f->CloseBtn->rect().center());
        title = f->windowTitle();
    }

    XSession x(screen);
    QVERIFY(!x.display().isEmpty());
    QTemporaryDir markers; // the instance markers of this run alone
    QProcessEnvironment env = x.environment();
    env.insert("TMPDIR", markers.path());
    env.insert("XDG_RUNTIME_DIR", markers.path());
    ProgramProcess program(QStringLiteral(ZOV_BINARY_DIR "/Zov_Project8"), env);
    QVERIFY(program.waitForStarted());
    const QString pid = QString::number(program.processId());
    auto windows = [&](const QString& name) {
        return x.xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", name})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QTRY_COMPARE_WITH_TIMEOUT(windows(title).size(), 1, 15000);
    const QString entry = windows(title).first();
    // The operator brings the entry form to the front, over the previews, and clicks on it.
    auto activateEntry = [&] { x.xdotool({"windowactivate", "--sync", entry}); };
    auto clickOnEntry = [&](QPoint at) {
        activateEntry();
        x.xdotool({"mousemove", "--window", entry, QString::number(at.x()), QString::number(at.y()),
                   "click", "1"});
    };

    // Two prints: both Print handlers wait for their previews.
    clickOnEntry(firstLine);
    for (int previews = 1; previews <= 2; ++previews) {
        clickOnEntry(printButton);
        QTRY_COMPARE_WITH_TIMEOUT(windows(QStringLiteral("미리 보기")).size(), previews, 15000);
        // The new preview comes to the front before the operator turns back to the entry form.
        QTRY_VERIFY_WITH_TIMEOUT(windows(QStringLiteral("미리 보기")).contains(x.xdotool({"getactivewindow"})), 15000);
    }

    // Nobody acts for a while; the program should take next to nothing meanwhile.
    QTest::qWait(500);
    const double before = cpuSecondsOf(program.processId());
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(2000);
    const double share = (cpuSecondsOf(program.processId()) - before) / (double(idle.elapsed()) / 1000);

    QElapsedTimer closing;
    closing.start();
    if (byWindowManager) {
        activateEntry();
        x.xdotool({"key", "alt+F4"});
    } else {
        clickOnEntry(closeButton);
    }
    QVERIFY2(program.waitForFinished(10000), "the program still runs 10 s after its entry form was closed");
    // Within a second as a rule; the bound only catches a program that hangs on.
    QVERIFY2(closing.elapsed() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(closing.elapsed())));
    QVERIFY2(share < 0.3, qPrintable(QStringLiteral("%1% of a CPU with two previews open").arg(qRound(share * 100))));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// ---- the printed page ------------------------------------------------------------

void TestPrint::rowsBeyondOnePageGoOnTheNext()
{
    QFETCH(QString, driver);
    // Ten more filler rows that sort below "01": twenty rows, two pages.
    Fixture x(driver, [](TestDatabase& d) {
        linePair(d, "01", 1000);
        for (const char* tot : {"00", "0!", "0#", "0$", "0%", "0&", "0(", "0)", "0*", "0+"})
            d.exec(QStringLiteral("INSERT INTO Zov_Print (Tot) VALUES ('%1')").arg(QLatin1String(tot)));
    });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("voucher.pdf");
    int pages = 0;
    QVERIFY(pressPrint(x.f, [&](ReportPreview* p) {
        pages = p->view()->pageCount();
        savePdf(p, pdf);
    }));
    QCOMPARE(x.f->Print_Query->recordCount(), 20);
    QCOMPARE(pages, 2);
    // Each page has the header and the headings; the totals come once, at the end.
    const QString page1 = pdfText(pdf, 1);
    const QString page2 = pdfText(pdf, 2);
    for (const QString& page : {page1, page2}) {
        QVERIFY(page.contains("대체전표"));
        QVERIFY(page.contains("전표번호:" + kVoucher));
        QVERIFY(page.contains("적요기재사항"));
    }
    QVERIFY(page1.contains("급여손익대체01"));
    QVERIFY(!page1.contains("합계"));
    QVERIFY(page2.contains("합계"));
}

void TestPrint::printedPage_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("program");
    for (const QString& driver : drivers())
        for (const char* program : {"Zov_Project7", "Zov_Project8", "Zov_Project9"})
            QTest::addRow("%s %s", qPrintable(driverLabel(driver)), program) << driver << QString(program);
}

void TestPrint::printedPage()
{
    QFETCH(QString, driver);
    QFETCH(QString, program);
    const Profile& profile = profileNamed(program);
    Fixture x(driver, [&](TestDatabase& d) {
        // Debit rows then credit rows: 1234567, 1234567.6, 0 and a negative amount.
        for (auto [line, amount] : {std::pair{"01", 1234567.0}, {"02", 1234567.6}, {"03", 0.0}, {"04", -5000.0}})
            linePair(d, line, amount, kVoucher, profile.formKind);
        d.exec("UPDATE Account_Zov_AA SET Sawon_Code = '', Sawon_Name = '' WHERE Serial_Bun = '02'");
    }, profile);
    EntryForm* f = x.f;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("voucher.pdf");
    QVERIFY(pressPrint(f, [&](ReportPreview* p) { savePdf(p, pdf); }));
    QVERIFY(x.log.messages.isEmpty());
    QVERIFY(QFileInfo::exists(pdf));

    // The text of the page, blanks left out (the PDF text loses them).
    const QString text = pdfText(pdf);
    for (const char* expected :
         {"대체전표", "구분:본사/서울", "기준일자:2001-05-30", "계정과목이름", "계정과목코드", "사원이름코드",
          "적요기재사항", "부서이름코드", "거래처및은행이름코드", "프로젝트이름코드", "관리항목이름코드",
          "차변금액", "대변금액", "합계", "급여손익대체01", "관리직급여04", "이영희E002", "경영지원팀D001",
          "한빛철강10001", "신제품개발P001", "일반관리I001"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(text.contains("전표번호:" + kVoucher));
    QCOMPARE(text.count("1,234,567"), 2);
    QCOMPARE(text.count("1,234,568"), 2);
    QCOMPARE(text.count("-5,000"), 2);
    QCOMPARE(text.count("2,464,135"), 2); // both totals
    QCOMPARE(text.count("이영희E002"), 6);  // line 2 has no employee

    const QString prefix = dir.filePath("page");
    runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, prefix});
    Page page{QImage(prefix + ".png")};
    QVERIFY2(!page.image.isNull(), "pdftoppm gave no picture (poppler-utils installed?)");
    QCOMPARE(page.image.size(), QSize(1123, 794));
    keepForALook({pdf, prefix + ".png"}, program + "-" + driverLabel(driver));

    // Lines across the band: the headings' top and bottom, the bottom of each of
    // the ten rows and of the totals; nothing across the page header.
    QList<int> across;
    for (int y : page.fullWidthRows())
        if (across.isEmpty() || y > across.last() + 1)
            across << y;
    QList<int> expectedAcross{kHeadingsTop, kDetailTop - 1};
    for (int row = 1; row <= 10; ++row)
        expectedAcross << kDetailTop + row * kDetailHeight - 1;
    expectedAcross << kSummaryTop + 43 - 1;
    // Within a dot: the picture's rows do not fall on the layout's units.
    QCOMPARE(across.size(), expectedAcross.size());
    for (int i = 0; i < across.size(); ++i)
        QVERIFY2(std::abs(across[i] - expectedAcross[i]) <= 1, qPrintable(QString::number(expectedAcross[i])));

    // Frame and column lines down the headings and the rows; only the frame down the totals.
    for (int x : {0, 151, 730, 889, 1046})
        QVERIFY2(page.columnCoverage(x, kHeadingsTop + 1, kSummaryTop - 1) > 0.97, qPrintable(QString::number(x)));
    for (int x : {0, 1046})
        QVERIFY(page.columnCoverage(x, kSummaryTop + 1, kSummaryTop + 41) > 0.97);
    for (int x : {151, 730, 889})
        QCOMPARE(page.columnCoverage(x, kSummaryTop + 2, kSummaryTop + 40), 0.0);

    // Amounts end at their right edges: the debit amount at 886, the credit amount at 1042.
    auto rowTop = [](int row) { return kDetailTop + (row - 1) * kDetailHeight; };
    for (int row : {1, 3, 7}) { // debit rows of lines 1, 2 and 4
        QVERIFY(std::abs(page.inkRight(732, rowTop(row) + 3, 887, rowTop(row) + 44) - 885) <= 2);
        QCOMPARE(page.inkRight(891, rowTop(row) + 3, 1044, rowTop(row) + 44), -1);
    }
    for (int row : {2, 4, 8}) { // credit rows
        QCOMPARE(page.inkRight(732, rowTop(row) + 3, 887, rowTop(row) + 44), -1);
        QVERIFY(std::abs(page.inkRight(891, rowTop(row) + 3, 1044, rowTop(row) + 44) - 1041) <= 2);
    }
    // Line 3's amount of 0 prints nothing; the two filler rows print nothing at all.
    for (int row : {5, 6}) {
        QCOMPARE(page.inkRight(732, rowTop(row) + 3, 887, rowTop(row) + 44), -1);
        QCOMPARE(page.inkRight(891, rowTop(row) + 3, 1044, rowTop(row) + 44), -1);
    }
    for (int row : {9, 10})
        for (auto [l, r] : {std::pair{2, 149}, {153, 728}, {732, 887}, {891, 1044}})
            QCOMPARE(page.inkRight(l, rowTop(row) + 3, r, rowTop(row) + 44), -1);
    // The totals: the debit total under the debit column, lower than the credit total.
    QVERIFY(std::abs(page.inkRight(732, kSummaryTop + 20, 887, kSummaryTop + 40) - 884) <= 2);
    QVERIFY(std::abs(page.inkRight(891, kSummaryTop + 3, 1044, kSummaryTop + 20) - 1041) <= 2);
    QCOMPARE(page.inkRight(891, kSummaryTop + 24, 1044, kSummaryTop + 40), -1);
}

void TestPrint::longTextsHideNothing_data() { printedPage_data(); }

// Every field's text on a voucher of long texts: no word covers another, none
// crosses a column line, each field shows its beginning at its own place, and
// a text that does not fit ends with the cut mark.
void TestPrint::longTextsHideNothing()
{
    QFETCH(QString, driver);
    QFETCH(QString, program);
    const Profile& profile = profileNamed(program);
    const NewVoucher voucher = longTextVoucher(profile.formKind);
    const QString branch = QStringLiteral("대한민국 경상남도 창원시 성산구 국가산업단지 제이공장 본사 관리동");
    const QString place = QStringLiteral("Changwon National Industrial Complex, Second Plant");
    Fixture x(driver, [&](TestDatabase& d) {
        d.exec(QStringLiteral("UPDATE Kubun_Table SET Kubun_Name = '%1', Kubun_JangSo = '%2' WHERE Kubun_Code = '00000'")
                   .arg(branch, place));
        db::Query queryMax(QStringLiteral("Query_Max"));
        db::Query querySql(QStringLiteral("Query_Sql"));
        QCOMPARE(saveNewVoucher(queryMax, querySql, voucher), kVoucher);
    }, profile);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("voucher.pdf");
    QVERIFY(pressPrint(x.f, [&](ReportPreview* p) { savePdf(p, pdf); }));
    QVERIFY(x.log.messages.isEmpty());
    const QString prefix = dir.filePath("page");
    runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, prefix});
    keepForALook({pdf, prefix + ".png"}, "long-" + program + "-" + driverLabel(driver));

    const QList<Word> words = pdfWords(pdf);
    QVERIFY2(words.size() > 50, "pdftotext found no words (poppler-utils installed?)");
    // No word covers another (a word hidden under another's background is still in the file).
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j) {
            const QRectF both = words[i].box.intersected(words[j].box);
            QVERIFY2(both.width() < 0.5 || both.height() < 0.5,
                     qPrintable(withoutBlanks(words[i].text) + " over " + withoutBlanks(words[j].text)));
        }
    // No word runs over a column line of the headings and the rows.
    for (const Word& w : words)
        if (w.box.top() > kHeadingsTop && w.box.bottom() < kSummaryTop)
            for (int line : {151, 730, 889})
                QVERIFY2(w.box.right() < line + 0.5 || w.box.left() > line + 0.5, qPrintable(withoutBlanks(w.text)));

    // The header: the branch, cut before the date, which stands whole at its place.
    const QList<Word> header = wordsOfLine(words, 45, 0, 1047);
    QVERIFY2(showsInTurn(textOf(header), {"구    분 :" + branch + "/" + place, "기준일자 : " + kDate}),
             qPrintable(textOf(header)));
    QVERIFY(textOf(header).contains(kCutMark));

    // Each printed row, line by line and column by column: the texts in turn
    // (left-aligned first, right-aligned last) and their anchors.
    const double debitRight = profile.print.text11Left + profile.print.text11Width;
    auto amount = [](double value) { return conv::formatFloat(QStringLiteral("#,###"), value); };
    int row = 0;
    int cut = 0;
    for (const VoucherLine& line : voucher.lines)
        for (const VoucherRowValues& v : {line.debit, line.credit}) {
            const double top = kDetailTop + row++ * kDetailHeight;
            struct FieldLine {
                int top, left, right;
                QStringList texts;
                double begin, end; // where the first text begins, the last ends (0: not checked)
            };
            const QList<FieldLine> fields{
                {2, 0, 151, {v.Ac_ZovName}, 0, 0},
                {16, 0, 151, {v.Ac_ZovCode}, 0, 0},
                {30, 0, 151, {v.Sawon_Name + "   " + v.Sawon_Code}, 0, 0},
                {2, 151, 730, {v.Ac_Text}, 157, 0},
                {16, 151, 730, {v.Buser_Name + "   " + v.Buser_Code, v.Kubun_Name + "   " + v.Kubun_Code}, 157, 726},
                {30, 151, 730, {v.Project_Name + "   " + v.Project_Code, v.Item_Name + "   " + v.Item_Code}, 157, 726},
                {18, 730, 889, {amount(v.Cr_Amt)}, 0, v.Cr_Amt ? debitRight : 0},
                {17, 889, 1047, {amount(v.Dr_Amt)}, 0, v.Dr_Amt ? 1042.0 : 0.0},
            };
            for (const FieldLine& field : fields) {
                const QList<Word> printed = wordsOfLine(words, top + field.top, field.left, field.right);
                const QString text = textOf(printed);
                const QString where = QStringLiteral("row %1 at %2, %3: %4").arg(row).arg(field.top).arg(field.left).arg(text);
                QVERIFY2(showsInTurn(text, field.texts), qPrintable(where));
                cut += text.count(kCutMark);
                if (printed.isEmpty())
                    continue;
                if (field.begin)
                    QVERIFY2(std::abs(printed.first().box.left() - field.begin) < 1, qPrintable(where));
                if (field.end)
                    QVERIFY2(std::abs(printed.last().box.right() - field.end) < 1, qPrintable(where));
                if (field.left == 0) { // centred in the box from 2 to 150: whole texts as before, cut ones from its start
                    QVERIFY2(printed.first().box.left() > 1.5 && printed.last().box.right() < 150.5, qPrintable(where));
                    if (!text.contains(kCutMark))
                        QVERIFY2(std::abs((printed.first().box.left() + printed.last().box.right()) / 2 - 76) < 1,
                                 qPrintable(where));
                }
            }
        }
    QVERIFY2(cut >= 20, qPrintable(QString::number(cut))); // the long texts were cut, not left out

    // Texts that fit stay whole, beside long ones too; so do both totals.
    const QString page = pdfText(pdf);
    for (auto [fits, rows] : {std::pair{"한빛철강10001", 4}, {"신제품개발P001", 4}, {"경영지원팀D001", 2}, {"일반관리I001", 2}})
        QVERIFY2(page.count(QString::fromUtf8(fits)) == rows, fits);
    double total = 0;
    for (const VoucherLine& line : voucher.lines)
        total += line.debit.Cr_Amt;
    QCOMPARE(page.count(amount(total)), 2);
}

void TestPrint::layoutValuesPerProfile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QList<int>>("values"); // shape3, shape2, shape4, shape6, shape1 (top, height); text11 left, width
    QTest::newRow("Zov_Project7") << "Zov_Project7" << QList<int>{0, 46, 0, 46, -1, 47, -1, 48, -1, 48, 733, 154};
    QTest::newRow("Zov_Project8") << "Zov_Project8" << QList<int>{1, 45, 0, 46, -1, 47, -1, 47, -1, 47, 733, 153};
    QTest::newRow("Zov_Project9") << "Zov_Project9" << QList<int>{1, 45, 0, 47, 0, 46, -1, 47, -1, 47, 732, 154};
}

void TestPrint::layoutValuesPerProfile()
{
    QFETCH(QString, program);
    QFETCH(QList<int>, values);
    const Profile& profile = profileNamed(program);
    EntryForm entry(profile);
    PrintForm form(&entry);
    QCOMPARE(fmQrZov_Project3.data(), &form);
    QCOMPARE(form.QuickRep1->dataSet, entry.Print_Query);
    QList<int> actual;
    for (const char* name : {"QRShape3", "QRShape2", "QRShape4", "QRShape6", "QRShape1"}) {
        auto* l = form.findChild<ReportVLine*>(name);
        QVERIFY(l);
        actual << l->top << l->height;
    }
    auto* amount = form.findChild<ReportControl*>("QRDBText11");
    actual << amount->left << amount->width;
    QCOMPARE(actual, values);

    // The page: A4 landscape, 10 mm margins; header, headings, ten rows and
    // totals fit between the margins.
    const QPageLayout& page = form.QuickRep1->pageLayout;
    QCOMPARE(page.pageSize().id(), QPageSize::A4);
    QCOMPARE(page.orientation(), QPageLayout::Landscape);
    QCOMPARE(page.margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    int height = 0;
    for (const char* band : {"QRBand1", "ChildBand1", "QRBand3"})
        height += form.findChild<ReportBand*>(band)->height;
    height += 10 * form.findChild<ReportBand*>("QRBand2")->height;
    QCOMPARE(height, 636);
    QVERIFY(height <= page.paintRect(QPageLayout::Inch).height() * 96);
    QCOMPARE(form.findChild<ReportLabel*>("QRLabel5")->text(), QString("대 체    전 표"));
}

void TestPrint::closingAPrintFormFreesIt()
{
    EntryForm entry(profileZov_Project8());
    QPointer<PrintForm> older = new PrintForm(&entry);
    QPointer<PrintForm> newest = new PrintForm(&entry);
    QCOMPARE(fmQrZov_Project3, newest);
    newest->close();
    QVERIFY(!fmQrZov_Project3);
    QTRY_VERIFY(!newest);
    QVERIFY(older);
    delete older;
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
