/*
 * A modeless lookup window with a panel across the top and a grid below it that shows Query1. The
 * panel holds a search box, an optional kind combo, two read-only displays and a button bar of
 * which only closing works. A search closes Query1, binds the search text wrapped in % to the
 * parameter that searchParameter() names, and reopens the query. Clicks and keys in the grid hand
 * the current row's code and name to the target, for the line held in edSearch's hint. An
 * application-wide event filter and closeEvent refuse Alt+F4 and outside close requests with a
 * notice.
 */
#include "lookup/LookupDialog.h"

#include "db/Query.h"
#include "text/sh_unit.h"
#include "platform/Centring.h"
#include "platform/Conv.h"
#include "platform/DbGrid.h"
#include "platform/ButtonBar.h"
#include "platform/Events.h"
#include "platform/Fonts.h"
#include "platform/Guard.h"
#include "platform/Hint.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Text colours: green for the panel and its labels, blue for Label3, teal for SearchBtn.
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);

const QString kAltF4Notice = QStringLiteral("현재 \"Alt+F4\"키는 종료를 못 시킵니다");

// Sets the Active and Inactive groups only and leaves the Disabled colours as they are. Children
// without their own palette take it on, which is how the panel's labels turn green.
void setTextColor(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, color);
        p.setColor(g, QPalette::Text, color);
        p.setColor(g, QPalette::ButtonText, color);
    }
    w->setPalette(p);
}

} // namespace

// The order matters. The panel comes first because the grid's geometry uses Panel1's height, and
// the grid comes before the tab order, which lists it. Handlers are bound before FormCreate runs.
LookupDialog::LookupDialog(int number, LookupTarget* target, const LookupLayout& layout, const LookupBinding& binding)
    : QWidget(nullptr), m_target(target), m_number(number), m_binding(binding)
{
    setObjectName(QStringLiteral("Form%1").arg(number));
    // Single fixed border, no system menu and no minimise, maximise or close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(layout.caption);
    setFixedSize(layout.clientSize);
    setFont(formsFont(13));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(p);

    Query1 = new db::Query(QStringLiteral("Query1"), this);

    buildPanel(layout);

    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The panel is 105 high, so with a client height of 400 the grid is 295 high and spans the
    // full width under the panel.
    DBGrid1->setGeometry(0, Panel1->height(), width(), height() - Panel1->height());
    DBGrid1->setFont(formsFont(13));
    DBGrid1->horizontalHeader()->setFont(formsFont(13));
    DBGrid1->setQuery(Query1);

    applyTabOrder();
    bindEvents();
    FormCreate();
}

// Ends the wrapped handlers, so none of them runs while the widgets are torn down.
LookupDialog::~LookupDialog() { guard::endHandlers(this); }

