// The platform layer the handlers rely on: exit and enter events in the order
// the handlers need, typed characters, Enter as Tab, the error guard, the
// centring rule and the instance name.

#include "TestSupport.h"

#include "platform/Centring.h"
#include "platform/Errors.h"
#include "platform/Events.h"
#include "platform/Guard.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace testsupport;

namespace {

// A form holding four line edits, owned by the form through their parent, in the tab order a, b,
// disabled, c. The constructor shows the form and waits until it is the active window, because
// focus-in and focus-out events only reach widgets of the active window.
struct Window {
    QWidget form;
    QLineEdit* a = new QLineEdit(&form);
    QLineEdit* b = new QLineEdit(&form);
    QLineEdit* c = new QLineEdit(&form);
    QLineEdit* disabled = new QLineEdit(&form);
    Window()
    {
        a->setObjectName("a");
        b->setObjectName("b");
        c->setObjectName("c");
        disabled->setObjectName("disabled");
        // Disabled so that tab-order traversal has a stop to skip between b and c.
        disabled->setEnabled(false);
        QWidget::setTabOrder(a, b);
        QWidget::setTabOrder(b, disabled);
        QWidget::setTabOrder(disabled, c);
        form.show();
        QApplication::setActiveWindow(&form);
        QTest::qWaitForWindowActive(&form);
    }
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void exitSeesTheReceivingControl();
    void redirectInsideExitTakesEffectAtOnce();
    void focusToAnotherWindowIsNoExit();
    void enterAsTabSkipsDisabledAndWraps();
    void typedCharacters_data();
    void typedCharacters();
    void swallowedKeyNeverReachesTheControl();
    void guardShowsErrorsAndStopsTheHandler();
    void centring_data();
    void centring();
    void formIsCentredByItsOuterSize_data();
    void formIsCentredByItsOuterSize();
    void programFormsAreCentredUnderAWindowManager();
    void instanceName_data();
    void instanceName();
};

// The exit handler runs after the focus has already moved, so the name it reads is that of the
// receiving control, b, not a.
void TestPlatform::exitSeesTheReceivingControl()
{
    Window w;
    QStringList seen;
    events::onExit(w.a, [&] { seen << events::activeControlName(&w.form); });
    w.a->setFocus();
    QTest::keyClick(w.a, Qt::Key_Tab);
    QCOMPARE(seen, QStringList{"b"});
    // Leaving b fires no exit of a.
    w.c->setFocus();
    QCOMPARE(seen, QStringList{"b"});
}

void TestPlatform::redirectInsideExitTakesEffectAtOnce()
{
    Window w;
    QStringList seen;
    // Setting the focus inside the exit handler and reading the active name right after shows
    // whether the redirect has already taken effect ("c").
    events::onExit(w.a, [&] {
        w.c->setFocus();
        seen << events::activeControlName(&w.form);
    });
    // b was only about to get the focus: it must not run an exit of its own.
    events::onExit(w.b, [&] { seen << "b exit"; });
    w.a->setFocus();
    // Moving from a to b fires a's exit, which sends the focus on to c. b never keeps the focus,
    // so its own exit must not run and the list holds only "c".
    w.b->setFocus();
    QCOMPARE(seen, QStringList{"c"});
    QCOMPARE(QApplication::focusWidget(), w.c);
}

// Focus leaving for another window must not count as an exit. When the form is active again the
// focus is back on a, and only then does moving to b fire the exit, once.
void TestPlatform::focusToAnotherWindowIsNoExit()
{
    Window w;
    int exits = 0;
    events::onExit(w.a, [&] { ++exits; });
    w.a->setFocus();
    QWidget other;
    auto* e = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    e->setFocus();
    QCOMPARE(exits, 0);
    QApplication::setActiveWindow(&w.form);
    QTest::qWaitForWindowActive(&w.form);
    QCOMPARE(QApplication::focusWidget(), w.a);
    w.b->setFocus();
    QCOMPARE(exits, 1);
}

// From b the next stop skips the disabled edit and lands on c. From c it wraps round to the first
// stop, a.
void TestPlatform::enterAsTabSkipsDisabledAndWraps()
{
    Window w;
    events::focusNextTabStop(w.b);
    QCOMPARE(QApplication::focusWidget(), w.c);
    events::focusNextTabStop(w.c);
    QCOMPARE(QApplication::focusWidget(), w.a);
}

// Each row gives a key, its modifiers and its text, and the character the handler must receive.
// Ctrl gives control codes: Ctrl+Y is 'Y' (89) minus 64 = 25, and Ctrl+V is 86 - 64 = 22. Both
// Enter keys give 13. A row with key 0 takes its code from the text, so "가" gives 0xAC00. Tab,
// Delete and the arrows give 0.
void TestPlatform::typedCharacters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("character");
    QTest::newRow("digit") << int(Qt::Key_5) << 0 << "5" << int('5');
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << "\r" << 13;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << 8;
    QTest::newRow("ctrl+y") << int(Qt::Key_Y) << int(Qt::ControlModifier) << "y" << 25;
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "v" << 22;
    QTest::newRow("hangul") << 0 << 0 << "가" << 0xAC00;
    QTest::newRow("tab types nothing") << int(Qt::Key_Tab) << 0 << "\t" << 0;
    QTest::newRow("delete types nothing") << int(Qt::Key_Delete) << 0 << "" << 0;
    QTest::newRow("arrow types nothing") << int(Qt::Key_Left) << 0 << "" << 0;
}

