// The entry form's writing handlers: saving a new voucher or the chosen line
// pair, changing a line pair and deleting one.

#include "entry/EntryForm.h"

#include "db/Query.h"
#include "entry/FieldColumns.h"
#include "entry/VoucherStatements.h"
#include "entry/VoucherStore.h"
#include "text/sh_unit.h"
#include "platform/Conv.h"
#include "platform/DbGrid.h"
#include "platform/Errors.h"
#include "platform/Events.h"
#include "platform/Hint.h"
#include "platform/HourGlass.h"
#include "platform/MessageBox.h"

namespace {

// The focus moves to a failing field only when the operator can reach it: a
// line of a loaded voucher may be hidden or disabled.
void focusIfReachable(QWidget* w)
{
    if (w->isVisible() && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

int characterCount(const QString& s)
{
    // The servers count characters, not UTF-16 units.
    return int(s.toUcs4().size());
}

} // namespace

VoucherRowValues EntryForm::readRow(int line, Row row) const
{
    const LinePanel* p = panel(line);
    VoucherRowValues v;
    for (const FieldColumns& c : kFieldColumns) {
        v.*c.text = p->edit(row, c.field)->text();
        if (c.code)
            v.*c.code = hintOf(p->edit(row, c.field));
    }
    // The amounts as shown: blanks and group separators drop out.
    v.Cr_Amt = Str_ToFloat(Str_TrimLeft(p->edit(row, Field::Cr_Amt)->text()));
    v.Dr_Amt = Str_ToFloat(Str_TrimLeft(p->edit(row, Field::Dr_Amt)->text()));
    return v;
}

QList<int> EntryForm::linesWithAmount() const
{
    QList<int> lines;
    for (int line = 1; line <= 4; ++line) {
        if (Str_ToFloat(Str_RemoveSpaces(panel(line)->cr(Field::Cr_Amt)->text())) != 0)
            lines << line;
    }
    return lines;
}

int EntryForm::listLine() const { return conv::strToInt(Query1->fieldAsString(QStringLiteral("Serial_Bun"))); }

bool EntryForm::checkLines()
{
    // Lines with amount "0" need no accounts.
    auto amountIsZero = [this](int line) { return Str_TrimLeft(panel(line)->cr(Field::Cr_Amt)->text()) == QLatin1String("0"); };
    auto chosen = [](QLineEdit* e) { return !e->text().isEmpty() && !hintOf(e).isEmpty(); };
    auto fail = [this](QLineEdit* e, int line, const char* text) {
        msg::warning(this, QString::number(line) + QString::fromUtf8(text));
        focusIfReachable(e);
        return false;
    };
    for (const Row row : {Row::Debit, Row::Credit}) {
        for (int line = 1; line <= 4; ++line) {
            QLineEdit* account = panel(line)->edit(row, Field::Ac_ZovName);
            if (!amountIsZero(line) && !chosen(account))
                return fail(account, line, "라인에 계정과목을 등록 하세요....");
        }
    }
    // A name typed but not chosen in its dialog has no code.
    static const struct {
        Field field;
        const char* text;
    } kAttributes[] = {
        {Field::Kubun_Name, "라인에 거래처및은행명의 코드를 등록 하세요...."},
        {Field::Sawon_Name, "라인에 사원이름의 코드를 등록 하세요...."},
        {Field::Buser_Name, "라인에 부서이름의 코드를 등록 하세요...."},
        {Field::Project_Name, "라인에 프로젝트이름의 코드를 등록 하세요...."},
        {Field::Item_Name, "라인에 아이템 명의 코드를 등록 하세요...."},
    };
    for (const auto& group : kAttributes) {
        for (int line = 1; line <= 4; ++line) {
            QLineEdit* e = panel(line)->cr(group.field);
            if (!e->text().isEmpty() && hintOf(e).isEmpty())
                return fail(e, line, group.text);
        }
    }
    return true;
}

bool EntryForm::refuseTooLongTexts(const QList<int>& lines)
{
    // A text longer than its column is neither cut nor left to the server.
    for (int line : lines) {
        for (const Row row : {Row::Debit, Row::Credit}) {
            for (const FieldColumns& c : kFieldColumns) {
                QLineEdit* e = panel(line)->edit(row, c.field);
                const bool codeTooLong = c.codeWidth > 0 && characterCount(hintOf(e)) > c.codeWidth;
                if (!codeTooLong && characterCount(e->text()) <= c.textWidth)
                    continue;
                const QString what = QString::fromUtf8(c.label) + (codeTooLong ? QStringLiteral(" 코드") : QString());
                msg::warning(this, QStringLiteral("%1라인 %2 %3이(가) 너무 깁니다. %4자까지 저장할 수 있습니다....")
                                       .arg(line)
                                       .arg(row == Row::Debit ? QStringLiteral("차변") : QStringLiteral("대변"), what)
                                       .arg(codeTooLong ? c.codeWidth : c.textWidth));
                focusIfReachable(e);
                return true;
            }
        }
    }
    return false;
}

void EntryForm::SaveBtnClick()
{
    HourGlass hourGlass;
    // A new voucher needs no list to save into.
    if (mode() != QLatin1String("3") && warnIfListEmpty())
        return;
    for (LinePanel* p : panels) {
        if (p->cr(Field::Cr_Amt)->text().isEmpty()) {
            for (Field f : {Field::Cr_Amt, Field::Dr_Amt}) {
                p->cr(f)->setText(QStringLiteral("0"));
                p->dr(f)->setText(QStringLiteral("0"));
            }
        }
    }
    if (!checkLines())
        return;
    const QString m = mode();
    if (m == QLatin1String("1")) {
        msg::warning(this, QStringLiteral("처음 등록 부분을 하세요...."));
        firstField()->setFocus(Qt::OtherFocusReason);
    } else if (m == QLatin1String("3")) {
        saveNewVoucher();
    } else if (m == QLatin1String("2")) {
        saveChosenLinePair();
    }
}

void EntryForm::saveNewVoucher()
{
    // The field left last runs its exit first: an amount typed last is
    // formatted and copied into the credit row before anything is read, and
    // an amount that is no number ends the save there.
    events::moveFocus(SaveBtn);
    if (refuseTooLongTexts(linesWithAmount()))
        return;
    setHint(panel(1), QString());
    pSaveQuery();
    setMode(QStringLiteral("1"));
    pEnabledBtn();
    pClear();
    Panel7->setFocus(Qt::OtherFocusReason);
    InsertBtn->setFocus(Qt::OtherFocusReason);
    pQuery();
    Query1->locate(QStringLiteral("serial_ttt"), hintOf(panel(1)));
}

void EntryForm::pSaveQuery()
{
    // Read the whole screen first: an amount that is no number stops here,
    // before anything is written.
    NewVoucher voucher;
    voucher.dateText = edDate->text();
    voucher.branchCode = branchCode();
    voucher.formKind = m_profile.formKind;
    for (int line : linesWithAmount())
        voucher.lines.push_back({panel(line)->serialBun()->text(), readRow(line, Row::Debit), readRow(line, Row::Credit)});
    // The number and every row are written together or not at all; only a
    // voucher that was stored shows its number.
    const QString number = ::saveNewVoucher(*Query_Max, *Query_Sql, voucher);
    edSerial->setText(number);
    if (!voucher.lines.isEmpty())
        setHint(panel(1), number + voucher.lines.last().lineText);
}

void EntryForm::saveChosenLinePair()
{
    events::moveFocus(SaveBtn);
    if (edSerial->text().isEmpty()) {
        msg::warning(this, QStringLiteral("그리드에서 수정할 레코드를 선택 하세요....."));
        return;
    }
    setHint(DBGrid1, Str_RemoveSpaces(edSerial->text())
                         + Str_RemoveSpaces(Query1->fieldAsString(QStringLiteral("Serial_Bun"))));
    const int line = listLine();
    if (line >= 1 && line <= 4 && refuseTooLongTexts({line}))
        return;
    pUpdateQuery();
    edSerial->clear();
    pDBGridDisplay();
    pQuery();
    Query1->locate(QStringLiteral("serial_ttt"), hintOf(DBGrid1));
}

void EntryForm::pUpdateQuery()
{
    const int line = listLine();
    if (line < 1 || line > 4) {
        // No line to bind: the statement object refuses to run without values.
        Query_Sql->close();
        Query_Sql->setSql(vouchersql::updateSql());
        Query_Sql->prepare();
        return;
    }
    LinePanel* p = panel(line);
    const VoucherRowValues debit = readRow(line, Row::Debit);
    const VoucherRowValues credit = readRow(line, Row::Credit);
    p->setColor(btnFaceColor());
    p->setEnabled(false);
    if (!changeLinePair(*Query_Sql, edDate->text(), edSerial->text(), p->serialBun()->text(), debit, credit)) {
        msg::warning(this, QStringLiteral("%1라인을 찾지 못해 수정하지 않았습니다.\n"
                                          "다른 곳에서 삭제되었거나 기준일자가 전표의 날짜와 다릅니다....")
                               .arg(line));
    }
}

void EntryForm::DeleteBtnClick()
{
    if (warnIfListEmpty())
        return;
    setHint(DBGrid1, Str_RemoveSpaces(edSerial->text()));
    const int line = conv::strToInt(Str_RemoveSpaces(Query1->fieldAsString(QStringLiteral("Serial_Bun"))));
    if (line >= 1 && line <= 4) {
        if (edSerial->text().isEmpty()) {
            msg::warning(this, QStringLiteral("그리드의 레코드를 선택하세요...."));
            return;
        }
        Delete_Query->close();
        Delete_Query->setSql(vouchersql::deleteSql());
        Delete_Query->setText(QStringLiteral("tbSerial"), Str_RemoveSpaces(edSerial->text())
                                                              + Str_RemoveSpaces(panel(line)->serialBun()->text()));
        Delete_Query->prepare();
        try {
            Delete_Query->execSql();
        } catch (const db::AnswerLost&) {
            throw DbError(unconfirmedWriteText(QStringLiteral("삭제")));
        }
        edSerial->clear();
        panel(line)->setVisible(false);
    }
    Delete_Query->close();
    Delete_Query->setSql(vouchersql::remainingRowsSql());
    Delete_Query->setText(QStringLiteral("tbSerial"), hintOf(DBGrid1));
    Delete_Query->open();
    if (Delete_Query->fieldAsInteger(QStringLiteral("Serial")) != 0) {
        pDeleteCount_Query();
        return;
    }
    resetLinePanelsVisibleEnabled();
    setMode(QStringLiteral("1"));
    pEnabledBtn();
    resetLinePanelColors();
    pQuery();
    pClear();
}
