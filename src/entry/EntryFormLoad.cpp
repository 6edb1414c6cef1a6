// Loading a chosen line: a click or a key in the voucher list loads the
// voucher of the current row into the line panels and highlights its line.

#include "entry/EntryForm.h"

#include "db/Query.h"
#include "entry/FieldColumns.h"
#include "entry/VoucherStatements.h"
#include "text/sh_unit.h"
#include "platform/Conv.h"
#include "platform/Hint.h"
#include "platform/HourGlass.h"
#include "platform/MessageBox.h"

bool EntryForm::warnIfListEmpty()
{
    if (!Query1->isEmpty())
        return false;
    msg::warning(this, QStringLiteral("현재 데이타가 없읍니다...."));
    Panel7->setFocus(Qt::OtherFocusReason);
    return true;
}

// A cell click and every key going down or up in the list load alike.
void EntryForm::DBGrid1CellClick() { chooseListRow(); }
void EntryForm::DBGrid1KeyDown() { chooseListRow(); }
void EntryForm::DBGrid1KeyUp() { chooseListRow(); }

void EntryForm::chooseListRow()
{
    for (LinePanel* p : panels)
        p->setVisible(false);
    setMode(QStringLiteral("2"));
    pEnabledBtn();
    pDBGridDisplay();
}

void EntryForm::pDBGridDisplay()
{
    if (warnIfListEmpty())
        return;
    const QString number = Query1->fieldAsString(QStringLiteral("serial_zov"));
    const QString chosenLine = Query1->fieldAsString(QStringLiteral("serial_bun"));
    edSerial->setText(number);
    HourGlass hourGlass;
    pPanel_DisplayQuery();

    Query2->close();
    Query2->setSql(vouchersql::lineNumbersSql(m_profile.formKind));
    Query2->setText(QStringLiteral("tbSerial_zov"), Str_TrimRight(number));
    Query2->setText(QStringLiteral("tbSerial_day"), Str_TrimRight(Query1->fieldAsString(QStringLiteral("Date_day"))));
    Query2->prepare();
    Query2->open();
    for (Query2->first(); !Query2->eof(); Query2->next()) {
        const int line = conv::strToInt(Query2->fieldAsString(QStringLiteral("serial_bun")));
        if (line < 1 || line > 4)
            continue;
        panel(line)->setVisible(true);
        if (chosenLine != QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0')))
            continue;
        for (LinePanel* p : panels)
            p->setColor(p->line() == line ? aquaColor() : btnFaceColor());
        for (LinePanel* p : panels)
            p->setEnabled(p->line() == line);
    }
}

void EntryForm::pPanel_DisplayQuery()
{
    if (warnIfListEmpty())
        return;
    db::Query* q = Panel_DisplayQuery;
    q->close();
    q->setSql(vouchersql::panelLoadSql(m_profile.formKind));
    q->setText(QStringLiteral("tbDayBon"), Str_TrimRight(edDate->text()) + branchCode());
    q->setText(QStringLiteral("tbSerial_zov"), Str_TrimRight(edSerial->text()));
    q->prepare();
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const int line = conv::strToInt(q->fieldAsString(QStringLiteral("Serial_Bun")));
        if (line < 1 || line > 4)
            continue;
        // Rows pair by position: a line's first row is its debit row, the
        // next its credit row. A lone last row fills both.
        const int debitRow = q->recNo();
        fillRowFromQuery(line, Row::Debit);
        q->next();
        if (q->eof())
            q->setRecNo(debitRow);
        fillRowFromQuery(line, Row::Credit);
    }
}

void EntryForm::fillRowFromQuery(int line, Row row)
{
    const db::Query* q = Panel_DisplayQuery;
    LinePanel* p = panel(line);
    auto text = [q](const char* column) { return q->fieldAsString(QString::fromLatin1(column)); };
    p->serialBun()->setText(text("Serial_Bun"));
    (row == Row::Debit ? p->crSerialCrDr() : p->drSerialCrDr())->setText(text("Serial_CrDr"));
    for (const FieldColumns& c : kFieldColumns) {
        p->edit(row, c.field)->setText(text(c.textColumn));
        if (c.codeColumn)
            setHint(p->edit(row, c.field), text(c.codeColumn));
    }
    for (Field f : {Field::Cr_Amt, Field::Dr_Amt}) {
        QLineEdit* amount = p->edit(row, f);
        // The plain whole amount into the Hint, the shown amount from it.
        setHint(amount, conv::formatFloat(QStringLiteral("0"), q->fieldAsFloat(fieldName(f))));
        amount->setText(Str_AmountText(Str_ToFloat(Str_TrimLeft(hintOf(amount)))));
    }
}
