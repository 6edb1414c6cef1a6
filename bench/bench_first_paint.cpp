// Start-up to the first paint, for bench_ratios: ends the process at the first
// paint of a window. "program" starts as the programs start (runProgram: the
// single-instance step, then the entry form shown), on the alias from
// ZOV_ACCOUNT_CONFIG; "forms" shows the same forms without the single-instance
// step; "label" shows a window with one Korean label. Links what the programs
// link, nothing more, so all pay the same loading.

#include "entry/Program.h"
#include "platform/MessageBox.h"
#include "profiles/Profile.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

// Watches every application object as it is made, also the one runProgram makes.
void watchFirstPaint() { qApp->installEventFilter(new FirstPaint(qApp)); }
Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray what = argc > 1 ? argv[1] : "";
    msg::setSink([](msg::Kind, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    if (what == "program")
        return runProgram(profileZov_Project8(), argc, argv);

    QApplication app(argc, argv);
    std::unique_ptr<ProgramForms> forms;
    std::unique_ptr<QLabel> label;
    if (what == "forms") {
        forms = showProgramForms(profileZov_Project8());
    } else {
        label = std::make_unique<QLabel>(QStringLiteral("대체전표"));
        label->show();
    }
    return app.exec();
}
