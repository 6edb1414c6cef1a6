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
        // The vertical column lines of the band: a text is kept within its column.
        QVector<double> columns = {0, double(b->width)};
        for (const ReportVLine* l : b->lines())
            columns << l->left;
        std::sort(columns.begin(), columns.end());

        const QList<ReportControl*> controls = b->controls();
        for (int i = 0; i < controls.size(); ++i) {
            const ReportControl* c = controls[i];
            const QString& text = placed.texts[i];
            painter.setFont(c->font);
            const QFontMetricsF fm(c->font, painter.device());
            const double textWidth = fm.horizontalAdvance(text) / scale;
            const double lineHeight = fm.height() / scale;
            double left = c->left;
            double width = c->autoSize ? textWidth : c->width;
            if (c->autoSize && (c->alignment & Qt::AlignRight))
                left = c->rightEdge - width;
            const double height = c->height > 0 ? c->height : lineHeight;
            const QRectF box(px(left), px(top + c->top), px(width), px(height));
            if (text.isEmpty())
                continue;
            // A fixed box cuts its text; a sized one may run up to its column's lines.
            QRectF clip = box;
            if (c->autoSize) {
                const double anchor = (c->alignment & Qt::AlignRight) ? c->rightEdge - 0.5 : c->left + 0.5;
                const auto right = std::upper_bound(columns.cbegin(), columns.cend(), anchor);
                const double colRight = right == columns.cend() ? b->width : *right;
                const double colLeft = right == columns.cbegin() ? 0 : *(right - 1);
                clip = QRectF(px(colLeft), box.top(), px(colRight - colLeft), box.height());
            }
            painter.save();
            painter.setClipRect(clip);
            painter.fillRect(box, Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(box, int(c->alignment | Qt::AlignTop) | Qt::TextSingleLine, text);
            painter.restore();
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
