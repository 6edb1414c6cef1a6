/*
 * Builds the never-shown print form that holds a one-voucher report over the entry form's
 * Print_Query. The constructor lays out four bands: a frameless page header, a framed child band
 * of column headings, a detail band printed once per query row, and a summary band of totals. The
 * profile's print layout supplies some column-line positions and the credit amount's box. Each new
 * form becomes fmQrZov_Project3. closeEvent clears that pointer and deletes the form later, and
 * freeAll deletes every top-level print form.
 */
#include "print/PrintForm.h"

#include "entry/EntryForm.h"
#include "print/Report.h"

#include <QApplication>
#include <QCloseEvent>

// A QPointer, so it turns null by itself when the form it points to is deleted.
QPointer<PrintForm> fmQrZov_Project3;

namespace {

// The report names 굴림; a machine without it takes the installed Korean font.
QFont reportFont(int points, bool bold = false)
{
    QFont f;
    // The families are kept in this fixed order, and Qt's font matching takes the first one that
    // is installed.
    f.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// In the report's 96-per-inch layout units: 277 mm / 25.4 × 96 ≈ 1046.9, rounded to 1047.
constexpr int kBandWidth = 1047;  // 277 mm: A4 landscape less 10 mm margins

ReportLabel* label(ReportBand* band, const char* name, int left, int top, const QString& text, int points,
                   bool bold = false)
{
    // The band becomes the label's QObject parent, so it owns and frees it.
    auto* l = new ReportLabel(band, QLatin1String(name), text);
    l->left = left;
    l->top = top;
    l->font = reportFont(points, bold);
    return l;
}

// A field of a fixed box, or (width 0) one sized to its text.
ReportDBText* field(ReportBand* band, const char* name, int left, int top, int width, const char* column,
                    Qt::Alignment alignment, bool bold = false, const QString& mask = QString())
{
    auto* f = new ReportDBText(band, QLatin1String(name), QLatin1String(column), mask);
    f->left = left;
    f->top = top;
    f->width = width;
    // A sized field grows from `left` towards the next column line on the right and is cut where
    // it meets another text.
    f->autoSize = width == 0;
    f->alignment = alignment;
    f->font = reportFont(9, bold);
    return f;
}

// A field sized to its text whose right edge stays at `right`.
ReportDBText* rightField(ReportBand* band, const char* name, int right, int top, const char* column,
                         const QString& mask = QString())
{
    ReportDBText* f = field(band, name, 0, top, 0, column, Qt::AlignRight, false, mask);
    // Grows leftwards from `right`. For example, Kubun_NameCode ends at 726, inside the column
    // that runs from 151 to 730. It shares its line with Buser_NameCode, which grows right from
    // 157, and each of them gets at least half of the room between them.
    f->rightEdge = right;
    return f;
}

ReportSum* total(ReportBand* band, const char* name, int right, int top, const char* column)
{
    // The report resets the sum before each preparation and adds this column of every row, then
    // prints it with thousands separators.
    auto* s = new ReportSum(band, QLatin1String(name), QLatin1String(column), QStringLiteral("#,###"));
    s->rightEdge = right;
    s->top = top;
    s->alignment = Qt::AlignRight;
    s->font = reportFont(11, true);
    return s;
}

// For example, {"합","계"} with 14 gives "합", fourteen blanks, then "계".
QString spaced(const QStringList& syllables, int blanks) { return syllables.join(QString(blanks, QLatin1Char(' '))); }

} // namespace

PrintForm::PrintForm(EntryForm* entry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmQrZov_Project3"));
    setWindowTitle(objectName());
    setFont(reportFont(9));
    buildReport(entry);
    fmQrZov_Project3 = this;
}

void PrintForm::buildReport(EntryForm* entry)
{
    const PrintLayout& layout = entry->profile().print;
    QuickRep1 = new Report(this, QStringLiteral("QuickRep1"));
    QuickRep1->dataSet = entry->Print_Query;
    // The paint rect is 190 mm high, about 718 units. After the 76 + 47 header bands, 12 detail
    // rows of 47 fit on a page (ending at 687), so a full page pushes the 43-unit summary onto a
    // new page.
    QuickRep1->pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                        QPageLayout::Millimeter);

    using B = ReportBand;
    ReportBand* header = QuickRep1->addBand(QStringLiteral("QRBand1"), B::PageHeader, kBandWidth, 76, 0);
    label(header, "QRLabel5", 437, 13, QStringLiteral("대 체    전 표"), 20, true);
    // The caption is a placeholder; the print button sets this label's text before the preview.
    qlDate = label(header, "qlDate", 447, 48, QStringLiteral("기준일자 : 2001-12-31"), 10, true);
    qlKubun = label(header, "qlKubun", 4, 45, QStringLiteral("qlKubun"), 9);
    qlZov = label(header, "qlZov", 4, 62, QStringLiteral("qlZov"), 9);

