// Starts a program's forms on the display it is given, shows the entry form and
// one lookup dialog as an operator would meet them, and prints where the
// window system put them once their frames are known:
//   screen W H / entry X Y W H T / dialog X Y W H T
// (outer geometry, T the height of the frame's top: its title bar)

#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "lookup/LookupDialog.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <cstdio>

namespace {

void waitForFrame(QWidget* w)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && (!w->windowHandle() || w->windowHandle()->frameMargins().isNull()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The window manager's answers to the last move settle.
    t.restart();
    while (t.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void print(const char* what, const QWidget* w)
{
    const QRect r = w->frameGeometry();
    std::printf("%s %d %d %d %d %d\n", what, r.x(), r.y(), r.width(), r.height(), w->geometry().y() - r.y());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<ProgramForms> forms = createProgramForms(profileZov_Project8());
    forms->entry->show();
    waitForFrame(forms->entry);
    LookupDialog* dialog = forms->dialogs.form[3];
    dialog->showModeless();
    waitForFrame(dialog);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    std::printf("screen %d %d\n", screen.width(), screen.height());
    print("entry", forms->entry);
    print("dialog", dialog);
    return 0;
}
