/*
 * Builds one voucher line's panel: a fixed-size frame holding a debit row and a credit row of line
 * edits at fixed pixel columns, with headings and a red separator. Edits are stored by row and
 * field, so edit(), cr() and dr() reach them. Each edit is named from a row prefix, fieldName()
 * and the line suffix. Labels of a panel given a first panel copy that panel's label sizes by
 * creation order, so every panel must create its labels in the same sequence.
 */
#include "entry/LinePanel.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace {

// Columns of the name line and of the detail line (x, width).
constexpr int kNameX[] = {90, 272, 474, 606, 778};
constexpr int kNameW[] = {180, 200, 130, 170, 209};
// Indexed in step with the details array: description, item, debit amount, credit amount.
constexpr int kDetailX[] = {90, 472, 664, 826};
constexpr int kDetailW[] = {380, 190, 160, 161};
constexpr int kEditH = 19;

// Vertical positions inside the 117-pixel panel.
constexpr int kHeading1Y = 1;
constexpr int kDebitNamesY = 14;
constexpr int kHeading2Y = 34;
constexpr int kDebitDetailY = 47;
constexpr int kSeparatorY = 66;
constexpr int kCreditNamesY = 76;
constexpr int kCreditDetailY = 96;

// Background of the two amount fields the program fills rather than the operator.
const QColor kLime(0, 255, 0);

} // namespace

bool isLookupField(Field f)
{
    for (Field l : kLookupFields)
        if (l == f)
            return true;
    return false;
}

// The names also serve as voucher column names and as part of each edit's object name; the load
// reads amounts through fieldAsFloat(fieldName(f)). A value outside the switch yields an empty
// string.
QString fieldName(Field f)
{
    switch (f) {
    case Field::Ac_ZovName: return QStringLiteral("Ac_ZovName");
    case Field::Kubun_Name: return QStringLiteral("Kubun_Name");
    case Field::Sawon_Name: return QStringLiteral("Sawon_Name");
    case Field::Buser_Name: return QStringLiteral("Buser_Name");
    case Field::Project_Name: return QStringLiteral("Project_Name");
    case Field::Ac_Text: return QStringLiteral("Ac_Text");
    case Field::Item_Name: return QStringLiteral("Item_Name");
    case Field::Cr_Amt: return QStringLiteral("Cr_Amt");
    case Field::Dr_Amt: return QStringLiteral("Dr_Amt");
    }
    return QString();
}

// Taken from the application palette, so an idle panel matches the platform's button colour.
QColor btnFaceColor() { return QApplication::palette().color(QPalette::Button); }
QColor aquaColor() { return QColor(0, 255, 255); }

