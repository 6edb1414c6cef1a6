#include "print/Report.h"

#include "db/Query.h"
#include "platform/Conv.h"
#include "platform/Errors.h"
#include "print/ReportPreview.h"

#include <QEventLoop>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <algorithm>

namespace {

constexpr double kLayoutDpi = 96.0;
// Air left between a cut text and the column line it stops at, and between
// two texts of a line: more than the three blanks between a name and its code,
// so that two fields never read as one.
constexpr double kLineAir = 3;
constexpr double kTextAir = 12;

// Where a control prints on its band (layout units) and what it prints.
struct TextPlace {
    QRectF box;
    QString text;
};

// Two texts of a line that grow towards each other share the room between
// them: each gets what it needs if both fit, otherwise at least half.
double shareOf(double room, double otherWidth) { return std::max(room / 2, room - otherWidth); }

// Lays out the texts of a band so that none covers another. A text that fits
// prints where the layout puts it. One that does not is cut at its end, with
// the cut mark, to the room left to it: a fixed box's own width; for a box
// sized to its text, its column less the texts of the same line and column
// that stand in its way.
QVector<TextPlace> placeTexts(const ReportBand* b, const QStringList& texts, QPaintDevice* device, double scale)
{
    QVector<double> columns = {0, double(b->width)};
    for (const ReportVLine* l : b->lines())
        columns << l->left;
    std::sort(columns.begin(), columns.end());

    struct Measured {
        const ReportControl* c;
        bool growsLeft;      // sized to its text, right-aligned: it ends at its right edge
        double anchor;       // where a sized text begins, or ends when it grows left
        double width;        // of the whole text
        double top, bottom;
        double colLeft, colRight;
    };
    const QList<ReportControl*> controls = b->controls();
    QVector<Measured> measured;
    for (int i = 0; i < controls.size(); ++i) {
        const ReportControl* c = controls[i];
        const QFontMetricsF fm(c->font, device);
        const bool growsLeft = c->autoSize && (c->alignment & Qt::AlignRight);
        const double anchor = growsLeft ? c->rightEdge : c->left;
        const double height = c->height > 0 ? c->height : fm.height() / scale;
        const auto right = std::upper_bound(columns.cbegin(), columns.cend(), growsLeft ? anchor - 0.5 : anchor + 0.5);
        const double colRight = right == columns.cend() ? b->width : *right;
        const double colLeft = right == columns.cbegin() ? 0 : *(right - 1);
        measured << Measured{c, growsLeft, anchor, fm.horizontalAdvance(texts[i]) / scale,
                             double(c->top), c->top + height, colLeft, colRight};
    }

    QVector<TextPlace> places;
    for (int i = 0; i < measured.size(); ++i) {
        const Measured& m = measured[i];
        const ReportControl* c = m.c;
        double roomLeft = c->left, roomRight = c->left + c->width;
        if (c->autoSize) {
            roomLeft = m.growsLeft ? m.colLeft + kLineAir : m.anchor;
            roomRight = m.growsLeft ? m.anchor : m.colRight - kLineAir;
            for (int j = 0; j < measured.size(); ++j) {
                const Measured& o = measured[j];
                const bool sameLine = o.top < m.bottom && m.top < o.bottom && o.colLeft == m.colLeft;
                if (j == i || texts[j].isEmpty() || !sameLine)
                    continue;
                if (!o.c->autoSize) { // a fixed box takes its whole width
                    const double boxRight = o.c->left + o.c->width;
                    if (m.growsLeft && boxRight <= m.anchor)
                        roomLeft = std::max(roomLeft, boxRight + kTextAir);
                    if (!m.growsLeft && o.c->left >= m.anchor)
                        roomRight = std::min(roomRight, o.c->left - kTextAir);
                } else if (o.growsLeft == m.growsLeft) { // one stands in the other's way at its anchor
                    if (m.growsLeft && o.anchor < m.anchor)
                        roomLeft = std::max(roomLeft, o.anchor + kTextAir);
                    if (!m.growsLeft && o.anchor > m.anchor)
                        roomRight = std::min(roomRight, o.anchor - kTextAir);
                } else if (m.growsLeft && o.anchor < m.anchor) {
                    roomLeft = std::max(roomLeft, m.anchor - shareOf(m.anchor - o.anchor - kTextAir, o.width));
                } else if (!m.growsLeft && o.anchor > m.anchor) {
                    roomRight = std::min(roomRight, m.anchor + shareOf(o.anchor - m.anchor - kTextAir, o.width));
                }
            }
        }
        QString text = texts[i];
        double width = m.width;
        if (width > roomRight - roomLeft) {
            const QFontMetricsF fm(c->font, device);
            text = fm.elidedText(text, Qt::ElideRight, (roomRight - roomLeft) * scale);
            width = fm.horizontalAdvance(text) / scale;
        }
        // A fixed box keeps its place and width; a sized one is as wide as what it prints.
        const QRectF box = c->autoSize ? QRectF(m.growsLeft ? m.anchor - width : m.anchor, m.top, width, m.bottom - m.top)
                                       : QRectF(c->left, m.top, c->width, m.bottom - m.top);
        places << TextPlace{box, text};
    }
    return places;
}

} // namespace