void LookupDialog::buildPanel(const LookupLayout& layout)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFocusPolicy(Qt::NoFocus);
    Panel1->setGeometry(0, 0, layout.clientSize.width(), 105);
    Panel1->setFont(formsFont(12, true));
    setTextColor(Panel1, kGreen);

    // The first tab stops first: the window offers the first one when it shows.
    if (layout.kindFilter) {
        // Made only with kindFilter; applyTabOrder tests it before putting it in the chain.
        cbCheck = new QComboBox(Panel1);
        cbCheck->setObjectName(QStringLiteral("cbCheck"));
        cbCheck->setEditable(true);
        // It sits under Label3; edSearch follows it.
        cbCheck->setGeometry(layout.label3Left, 72, 68, 21);
    }
    edSearch = new QLineEdit(Panel1);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setGeometry(layout.searchLeft, 72, 218, 21);
    edSearch->setFont(formsFont(13, true));

    // The "&R" in the text makes Alt+R press the button.
    SearchBtn = new QPushButton(QStringLiteral("&R 검색"), Panel1);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setGeometry(layout.searchBtnLeft, 70, 80, 25);
    SearchBtn->setFont(formsFont(13, true));
    setTextColor(SearchBtn, kTeal);

    auto makeLabel = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    Label1 = makeLabel("Label1", QStringLiteral("선택한 코드"), 8, 7);
    Label2 = makeLabel("Label2", layout.label2, 8, 58);
    // Label3 has its own bold font and blue colour, so it is built outside the makeLabel lambda.
    Label3 = new QLabel(layout.label3, Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(formsFont(13, true));
    setTextColor(Label3, kBlue);
    Label3->move(layout.label3Left, 58);
    Label3->adjustSize();

    // Displays of the last hand-back: the operator cannot reach them.
    auto makeDisplay = [this](const char* name, int y, int w) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(8, y, w, 20);
        e->setReadOnly(true);
        // Disabled as well as read-only, so they cannot take focus and Tab passes over them even
        // though applyTabOrder lists them.
        e->setEnabled(false);
        return e;
    };
    edAc_code2 = makeDisplay("edAc_code2", 21, layout.codeWidth);
    edAc_Name2 = makeDisplay("edAc_Name2", 72, layout.nameWidth);

    const ButtonBar bar = buildButtonBar(Panel1, QRect(layout.panel7Left, 10, 497, 39), 7);
    Panel7 = bar.Panel7;
    InsertBtn = bar.InsertBtn;
    CancelBtn = bar.CancelBtn;
    SaveBtn = bar.SaveBtn;
    DeleteBtn = bar.DeleteBtn;
    PrintBtn = bar.PrintBtn;
    CloseBtn = bar.CloseBtn;
    // The bar repeats the entry form's; only closing means anything here.
    for (QPushButton* b : {InsertBtn, CancelBtn, SaveBtn, DeleteBtn, PrintBtn})
        b->setEnabled(false);
    // Enter on a focused button presses it, as Space does.
    for (QPushButton* b : {SearchBtn, CloseBtn})
        b->setAutoDefault(true);
}

// Chains each widget to the next one: the 12 widgets with cbCheck need 11 setTabOrder calls, and
// the 11 without it need 10.
void LookupDialog::applyTabOrder()
{
    QList<QWidget*> order;
    if (cbCheck)
        order << cbCheck;
    order << edSearch << SearchBtn << edAc_code2 << edAc_Name2 << InsertBtn << CancelBtn << SaveBtn << DeleteBtn
          << PrintBtn << CloseBtn << DBGrid1;
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Button and grid handlers go through guard::wrap with this dialog. edSearch's key handler gets
// the key by reference, so it can swallow the key.
void LookupDialog::bindEvents()
{
    connect(CloseBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { CloseBtnClick(); }));
    connect(SearchBtn, &QPushButton::clicked, this, guard::wrap(this, [this] { SearchBtnClick(); }));
    events::onKeyPress(edSearch, [this](QWidget* s, int& k) { edSearchKeyPress(s, k); });
    events::onExit(edSearch, [this] { edSearchExit(); });
    connect(DBGrid1, &DbGrid::cellClick, this, guard::wrap(this, [this] { DBGrid1CellClick(); }));
    connect(DBGrid1, &DbGrid::keyDown, this, guard::wrap(this, [this] { DBGrid1KeyDown(); }));
    connect(DBGrid1, &DbGrid::keyUp, this, guard::wrap(this, [this] { DBGrid1KeyUp(); }));
    connect(DBGrid1, &DbGrid::dblClick, this, guard::wrap(this, [this] { DBGrid1DblClick(); }));
}

// ---- creation, keys, closing --------------------------------------------------

void LookupDialog::FormCreate()
{
    // The application-wide filter sees events for every object in the program, and eventFilter
    // keeps only those of this window.
    guard::run(this, [this] {
        centreForm(this);
        // Every key of the window passes FormKeyDown before the control that has the focus.
        qApp->installEventFilter(this);
    });
}

