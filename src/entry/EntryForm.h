#pragma once
// The entry form: the main window of each program and the only place where
// vouchers are typed. Its state lives in its controls: the entry mode in the
// Hint of Panel7 ("1" idle, "2" a stored line pair chosen, "3" a new voucher
// being typed), codes in the Hints of the lookup fields, the voucher number in
// edSerial.

#include "entry/LinePanel.h"
#include "entry/VoucherStore.h"
#include "lookup/LookupDialog.h"
#include "profiles/Profile.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

class DbGrid;
namespace db {
class Query;
}

class EntryForm : public QWidget, public LookupTarget {
    Q_OBJECT
public:
    explicit EntryForm(const Profile& profile, QWidget* parent = nullptr);
    ~EntryForm() override;

    const Profile& profile() const { return m_profile; }

    // Creation steps after every control exists: centring, branch list, today's
    // date, first voucher list, entry mode "1". A database error ends them
    // (shown in the error box); the form still opens.
    void FormCreate();

    // Entry mode and buttons.
    QString mode() const;
    void setMode(const QString& mode);
    void pEnabledBtn();
    void pClear();
    void InsertBtnClick();
    void CancelBtnClick();
    void CloseBtnClick();

    // Printing the voucher on screen.
    void PrintBtnClick();

    // Voucher list.
    void pQuery();
    void pDeleteCount_Query();

    // Loading a chosen line (EntryFormLoad.cpp).
    void DBGrid1CellClick();
    void DBGrid1KeyDown();
    void DBGrid1KeyUp();
    void pDBGridDisplay();
    void pPanel_DisplayQuery();

    // Saving, changing and deleting (EntryFormWrite.cpp).
    void SaveBtnClick();
    void pSaveQuery();
    void pUpdateQuery();
    void DeleteBtnClick();

    // Voucher number and row key.
    QString Serial_Zov_MaxValue(const QString& dateText);
    QString Serial_MaxValue(const QString& lineText, const QString& formKindAndSide) const;
    QString branchCode() const;
    int branchIndex() const;

    // Header fields.
    void edDateExit();
    void edDateKeyPress(QWidget* sender, int& key);
    void cbKubunChange();
    void cbKubunEnter();
    void cbKubunExit();
    void cbKubunKeyPress(QWidget* sender, int& key);
    void edCR_Cr_Amt_01KeyPress(QWidget* sender, int& key);

    // Lookup launchers: leaving a lookup field of the debit row (any kind) or the
    // credit row's account field opens its dialog for that line.
    void setDialogs(const LookupDialogs& dialogs) { m_dialogs = dialogs; }
    void lookupFieldExit(int line, Row row, Field field);
    // A dialog's hand-back: the field's Hint and Text, no handler runs.
    void setLookupField(int line, Row row, LookupField field, const QString& code, const QString& name) override;
    void headerCheck();
    bool leaveGuard() const;

    // Amount, description and focus handlers of a line.
    void edCR_Cr_AmtExit(int line);
    void edCR_Cr_AmtClick(int line);
    void edCR_Ac_TextExit(int line);
    void edDR_Item_NameExit(int line);

    // The shown text of an amount: `formatted` padded with leading blanks chosen
    // by the length and sign of `plain`.
    QString Str_StrToDouble(const QString& plain, const QString& formatted) const;

    // Controls, named as on the form.
    QLineEdit* edDate;
    QComboBox* cbKubun;
    QLineEdit* edSerial;
    QFrame* Panel7;
    QPushButton* InsertBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* DeleteBtn;
    QPushButton* PrintBtn;
    QPushButton* CloseBtn;
    QFrame* Panel10;
    std::array<LinePanel*, 4> panels;
    DbGrid* DBGrid1;

    // Statements on the alias "Account".
    db::Query* Query1;
    db::Query* Query2;
    db::Query* Query_Max;
    db::Query* Query_Sql;
    db::Query* Panel_DisplayQuery;
    db::Query* Delete_Query;
    db::Query* Print_Count_Query;
    db::Query* Print_Query;

    LinePanel* panel(int line) const { return panels[line - 1]; }
    // The first tab stop: line 1's debit account field.
    QLineEdit* firstField() const { return panels[0]->cr(Field::Ac_ZovName); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader();
    void buildButtonBar();
    void buildBody();
    void setTabOrder();
    void bindEvents();
    void resetLinePanelsVisibleEnabled();
    void resetLinePanelColors();
    // Fills the voucher list statement; `oneVoucher` narrows it to the voucher in DBGrid1's Hint.
    void fillVoucherListSql(bool oneVoucher);
    bool leavingTowardsGrid() const;
    // The voucher's date, branch code and number, as both print queries take them.
    void bindPrintKeys(db::Query* query);
    void chooseListRow();
    // Warns "no data" with the focus on the button bar when the voucher list is empty.
    bool warnIfListEmpty();
    void fillRowFromQuery(int line, Row row);
    VoucherRowValues readRow(int line, Row row) const;
    // The lines a new voucher writes: those whose debit amount is not 0.
    QList<int> linesWithAmount() const;
    // The line number of the voucher list's current row, as a number.
    int listLine() const;
    // The checks of a save; false after warning about the first failure.
    bool checkLines();
    // Warns about the first text of these lines longer than its column.
    bool refuseTooLongTexts(const QList<int>& lines);
    void saveNewVoucher();
    void saveChosenLinePair();

    const Profile& m_profile;
    LookupDialogs m_dialogs;
    bool m_shownOnce = false;
};