// ---- controls -------------------------------------------------------------------

ReportControl::ReportControl(ReportBand* band, const QString& name) : QObject(band)
{
    setObjectName(name);
}

ReportBand* ReportControl::band() const { return static_cast<ReportBand*>(parent()); }

ReportLabel::ReportLabel(ReportBand* band, const QString& name, const QString& caption)
    : ReportControl(band, name), m_caption(caption)
{
}

ReportDBText::ReportDBText(ReportBand* band, const QString& name, const QString& field, const QString& mask)
    : ReportControl(band, name), field(field), mask(mask)
{
}

QString ReportDBText::text() const
{
    const db::Query* q = band()->report()->dataSet;
    if (!q || !q->isOpen() || q->eof())
        return QString();
    return mask.isEmpty() ? q->fieldAsString(field) : conv::formatFloat(mask, q->fieldAsFloat(field));
}

ReportSum::ReportSum(ReportBand* band, const QString& name, const QString& field, const QString& mask)
    : ReportControl(band, name), field(field), mask(mask)
{
}

QString ReportSum::text() const { return conv::formatFloat(mask, m_total); }

ReportVLine::ReportVLine(ReportBand* band, const QString& name, int left, int top, int height)
    : QObject(band), left(left), top(top), height(height)
{
    setObjectName(name);
}

// ---- bands ----------------------------------------------------------------------

ReportBand::ReportBand(Report* report, const QString& name, Kind kind, int width, int height, int frame)
    : QObject(report), kind(kind), width(width), height(height), frame(frame)
{
    setObjectName(name);
}

Report* ReportBand::report() const { return static_cast<Report*>(parent()); }

QList<ReportControl*> ReportBand::controls() const
{
    return findChildren<ReportControl*>(QString(), Qt::FindDirectChildrenOnly);
}

QList<ReportVLine*> ReportBand::lines() const
{
    return findChildren<ReportVLine*>(QString(), Qt::FindDirectChildrenOnly);
}

// ---- report ---------------------------------------------------------------------

