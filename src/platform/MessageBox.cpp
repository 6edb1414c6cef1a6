#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace msg {
namespace {

Sink& sink()
{
    static Sink s;
    return s;
}

void show(Kind kind, QWidget* parent, const QString& text)
{
    if (sink()) {
        sink()(kind, text);
        return;
    }
    // A modal box deactivates the window; without a window manager it is not
    // activated again, and later focus moves would only be recorded. Give the
    // activation back ourselves.
    QPointer<QWidget> active = QApplication::activeWindow();
    const QString title = QApplication::applicationDisplayName();
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setWindowTitle(title);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    switch (kind) {
    case Kind::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QStringLiteral("경고")); break;
    case Kind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    case Kind::Error: box.setIcon(QMessageBox::Critical); break;
    }
    box.exec();
    if (active) {
        active->activateWindow();
        QApplication::setActiveWindow(active);
    }
}

} // namespace

void warning(QWidget* parent, const QString& text) { show(Kind::Warning, parent, text); }
void plain(QWidget* parent, const QString& text) { show(Kind::Plain, parent, text); }
void error(QWidget* parent, const QString& text) { show(Kind::Error, parent, text); }
void setSink(Sink s) { sink() = std::move(s); }
Sink currentSink() { return sink(); }

} // namespace msg