bool LookupDialog::belongsHere(QObject* o) const
{
    // Objects that are not widgets, such as the QWindow that a key event also passes through,
    // never count, so such a key is handled once.
    if (!o->isWidgetType())
        return false;
    // Walks through popups too: a combo's open list belongs to its combo.
    for (auto* w = static_cast<QWidget*>(o); w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

bool LookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && belongsHere(watched)) {
        auto* k = static_cast<QKeyEvent*>(event);
        int key = k->key();
        if (type == QEvent::KeyPress) {
            // FormKeyDown may zero the key. A zeroed press returns true, which stops the event
            // before the focused control sees it.
            guard::run(this, [&] { FormKeyDown(key, k->modifiers()); });
            return key == 0;
        }
        // The release of a refused Alt+F4 reaches no control either.
        return key == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier);
    }
    return QWidget::eventFilter(watched, event);
}

void LookupDialog::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Only the Alt bit is tested, so Alt+Shift+F4 is refused as well.
    if ((shift & Qt::AltModifier) && key == Qt::Key_F4) {
        key = 0;
        msg::plain(this, kAltF4Notice);
    }
}

void LookupDialog::closeEvent(QCloseEvent* event)
{
    // A close requested from outside the program (a window manager answers
    // Alt+F4 itself) is refused as the key is; CloseBtn closes from within.
    if (event->spontaneous()) {
        event->ignore();
        guard::run(this, [this] { msg::plain(this, kAltF4Notice); });
        return;
    }
    QWidget::closeEvent(event);
}

void LookupDialog::CloseBtnClick()
{
    // Not the main form: closing only hides it, with its texts and open result.
    close();
}

void LookupDialog::showModeless()
{
    // raise and activateWindow bring the window to the front with focus, whether it was behind
    // another window or hidden with its last texts.
    show();
    raise();
    activateWindow();
}

// ---- search -----------------------------------------------------------------------

void LookupDialog::edSearchKeyPress(QWidget* sender, int& key)
{
    // Enter moves on to the next tab stop and is then zeroed, so edSearch itself does not receive
    // it.
    if (key == events::KeyEnter) {
        events::focusNextTabStop(sender);
        key = 0;
    }
}

QString LookupDialog::searchPattern() const
{
    return QLatin1Char('%') + Str_RemoveSpaces(edSearch->text()) + QLatin1Char('%');
}

// Both leaving edSearch and pressing SearchBtn run this same search.
void LookupDialog::search()
{
    Query1->close();
    Query1->setText(searchParameter(), searchPattern());
    Query1->open();
}

void LookupDialog::edSearchExit() { search(); }

void LookupDialog::SearchBtnClick() { search(); }

// ---- hand-back --------------------------------------------------------------------

QString LookupDialog::currentText(const QString& field) const
{
    // Before any search Query1 is closed, so a hand-back at that point writes an empty code and
    // name.
    if (!Query1->isOpen())
        return QString();
    return Query1->fieldAsString(field);
}

void LookupDialog::handBack(bool hideAfter)
{
    edAc_code2->setText(currentText(m_binding.codeField));
    edAc_Name2->setText(currentText(m_binding.nameField));
    // edSearch's hint carries the target line. Outside 1 to 4 the displays are still filled, but
    // nothing reaches the target and even a double-click leaves the window open.
    const int line = conv::strToInt(hintOf(edSearch));
    if (line < 1 || line > 4)
        return;
    // Each binding target gets the same code and name, written to its own row and field of that
    // line.
    for (const HandBackTarget& t : m_binding.targets)
        m_target->setLookupField(line, t.row, t.field, currentText(m_binding.codeField), currentText(m_binding.nameField));
    if (hideAfter)
        close();
}

// A key that moves the grid's cursor hands back each row it reaches; only a double-click also
// hides the window.
void LookupDialog::DBGrid1CellClick() { handBack(false); }
void LookupDialog::DBGrid1KeyDown() { handBack(false); }
void LookupDialog::DBGrid1KeyUp() { handBack(false); }
void LookupDialog::DBGrid1DblClick() { handBack(true); }
