#pragma once
// The preview window of a prepared report: page view, zoom, page turning, the
// system's print dialog and printing to a PDF file. It is not modal; closing
// it emits closed(). A printing error is shown in the error box and leaves the
// window open.

#include <QString>
#include <QWidget>

class QAction;
class QPrinter;
class QPrintPreviewWidget;
class QLabel;
class Report;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(const Report* report, QWidget* owner);
    ~ReportPreview() override;

    QPrintPreviewWidget* view() const { return m_view; }
    QPrinter* printer() const { return m_printer; }

    // The window's commands, also reachable from its tool bar.
    void printWithDialog();
    void saveAsPdf();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(const QString& name, const QString& text, QKeySequence key = {});
    void showPageNumber();

    const Report* m_report;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_view;
    QLabel* m_pageLabel;
};