Report::Report(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

ReportBand* Report::addBand(const QString& name, ReportBand::Kind kind, int width, int height, int frame)
{
    auto* b = new ReportBand(this, name, kind, width, height, frame);
    m_bands << b;
    return b;
}

ReportBand* Report::band(ReportBand::Kind kind) const
{
    for (ReportBand* b : m_bands)
        if (b->kind == kind)
            return b;
    return nullptr;
}

void Report::place(Page& page, int& y, const ReportBand* b) const
{
    if (!b)
        return;
    PlacedBand placed{b, y, {}};
    for (const ReportControl* c : b->controls())
        placed.texts << c->text();
    page << placed;
    y += b->height;
}

void Report::prepare()
{
    m_pages.clear();
    const QList<ReportSum*> sums = findChildren<ReportSum*>();
    for (ReportSum* s : sums)
        s->reset();

    const int pageHeight = int(pageLayout.paintRect(QPageLayout::Inch).height() * kLayoutDpi);
    const ReportBand* header = band(ReportBand::PageHeader);
    const ReportBand* child = band(ReportBand::Child);
    const ReportBand* detail = band(ReportBand::Detail);
    const ReportBand* summary = band(ReportBand::Summary);

    int y = 0;
    auto newPage = [&] {
        m_pages.append(Page());
        y = 0;
        place(m_pages.last(), y, header);
        place(m_pages.last(), y, child);
    };
    auto fits = [&](const ReportBand* b) { return !b || y + b->height <= pageHeight; };

    newPage();
    if (dataSet && detail) {
        for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
            if (!fits(detail))
                newPage();
            for (ReportSum* s : sums)
                s->add(dataSet->fieldAsFloat(s->field));
            place(m_pages.last(), y, detail);
        }
        dataSet->first();
    }
    if (!fits(summary))
        newPage();
    place(m_pages.last(), y, summary);
}

void Report::drawPage(QPainter& painter, const Page& page, double scale) const
{
    auto px = [scale](double v) { return v * scale; };
    QPen pen(Qt::black);
    pen.setWidthF(px(1));
    pen.setCapStyle(Qt::FlatCap);

    for (const PlacedBand& placed : page) {
        const ReportBand* b = placed.band;
        const double top = placed.y;
        const QList<ReportControl*> controls = b->controls();
        const QVector<TextPlace> places = placeTexts(b, placed.texts, painter.device(), scale);
        for (int i = 0; i < controls.size(); ++i) {
            const TextPlace& place = places[i];
            if (place.text.isEmpty())
                continue;
            const QRectF box = place.box.translated(0, top);
            const QRectF deviceBox(px(box.left()), px(box.top()), px(box.width()), px(box.height()));
            painter.setFont(controls[i]->font);
            painter.fillRect(deviceBox, Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(deviceBox, int(controls[i]->alignment | Qt::AlignTop) | Qt::TextSingleLine, place.text);
        }

        // Lines last, so that no text's white background covers them.
        painter.setPen(pen);
        const double half = 0.5;
        if (b->frame & ReportBand::Top)
            painter.drawLine(QPointF(px(0), px(top + half)), QPointF(px(b->width), px(top + half)));
        if (b->frame & ReportBand::Bottom)
            painter.drawLine(QPointF(px(0), px(top + b->height - half)), QPointF(px(b->width), px(top + b->height - half)));
        if (b->frame & ReportBand::Left)
            painter.drawLine(QPointF(px(half), px(top)), QPointF(px(half), px(top + b->height)));
        if (b->frame & ReportBand::Right)
            painter.drawLine(QPointF(px(b->width - half), px(top)), QPointF(px(b->width - half), px(top + b->height)));
        for (const ReportVLine* l : b->lines())
            painter.drawLine(QPointF(px(l->left + half), px(top + l->top)), QPointF(px(l->left + half), px(top + l->top + l->height)));
    }
}

void Report::print(QPrinter* printer) const
{
    printer->setPageLayout(pageLayout);
    printer->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer)) {
        const QString target = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
        throw ZovError(QStringLiteral("인쇄를 시작할 수 없습니다: %1").arg(target));
    }
    const double scale = printer->resolution() / kLayoutDpi;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i > 0)
            printer->newPage();
        drawPage(painter, m_pages[i], scale);
    }
    painter.end();
}

void Report::printToPdf(const QString& path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    print(&printer);
}

void Report::preview(QWidget* owner)
{
    prepare();
    QPointer<ReportPreview> window = new ReportPreview(this, owner);
    QEventLoop loop;
    connect(window, &ReportPreview::closed, &loop, &QEventLoop::quit);
    window->show();
    window->activateWindow();
    loop.exec();
    delete window;
}
