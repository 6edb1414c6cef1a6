// Printing the voucher on screen: the two print queries, a new print form with
// its header labels, and the preview, from which the operator prints.

#include "entry/EntryForm.h"

#include "db/Query.h"
#include "entry/PrintStatements.h"
#include "text/sh_unit.h"
#include "platform/Conv.h"
#include "platform/MessageBox.h"
#include "print/PrintForm.h"
#include "print/Report.h"

namespace {

// A printed voucher shows ten detail rows: its own, then filler rows.
constexpr int kPrintedRows = 10;

} // namespace

void EntryForm::bindPrintKeys(db::Query* query)
{
    query->setText(QStringLiteral("tbDateDay"), Str_RemoveSpaces(edDate->text()));
    query->setText(QStringLiteral("tbKubunBon"), branchCode());
    query->setText(QStringLiteral("tbSerialZov"), Str_RemoveSpaces(edSerial->text()));
}

void EntryForm::PrintBtnClick()
{
    if (warnIfListEmpty())
        return;
    if (edSerial->text().isEmpty()) {
        msg::warning(this, QStringLiteral("그리드의 레코드를 선택하세요...."));
        return;
    }

    // The print statements are long texts: they are made at the first print,
    // not at start-up.
    if (Print_Query->sqlText().isEmpty()) {
        Print_Count_Query->setSql(printsql::printCountSql());
        Print_Query->setSql(printsql::printSql());
    }

    Print_Count_Query->close();
    bindPrintKeys(Print_Count_Query);
    Print_Count_Query->open();

    Print_Query->close();
    bindPrintKeys(Print_Query);
    Print_Query->setText(QStringLiteral("tbCount"),
                         conv::formatFloat(QStringLiteral("00"), kPrintedRows - Print_Count_Query->recordCount()));
    Print_Query->open();

    if (!Print_Query->isOpen() || Print_Query->isEmpty())
        return;
    auto* form = new PrintForm(this);
    form->qlKubun->setText(QStringLiteral("구    분 :") + cbKubun->currentText());
    form->qlZov->setText(QStringLiteral("전표번호 :") + edSerial->text());
    form->qlDate->setText(QStringLiteral("기준일자 : ") + edDate->text());
    // Returns when the operator closes the preview; the form stays usable meanwhile.
    form->QuickRep1->preview(form);
    edSerial->clear();
}
