#pragma once
// One of the four line panels Panel1 .. Panel4: a debit row and a credit row of
// one voucher line. Every control is named with the line's suffix (_01 .. _04).

#include "lookup/LookupTarget.h"

#include <QFrame>
#include <QLineEdit>

class QLabel;

// The fields of one row, in the order pClear and the loads walk them.
enum class Field { Ac_ZovName, Kubun_Name, Sawon_Name, Buser_Name, Project_Name, Ac_Text, Item_Name, Cr_Amt, Dr_Amt };
constexpr Field kRowFields[] = {Field::Ac_ZovName, Field::Kubun_Name, Field::Sawon_Name, Field::Buser_Name,
                                Field::Project_Name, Field::Ac_Text, Field::Item_Name, Field::Cr_Amt, Field::Dr_Amt};
// The six lookup fields of a row: Text is the name, Hint the code. In the
// order of LookupField, which the dialogs name them by.
constexpr Field kLookupFields[] = {Field::Ac_ZovName, Field::Kubun_Name, Field::Sawon_Name,
                                   Field::Buser_Name, Field::Project_Name, Field::Item_Name};
constexpr Field fieldOf(LookupField f) { return kLookupFields[int(f)]; }

bool isLookupField(Field f);
QString fieldName(Field f); // "Ac_ZovName", "Cr_Amt", ...

class LinePanel : public QFrame {
    Q_OBJECT
public:
    // Panels after the first take its headings' sizes rather than measure
    // the same texts in the same font again.
    LinePanel(int line, QWidget* parent, const LinePanel* first = nullptr);

    int line() const { return m_line; }
    QString suffix() const; // "_01" .. "_04"

    QLineEdit* edit(Row row, Field f) const;
    QLineEdit* cr(Field f) const { return edit(Row::Debit, f); }
    QLineEdit* dr(Field f) const { return edit(Row::Credit, f); }
    QLineEdit* serialBun() const { return m_serialBun; }
    QLineEdit* crSerialCrDr() const { return m_crSerialCrDr; }
    QLineEdit* drSerialCrDr() const { return m_drSerialCrDr; }

    // Tab order inside the panel: line number, debit side, the debit row, credit side, the credit row.
    QList<QWidget*> tabOrder() const;

    void setColor(const QColor& color);
    QColor color() const;

private:
    QLineEdit* makeEdit(const QString& name, const QRect& geometry);
    QLabel* makeLabel(const QString& text, int x, int y, const QColor& color = QColor());

    int m_line;
    const LinePanel* m_first;
    QList<QSize> m_labelSizes;
    QLineEdit* m_serialBun;
    QLineEdit* m_crSerialCrDr;
    QLineEdit* m_drSerialCrDr;
    QLineEdit* m_edits[2][9] = {};
};

// The panels' normal colour (the button face) and the highlight of a chosen line.
QColor btnFaceColor();
QColor aquaColor();
