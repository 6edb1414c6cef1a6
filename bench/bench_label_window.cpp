// The smallest window for the start-up comparison of bench_ratios: one Korean
// label, Qt Widgets only, ending at its first paint.

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                _exit(0);
            return false;
        }
    } firstPaint;
    QLabel label(QStringLiteral("대체전표"));
    label.installEventFilter(&firstPaint);
    label.show();
    return app.exec();
}