    ReportBand* headings = QuickRep1->addBand(QStringLiteral("ChildBand1"), B::Child, kBandWidth, 47,
                                              B::Top | B::Bottom | B::Left | B::Right);
    label(headings, "QRLabel2", 36, 2, QStringLiteral("계정과목 이름"), 9, true);
    label(headings, "QRLabel3", 39, 16, QStringLiteral("계정과목 코드"), 9);
    label(headings, "QRLabel4", 38, 31, QStringLiteral("사원 이름코드"), 9);
    label(headings, "QRLabel1", 188, 2, spaced({"적", "요", "기", "재", "사", "항"}, 15), 9, true);
    label(headings, "QRLabel7", 159, 16, QStringLiteral("부   서  이   름    코   드"), 9);
    label(headings, "QRLabel9", 562, 16, QStringLiteral("거 래 처  및  은 행 이 름 코 드"), 9);
    label(headings, "QRLabel8", 158, 31, QStringLiteral("프   로   젝   트  이   름    코   드"), 9);
    label(headings, "QRLabel10", 598, 31, QStringLiteral("관 리 항 목  이 름 코 드"), 9);
    label(headings, "QRLabel14", 748, 16, QStringLiteral("차    변     금    액"), 10, true);
    label(headings, "QRLabel13", 905, 16, QStringLiteral("대    변     금    액"), 10, true);
    new ReportVLine(headings, QStringLiteral("QRShape3"), 151, layout.shape3Top, layout.shape3Height);
    new ReportVLine(headings, QStringLiteral("QRShape2"), 730, layout.shape2Top, layout.shape2Height);
    new ReportVLine(headings, QStringLiteral("QRShape5"), 889, 0, 46);

    // Each row closes with its own bottom line; its column lines start a unit
    // above the band so that they meet the line of the row before.
    ReportBand* detail = QuickRep1->addBand(QStringLiteral("QRBand2"), B::Detail, kBandWidth, 47,
                                            B::Bottom | B::Left | B::Right);
    const Qt::Alignment centre = Qt::AlignHCenter;
    field(detail, "QRDBText2", 2, 2, 148, "Ac_ZovName", centre, true);
    field(detail, "QRDBText3", 2, 16, 148, "Ac_ZovCode", centre);
    field(detail, "QRDBText4", 2, 30, 148, "Sawon_NameCode", centre);
    field(detail, "QRDBText5", 157, 2, 0, "Ac_Text", Qt::AlignLeft, true);
    field(detail, "QRDBText6", 157, 16, 0, "Buser_NameCode", Qt::AlignLeft);
    rightField(detail, "QRDBText7", 726, 16, "Kubun_NameCode");
    field(detail, "QRDBText8", 157, 30, 0, "Project_NameCode", Qt::AlignLeft);
    rightField(detail, "QRDBText9", 726, 30, "Item_NameCode");
    // The only amount with a fixed box, whose position comes from the profile. Dr_Amt is instead
    // sized to its text, ending 5 units inside the band's right edge.
    field(detail, "QRDBText11", layout.text11Left, 18, layout.text11Width, "Cr_Amt", Qt::AlignRight, false,
          QStringLiteral("#,###"));
    rightField(detail, "QRDBText1", 1042, 17, "Dr_Amt", QStringLiteral("#,###"));
    new ReportVLine(detail, QStringLiteral("QRShape4"), 151, layout.shape4Top, layout.shape4Height);
    new ReportVLine(detail, QStringLiteral("QRShape6"), 730, layout.shape6Top, layout.shape6Height);
    new ReportVLine(detail, QStringLiteral("QRShape1"), 889, layout.shape1Top, layout.shape1Height);

    ReportBand* summary = QuickRep1->addBand(QStringLiteral("QRBand3"), B::Summary, kBandWidth, 43,
                                             B::Bottom | B::Left | B::Right);
    label(summary, "QRLabel11", 508, 13, spaced({"합", "계"}, 14), 11, true);
    total(summary, "QRExpr2", 885, 23, "Cr_Amt");
    total(summary, "QRExpr1", 1042, 5, "Dr_Amt");
}

QList<PrintForm*> PrintForm::all()
{
    QList<PrintForm*> forms;
    // Only top-level widgets are searched, so a print form given a parent is not listed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<PrintForm*>(w))
            forms << f;
    return forms;
}

// Deletes the forms directly, without closeEvent; the QPointer still clears itself.
void PrintForm::freeAll() { qDeleteAll(all()); }

void PrintForm::closeEvent(QCloseEvent* event)
{
    fmQrZov_Project3 = nullptr;
    event->accept();
    // The form is still inside its own event handler, so deletion waits for the event loop.
    deleteLater();
}
