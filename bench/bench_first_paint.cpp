// Start-up to the first paint, for bench_ratios: shows the entry form as the
// program does (argument "program", the alias from ZOV_ACCOUNT_CONFIG) or a
// window with one Korean label ("label"), and ends at its first paint. Links
// what the programs link, nothing more, so both pay the same loading.

#include "entry/EntryForm.h"
#include "entry/Program.h"
#include "platform/MessageBox.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString what = app.arguments().value(1);
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                std::fflush(stdout);
                _exit(0);
            }
            return false;
        }
    } firstPaint;
    std::unique_ptr<ProgramForms> forms;
    std::unique_ptr<QLabel> label;
    QWidget* window;
    if (what == QLatin1String("program")) {
        msg::setSink([](msg::Kind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
        forms = showProgramForms(profileZov_Project8());
        window = forms->entry;
    } else {
        label = std::make_unique<QLabel>(QStringLiteral("대체전표"));
        window = label.get();
    }
    window->installEventFilter(&firstPaint);
    window->show();  // the entry form is shown already, as the program shows it
    return app.exec();
}