void TestPlatform::typedCharacters()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, character);
    Window w;
    int seen = 0;
    events::onKeyPress(w.a, [&](QWidget*, int& k) { seen = k; });
    w.a->setFocus();
    // The event is built by hand so that the key, modifiers and text are exactly those of the row.
    QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(w.a, &e);
    QCOMPARE(seen, character);
}

void TestPlatform::swallowedKeyNeverReachesTheControl()
{
    Window w;
    // Setting the character to 0 swallows the key, so of "axb" only "ab" reaches the edit.
    events::onKeyPress(w.a, [](QWidget*, int& k) {
        if (k == 'x')
            k = 0;
    });
    w.a->setFocus();
    QTest::keyClicks(w.a, "axb");
    QCOMPARE(w.a->text(), QString("ab"));
}

// A throw inside guard::run ends the handler at once. run returns false, and exactly one Error
// message is logged, carrying the exception's text.
void TestPlatform::guardShowsErrorsAndStopsTheHandler()
{
    MessageLog log;
    QStringList steps;
    const bool ok = guard::run(nullptr, [&] {
        steps << "before";
        throw ConvertError("'x' is not a valid integer value");
        steps << "after";
    });
    QVERIFY(!ok);
    QCOMPARE(steps, QStringList{"before"});
    QCOMPARE(log.messages.size(), 1);
    QCOMPARE(log.messages.first().first, msg::Kind::Error);
    QCOMPARE(log.messages.first().second, QString("'x' is not a valid integer value"));
}

// The expected positions are half the size difference, truncated toward zero. For example, (1280 -
// 1001) / 2 = 139, and (800 - 805) / 2 = -2 rather than -3.
void TestPlatform::centring_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("form");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("fits") << QSize(1280, 1024) << QSize(1001, 747) << QPoint(139, 138);
    QTest::newRow("odd difference truncates") << QSize(1024, 768) << QSize(1001, 747) << QPoint(11, 10);
    QTest::newRow("wider than the screen") << QSize(800, 600) << QSize(805, 607) << QPoint(-2, -3);
}

void TestPlatform::centring()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, form);
    QFETCH(QPoint, position);
    QCOMPARE(centredPosition(screen, form), position);
}

void TestPlatform::formIsCentredByItsOuterSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("fits") << QSize(401, 301);
    // The second row is 11 pixels larger than the primary screen each way, so the expected
    // position is negative.
    QTest::newRow("larger than the screen") << QGuiApplication::primaryScreen()->geometry().size() + QSize(11, 11);
}

void TestPlatform::formIsCentredByItsOuterSize()
{
    QFETCH(QSize, size);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QWidget form;
    form.resize(size);
    centreForm(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The frame is known once the window is shown: the outer rectangle is centred.
    QVERIFY(form.frameGeometry().size() != form.size());
    // Placement by the window system may arrive late, so the check retries until the outer frame's
    // top left matches.
    QTRY_COMPARE(form.frameGeometry().topLeft(), centredPosition(screen, form.frameGeometry().size()));
    // Placed once: showing again keeps where the operator put it, once the
    // window has settled.
    QTest::qWait(700);
    form.move(5, 7);
    form.hide();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Hiding and showing again must keep the moved position: a form is centred only the first time
    // it is shown.
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(5, 7));
}

void TestPlatform::programFormsAreCentredUnderAWindowManager()
{
    // A real X server with a real window manager, which frames windows only when they are shown.
    REQUIRE_X_TOOLS();
    TestDatabase database("QSQLITE", true);
    XSession x(QSize(1280, 1024));
    QVERIFY2(!x.display().isEmpty(), "the X server did not start");
    QProcessEnvironment env = x.environment();
    // Points the probe program at this test's database configuration.
    env.insert("ZOV_ACCOUNT_CONFIG", database.configPath());
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(ZOV_WINDOW_PROBE), {});
    const bool finished = probe.waitForFinished(30000);
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    // Stdout is read before the check, so a failure message shows both output streams.
    QVERIFY2(finished && probe.exitCode() == 0, qPrintable(output + probe.readAllStandardError()));

    QMap<QString, QList<int>> shown;
    // Each output line is a name followed by numbers. The numbers are appended under that name, so
    // "screen" holds width and height, and each form holds x, y, width, height and a fifth value.
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        for (const QString& n : parts.mid(1))
            shown[parts.first()] << n.toInt();
    }
    // A missing line leaves the list empty, and value() then gives 0, so the compare fails instead
    // of indexing out of range.
    const QSize screen(shown["screen"].value(0), shown["screen"].value(1));
    QCOMPARE(screen, QSize(1280, 1024));
    for (const QString form : {"entry", "dialog"}) {
        const QList<int> g = shown[form];
        QCOMPARE(g.size(), 5);
        // The window manager drew a title bar, and the whole window is centred.
        QVERIFY2(g[4] > 10, qPrintable(form));
        QCOMPARE(QPoint(g[0], g[1]), centredPosition(screen, QSize(g[2], g[3])));
    }
}

void TestPlatform::instanceName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // The folder is dropped and ".exe" is stripped, while any other dotted part of the name stays.
    QTest::newRow("plain program file") << "/opt/zov/Zov_Project8" << "Zov_Project8";
    QTest::newRow("windows file name") << "C:/zov/Zov_Project7.exe" << "Zov_Project7";
    QTest::newRow("copy under another name") << "/home/a/bin/Zov_Project8b" << "Zov_Project8b";
    QTest::newRow("dotted name keeps more than an extension") << "/x/Zov.Project9" << "Zov.Project9";
}

void TestPlatform::instanceName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(SingleInstance::instanceName(path), name);
}

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
