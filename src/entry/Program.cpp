#include "entry/Program.h"

#include "entry/EntryForm.h"
#include "platform/SingleInstance.h"
#include "print/PrintForm.h"

#include <QApplication>

ProgramForms::~ProgramForms()
{
    PrintForm::freeAll();
    for (LookupDialog* d : dialogs.form)
        delete d;
    delete entry;
}

std::unique_ptr<ProgramForms> createProgramForms(const Profile& profile)
{
    auto forms = std::make_unique<ProgramForms>();
    forms->entry = new EntryForm(profile);
    forms->entry->FormCreate();
    forms->dialogs = createLookupDialogs(forms->entry, profile);
    forms->entry->setDialogs(forms->dialogs);
    forms->print = new PrintForm(forms->entry);
    return forms;
}

int runProgram(const Profile& profile, int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::instanceName(QCoreApplication::applicationFilePath()));
    if (instance.raiseRunningInstance())
        return 0;

    std::unique_ptr<ProgramForms> forms = createProgramForms(profile);
    EntryForm* entry = forms->entry;
    QObject::connect(&instance, &SingleInstance::raiseRequested, entry, [entry] {
        qInfo("%s: brought to the front by a later start", qPrintable(entry->profile().programName));
        bringToFront(entry);
    });
    // The entry form is the main form: closing it ends the program, also
    // while dialogs are on screen.
    class CloseWatcher : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
            return false;
        }
    } watcher;
    entry->installEventFilter(&watcher);
    entry->show();
    entry->activateWindow();
    // Only now is there a window to bring to the front.
    instance.answerRaiseRequests();
    return app.exec();
}
