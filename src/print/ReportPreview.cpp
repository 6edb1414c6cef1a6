/*
 * Builds the preview window around a QPrintPreviewWidget that draws through one high-resolution
 * printer, owned by the window and set to the report's page layout. Whenever the view asks for
 * pages, the report's prepared pages are drawn onto that printer, so the report must already be
 * prepared. Each tool bar command is a named QAction with a window shortcut. Its slot, wrapped by
 * guard::wrap, is attached by name once all actions exist. Printing reuses the same printer, PDF
 * export goes through the report's own PDF path, and every close emits closed().
 */
#include "print/ReportPreview.h"

#include "platform/Centring.h"
#include "platform/Guard.h"
#include "print/Report.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

ReportPreview::ReportPreview(const Report* report, QWidget* owner)
    : QWidget(owner, Qt::Window), m_report(report), m_printer(new QPrinter(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("미리 보기"));
    // The preview and any later print use this layout unless the print dialog changes it on the
    // shared printer.
    m_printer->setPageLayout(report->pageLayout);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    // The view draws on m_printer, so its page size and resolution are the printer's.
    m_view = new QPrintPreviewWidget(m_printer, this);
    m_view->setObjectName(QStringLiteral("PreviewView"));
    // The fitting zooms size the page to the view's viewport. Scroll bars that
    // came and went with the page's size would resize that viewport, refit the
    // page and show or hide them again, without end: they stay on instead.
    if (auto* pageView = m_view->findChild<QGraphicsView*>()) {
        pageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pageView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageNumber"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    // A drawing error cannot leave the preview through Qt's event loop.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            guard::wrap(this, [this](QPrinter* printer) { m_report->print(printer); }));
    // previewChanged follows each re-layout of the pages, so the label also catches a changed page
    // count.
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::showPageNumber);

    // The order of the addAction calls is the tool bar's order; the page label sits between the
    // previous and next buttons.
    bar->addAction(addCommand(QStringLiteral("actPrint"), QStringLiteral("인쇄..."), QKeySequence::Print));
    bar->addAction(addCommand(QStringLiteral("actPdf"), QStringLiteral("PDF로 저장...")));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("actFirstPage"), QStringLiteral("|<"), Qt::Key_Home));
    bar->addAction(addCommand(QStringLiteral("actPrevPage"), QStringLiteral("<"), Qt::Key_PageUp));
    bar->addWidget(m_pageLabel);
    bar->addAction(addCommand(QStringLiteral("actNextPage"), QStringLiteral(">"), Qt::Key_PageDown));
    bar->addAction(addCommand(QStringLiteral("actLastPage"), QStringLiteral(">|"), Qt::Key_End));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("actFitPage"), QStringLiteral("페이지 맞춤")));
    bar->addAction(addCommand(QStringLiteral("actFitWidth"), QStringLiteral("폭 맞춤")));
    bar->addAction(addCommand(QStringLiteral("actZoomIn"), QStringLiteral("확대"), QKeySequence::ZoomIn));
    bar->addAction(addCommand(QStringLiteral("actZoomOut"), QStringLiteral("축소"), QKeySequence::ZoomOut));
    bar->addAction(addCommand(QStringLiteral("actActualSize"), QStringLiteral("100%")));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("actClose"), QStringLiteral("닫기"), Qt::Key_Escape));

    // Looks up each action by the object name given to addCommand, so every addCommand call must
    // come before these lines and the names must match.
    auto on = [this](const char* name, auto fn) {
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this, guard::wrap(this, fn));
    };
    on("actPrint", [this] { printWithDialog(); });
    on("actPdf", [this] { saveAsPdf(); });
    // Each page turn refreshes the label itself rather than waiting for a preview change.
    on("actFirstPage", [this] { m_view->setCurrentPage(1); showPageNumber(); });
    on("actPrevPage", [this] { m_view->setCurrentPage(m_view->currentPage() - 1); showPageNumber(); });
    on("actNextPage", [this] { m_view->setCurrentPage(m_view->currentPage() + 1); showPageNumber(); });
    on("actLastPage", [this] { m_view->setCurrentPage(m_view->pageCount()); showPageNumber(); });
    on("actFitPage", [this] { m_view->fitInView(); });
    on("actFitWidth", [this] { m_view->fitToWidth(); });
    on("actZoomIn", [this] { m_view->zoomIn(); });
    on("actZoomOut", [this] { m_view->zoomOut(); });
    on("actActualSize", [this] { m_view->setZoomFactor(1.0); });
    on("actClose", [this] { close(); });

    resize(1100, 820);
    // Runs after resize so the first fit uses the window's set width.
    m_view->fitToWidth();
    centreForm(this);
}

// Only the printer is deleted here; the view, bar and label are child widgets of this window.
ReportPreview::~ReportPreview() { delete m_printer; }

QAction* ReportPreview::addCommand(const QString& name, const QString& text, QKeySequence key)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(key);
    // Together with addAction on the window, this keeps Escape, Home and the other keys working
    // wherever focus is inside the window, not just on the tool bar.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
}

void ReportPreview::showPageNumber()
{
    // For example, page 3 of 12 shows " 3 / 12 ".
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void ReportPreview::printWithDialog()
{
    // The dialog edits m_printer in place, so choices made in it stay for the preview and later
    // prints.
    QPrintDialog dialog(m_printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // A cancelled dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_report->print(m_printer);
}

void ReportPreview::saveAsPdf()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF로 저장"), QString(),
                                                QStringLiteral("PDF (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // "report" becomes "report.pdf", while "my.report" keeps its name because "report" counts as
    // its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    m_report->printToPdf(path);
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    // Accepting lets every close go through, whether from the title bar or the Escape command.
    event->accept();
    emit closed();
}
