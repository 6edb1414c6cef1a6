#pragma once
// A banded report over one statement, laid out on a grid of 96 units per inch
// and drawn at the printer's own resolution: a page header with its child band,
// one detail band per row, a summary band after the last row. Every band and
// control is a named object, and every control's text can be read, so that the
// content of a print can be checked without printing it.
//
// preview() first prepares the pages (reading the rows and adding up the sums),
// then shows them in a preview window; drawing a prepared page reads no data.
//
// No text or white background of a control ever covers another control's
// text: a text that does not fit the room left to it is cut at its end and
// marked with "…", so its beginning always shows.

#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QString>
#include <QVector>

class QPainter;
class QPrinter;
class QWidget;
class Report;
class ReportBand;
namespace db {
class Query;
}

// One control of a band. Positions are in layout units relative to the band.
class ReportControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    ReportControl(ReportBand* band, const QString& name);

    // What the control prints now: a label its caption, a field the value of the
    // current row, a sum its total so far.
    virtual QString text() const = 0;

    int left = 0, top = 0, width = 0, height = 0;
    bool autoSize = true;                 // the box is as wide as the text
    Qt::Alignment alignment = Qt::AlignLeft;
    int rightEdge = 0;                    // a right-aligned sized box ends here
    QFont font;

    ReportBand* band() const;
};

class ReportLabel : public ReportControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    ReportLabel(ReportBand* band, const QString& name, const QString& caption = QString());
    QString text() const override { return m_caption; }
    void setText(const QString& caption) { m_caption = caption; }

private:
    QString m_caption;
};

// A column of the report's statement, as text, or formatted with a mask.
class ReportDBText : public ReportControl {
    Q_OBJECT
public:
    ReportDBText(ReportBand* band, const QString& name, const QString& field, const QString& mask = QString());
    QString text() const override;
    const QString field;
    const QString mask;
};

// The sum of a column over every detail band printed, formatted with a mask.
class ReportSum : public ReportControl {
    Q_OBJECT
public:
    ReportSum(ReportBand* band, const QString& name, const QString& field, const QString& mask);
    QString text() const override;
    void reset() { m_total = 0; }
    void add(double value) { m_total += value; }
    const QString field;
    const QString mask;

private:
    double m_total = 0;
};

// A vertical line at `left`, from `top` down `height` units.
class ReportVLine : public QObject {
    Q_OBJECT
public:
    ReportVLine(ReportBand* band, const QString& name, int left, int top, int height);
    int left, top, height;
};

class ReportBand : public QObject {
    Q_OBJECT
public:
    enum Kind { PageHeader, Child, Detail, Summary };
    enum Frame { Top = 1, Bottom = 2, Left = 4, Right = 8 };
    ReportBand(Report* report, const QString& name, Kind kind, int width, int height, int frame);
    Report* report() const;

    const Kind kind;
    const int width, height, frame;
    QList<ReportControl*> controls() const;
    QList<ReportVLine*> lines() const;
};

class Report : public QObject {
    Q_OBJECT
public:
    Report(QObject* parent, const QString& name);

    db::Query* dataSet = nullptr;
    QPageLayout pageLayout;

    // Bands print in their kind's order; the child follows the page header.
    ReportBand* addBand(const QString& name, ReportBand::Kind kind, int width, int height, int frame);

    // Reads the rows and lays out the pages. Database errors pass to the caller.
    void prepare();
    // Draws the prepared pages; an error (a printer that cannot be opened) is a ZovError.
    void print(QPrinter* printer) const;
    void printToPdf(const QString& path) const;

    // Prepares the report, shows it in a preview window (not modal) and returns
    // when that window is closed. The window is a child of `owner`.
    void preview(QWidget* owner);

private:
    struct PlacedBand {
        const ReportBand* band;
        int y;                 // layout units below the top margin
        QStringList texts;     // the texts of its controls, in order
    };
    using Page = QVector<PlacedBand>;

    ReportBand* band(ReportBand::Kind kind) const;
    void place(Page& page, int& y, const ReportBand* band) const;
    void drawPage(QPainter& painter, const Page& page, double scale) const;

    QList<ReportBand*> m_bands;
    QVector<Page> m_pages;
};