LinePanel::LinePanel(int line, QWidget* parent, const LinePanel* first) : QFrame(parent), m_line(line), m_first(first)
{
    setObjectName(QStringLiteral("Panel%1").arg(line));
    // Without background fill, the Window colour set by setColor would not be painted.
    setAutoFillBackground(true);
    setColor(btnFaceColor());
    resize(991, 117);

    makeLabel(QStringLiteral("순서"), 2, kHeading1Y);
    m_serialBun = makeEdit(QStringLiteral("edSerial_Bun") + suffix(), QRect(2, kDebitNamesY, 26, kEditH));
    m_serialBun->setText(QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0')));
    m_serialBun->setEnabled(false);

    makeLabel(QStringLiteral("차변"), 32, kDebitNamesY + 2);
    m_crSerialCrDr = makeEdit(QStringLiteral("edCR_Serial_CrDr") + suffix(), QRect(60, kDebitNamesY, 26, kEditH));
    // "01" marks the debit row; the credit row below gets "02".
    m_crSerialCrDr->setText(QStringLiteral("01"));
    m_crSerialCrDr->setEnabled(false);

    const QString nameHeadings[] = {
        QStringLiteral("계   정   과   목     이   름"), QStringLiteral("거   래   처   및  은   행    명"),
        QStringLiteral("사 원 이 름"), QStringLiteral("부    서     이    름"),
        QStringLiteral("프        로        젝        트        명")};
    for (int i = 0; i < 5; ++i)
        makeLabel(nameHeadings[i], kNameX[i] + 2, kHeading1Y);
    const QString detailHeadings[] = {
        QStringLiteral("적         요           기              재         사           항"),
        QStringLiteral("관        리         항       목"), QStringLiteral("차   변     금   액"),
        QStringLiteral("대   변     금   액")};
    for (int i = 0; i < 4; ++i)
        makeLabel(detailHeadings[i], kDetailX[i] + 2, kHeading2Y);

    auto separator = makeLabel(QString(151, QLatin1Char('=')), 2, kSeparatorY, Qt::red);
    separator->setFixedHeight(10);

    makeLabel(QStringLiteral("대변"), 32, kCreditNamesY + 2);
    m_drSerialCrDr = makeEdit(QStringLiteral("edDR_Serial_CrDr") + suffix(), QRect(60, kCreditNamesY, 26, kEditH));
    m_drSerialCrDr->setText(QStringLiteral("02"));
    m_drSerialCrDr->setEnabled(false);

    const Field names[] = {Field::Ac_ZovName, Field::Kubun_Name, Field::Sawon_Name, Field::Buser_Name, Field::Project_Name};
    const Field details[] = {Field::Ac_Text, Field::Item_Name, Field::Cr_Amt, Field::Dr_Amt};
    for (Row row : {Row::Debit, Row::Credit}) {
        const QString prefix = row == Row::Debit ? QStringLiteral("edCR_") : QStringLiteral("edDR_");
        const int namesY = row == Row::Debit ? kDebitNamesY : kCreditNamesY;
        const int detailY = row == Row::Debit ? kDebitDetailY : kCreditDetailY;
        for (int i = 0; i < 5; ++i)
            m_edits[int(row)][int(names[i])] =
                makeEdit(prefix + fieldName(names[i]) + suffix(), QRect(kNameX[i], namesY, kNameW[i], kEditH));
        for (int i = 0; i < 4; ++i)
            m_edits[int(row)][int(details[i])] =
                makeEdit(prefix + fieldName(details[i]) + suffix(), QRect(kDetailX[i], detailY, kDetailW[i], kEditH));
    }

    // The edit accepts 400 characters, but refuseTooLongTexts still rejects more than the column's
    // 200 at save time.
    cr(Field::Ac_Text)->setMaxLength(400);
    dr(Field::Ac_Text)->setMaxLength(400);
    cr(Field::Item_Name)->setMaxLength(400);
    dr(Field::Item_Name)->setMaxLength(400);

    // The credit row's attribute fields are filled by the dialogs with the
    // debit row's; they stay tab stops but cannot be typed into.
    for (Field f : {Field::Kubun_Name, Field::Sawon_Name, Field::Buser_Name, Field::Project_Name, Field::Item_Name})
        dr(f)->setReadOnly(true);

    // Only the debit row's debit amount is typed; the other three are written by the program.
    for (QLineEdit* e : {cr(Field::Dr_Amt), dr(Field::Cr_Amt), dr(Field::Dr_Amt)}) {
        // Disabled as well as read-only, so these fields are also skipped by focus and clicks.
        e->setEnabled(false);
        e->setReadOnly(true);
    }
    for (QLineEdit* e : {cr(Field::Dr_Amt), dr(Field::Cr_Amt)}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, kLime);
        // The Disabled colour group is set too: these fields are disabled, so a normal-group Base
        // colour alone would not show.
        p.setColor(QPalette::Disabled, QPalette::Base, kLime);
        e->setPalette(p);
    }
}

QString LinePanel::suffix() const { return QStringLiteral("_%1").arg(m_line, 2, 10, QLatin1Char('0')); }

QLineEdit* LinePanel::makeEdit(const QString& name, const QRect& geometry)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(geometry);
    // Lets input-method composition reach the field, as needed for typing Hangul.
    e->setAttribute(Qt::WA_InputMethodEnabled, true);
    return e;
}

QLabel* LinePanel::makeLabel(const QString& text, int x, int y, const QColor& color)
{
    auto* l = new QLabel(text, this);
    l->move(x, y);
    // Instead of measuring, take the size of the first panel's label at the same creation index;
    // at() throws if this panel creates more labels than the first one did.
    if (m_first)
        l->resize(m_first->m_labelSizes.at(m_labelSizes.size()));
    else
        l->adjustSize();
    m_labelSizes.push_back(l->size());
    // An invalid colour leaves the label's text colour unchanged.
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    return l;
}

QLineEdit* LinePanel::edit(Row row, Field f) const { return m_edits[int(row)][int(f)]; }

QList<QWidget*> LinePanel::tabOrder() const
{
    // Order: line number, debit marker, the debit fields in kRowFields order, then the credit
    // marker and the credit fields.
    QList<QWidget*> order{m_serialBun, m_crSerialCrDr};
    for (Field f : kRowFields)
        order << cr(f);
    order << m_drSerialCrDr;
    for (Field f : kRowFields)
        order << dr(f);
    return order;
}

void LinePanel::setColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

QColor LinePanel::color() const { return palette().color(QPalette::Window); }
