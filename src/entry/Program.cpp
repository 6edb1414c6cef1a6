#include "entry/Program.h"

#include "db/Database.h"
#include "entry/EntryForm.h"
#include "platform/Guard.h"
#include "platform/SingleInstance.h"
#include "print/PrintForm.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

ProgramForms::~ProgramForms()
{
    // Every form first, then the freeing: what one form's going sets off in
    // another (focus, activation) runs no handler either.
    guard::endHandlers(entry);
    for (LookupDialog* d : dialogs.form)
        guard::endHandlers(d);
    for (PrintForm* p : PrintForm::all())
        guard::endHandlers(p);
    PrintForm::freeAll();
    for (LookupDialog* d : dialogs.form)
        delete d;
    delete entry;
}

namespace {

std::unique_ptr<ProgramForms> createEntryForm(const Profile& profile)
{
    auto forms = std::make_unique<ProgramForms>();
    forms->entry = new EntryForm(profile);
    forms->entry->FormCreate();
    return forms;
}

// Every form after the entry form, in the program's order.
void createOtherForms(ProgramForms& forms, const Profile& profile)
{
    forms.dialogs = createLookupDialogs(forms.entry, profile);
    forms.entry->setDialogs(forms.dialogs);
    forms.print = new PrintForm(forms.entry);
}

// Runs a creation once, right after the first paint of `window` (or a second
// later should it never be painted), or at once when input arrives before that.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> create) : m_window(window), m_create(std::move(create))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(1000, this, &AfterFirstPaint::run);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Paint:
            if (watched == m_window)  // once this paint is on screen
                QMetaObject::invokeMethod(this, &AfterFirstPaint::run, Qt::QueuedConnection);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            run();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void run()
    {
        if (!m_create)
            return;
        qApp->removeEventFilter(this);
        const auto create = std::move(m_create);
        m_create = nullptr;
        create();
        deleteLater();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_create;
};

} // namespace

std::unique_ptr<ProgramForms> createProgramForms(const Profile& profile)
{
    std::unique_ptr<ProgramForms> forms = createEntryForm(profile);
    createOtherForms(*forms, profile);
    return forms;
}

std::unique_ptr<ProgramForms> showProgramForms(const Profile& profile)
{
    std::unique_ptr<ProgramForms> forms = createEntryForm(profile);
    ProgramForms* created = forms.get();
    const QPointer<EntryForm> entry = forms->entry;
    new AfterFirstPaint(forms->entry, [created, entry, &profile] {
        if (entry)  // the forms were not freed in the meantime
            createOtherForms(*created, profile);
    });
    forms->entry->show();
    forms->entry->activateWindow();
    return forms;
}

int runProgram(const Profile& profile, int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::instanceName(QCoreApplication::applicationFilePath()));
    if (instance.raiseRunningInstance())
        return 0;
    // Later starts are answered from here on, also while a box or the login
    // dialog of the start-up below waits for the operator.
    QObject::connect(&instance, &SingleInstance::raiseRequested, [&profile] {
        qInfo("%s: brought to the front by a later start", qPrintable(profile.programName));
    });

    std::unique_ptr<ProgramForms> forms = showProgramForms(profile);
    EntryForm* entry = forms->entry;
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
    const int code = app.exec();
    // The forms go first, then the session ends in order while Qt's driver
    // is still there to close it.
    forms.reset();
    db::Database::reset();
    return code;
}
