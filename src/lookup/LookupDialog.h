#pragma once
// The lookup dialogs Form1 .. Form7: modeless windows beside the entry form
// that search a code table by part of a name and hand the chosen code and name
// back into a line of the entry form. One frame, seven dialogs: they differ in
// their layout, their statement, the columns they read and the fields they fill.
//
// How the entry form launches one (its launchers own these steps): empty
// edAc_code2, edAc_Name2 and edSearch, put the target line "1".."4" into the
// Hint of edSearch, put the typed text into edSearch, then search() (TForm2
// first gets index 0 of cbCheck, set silently; its search() is pQuery()), and
// finally showModeless().

#include "lookup/LookupTarget.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>

class DbGrid;
struct Profile;
namespace db {
class Query;
}

// A field of the target line that a hand-back writes: Hint := code, Text := name.
struct HandBackTarget {
    Row row;
    LookupField field;
};

// What the seven dialogs' windows differ in.
struct LookupLayout {
    QString caption;
    QString label2;
    QString label3;
    QSize clientSize;
    int label3Left;
    int searchLeft;      // edSearch
    int searchBtnLeft;
    int panel7Left;
    int codeWidth;       // edAc_code2
    int nameWidth;       // edAc_Name2
    bool kindFilter = false; // cbCheck before edSearch
};

// Where a dialog reads its answer and where it writes it.
struct LookupBinding {
    QString codeField;               // result column handed back as the code
    QString nameField;               // result column handed back as the name
    QString searchParameter;         // tbac_name or tbName
    QVector<HandBackTarget> targets; // in the order they are written
};

class LookupDialog : public QWidget {
    Q_OBJECT
public:
    ~LookupDialog() override;

    int number() const { return m_number; }

    // The parameter the search pattern is bound to: "tbac_name" or "tbName".
    QString searchParameter() const { return m_binding.searchParameter; }
    // "%", the text of edSearch without any blank, "%".
    QString searchPattern() const;
    // What leaving edSearch and SearchBtn run: close Query1, bind the pattern, open.
    virtual void search();
    // Shows the dialog modeless; one already on screen comes to the front.
    void showModeless();

    // Handlers, each run under the error guard when bound to its event.
    void FormCreate();
    // The key filter of the whole window; sets key to 0 when it consumes it.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void CloseBtnClick();
    void edSearchKeyPress(QWidget* sender, int& key);
    virtual void edSearchExit();
    void SearchBtnClick();
    void DBGrid1CellClick();
    void DBGrid1KeyDown();
    void DBGrid1KeyUp();
    void DBGrid1DblClick();

    // Controls, named as on the form.
    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* edAc_code2;   // display of the last code handed back
    QLineEdit* edAc_Name2;   // display of the last name handed back
    QLineEdit* edSearch;     // search text; its Hint holds the target line
    QPushButton* SearchBtn;
    QFrame* Panel7;
    QPushButton* InsertBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* DeleteBtn;
    QPushButton* PrintBtn;
    QPushButton* CloseBtn;
    DbGrid* DBGrid1;
    db::Query* Query1;

protected:
    LookupDialog(int number, LookupTarget* target, const LookupLayout& layout, const LookupBinding& binding);

    // Only the client and bank dialog has one.
    QComboBox* cbCheck = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanel(const LookupLayout& layout);
    // [cbCheck,] edSearch, SearchBtn, the displays, the button bar, the grid.
    void applyTabOrder();
    void bindEvents();
    // Reads a column of Query1's current row; a closed query reads empty.
    QString currentText(const QString& field) const;
    void handBack(bool hideAfter);
    bool belongsHere(QObject* o) const;

    LookupTarget* m_target;
    int m_number;
    LookupBinding m_binding;
};

// Form1 (debit rows) and Form7 (credit rows): the profile's account lists.
class AccountDialog : public LookupDialog {
    Q_OBJECT
public:
    void edSearchExit() override;

    // The statement over every account class; nothing opens it.
    db::Query* Query2;

protected:
    AccountDialog(int number, LookupTarget* target, const QStringList& accountSql, Row targetRow);
};

class TForm1 : public AccountDialog {
    Q_OBJECT
public:
    TForm1(LookupTarget* target, const Profile& profile);
};

class TForm7 : public AccountDialog {
    Q_OBJECT
public:
    TForm7(LookupTarget* target, const Profile& profile);
};

// Form2: clients and banks in one list, narrowed by kind through cbCheck.
class TForm2 : public LookupDialog {
    Q_OBJECT
public:
    explicit TForm2(LookupTarget* target);

    // Rebuilds Query1 for the kind now chosen in cbCheck, binds the search
    // pattern to tbName and opens it.
    void pQuery();
    void search() override { pQuery(); }
    // The entry the combo's text names at this moment, -1 when it names none.
    int kindIndex() const;

    void cbCheckChange();
    void cbCheckKeyPress(QWidget* sender, int& key);

    using LookupDialog::cbCheck;
};

class TForm3 : public LookupDialog {
    Q_OBJECT
public:
    explicit TForm3(LookupTarget* target);
};

class TForm4 : public LookupDialog {
    Q_OBJECT
public:
    explicit TForm4(LookupTarget* target);
};

class TForm5 : public LookupDialog {
    Q_OBJECT
public:
    explicit TForm5(LookupTarget* target);
};

class TForm6 : public LookupDialog {
    Q_OBJECT
public:
    explicit TForm6(LookupTarget* target);
};

// The seven dialogs, indexed by number: form[1] is Form1 .. form[7] is Form7.
struct LookupDialogs {
    std::array<LookupDialog*, 8> form{};
    LookupDialog* operator[](int n) const { return form[n]; }

    TForm1* Form1() const { return static_cast<TForm1*>(form[1]); }
    TForm2* Form2() const { return static_cast<TForm2*>(form[2]); }
    TForm3* Form3() const { return static_cast<TForm3*>(form[3]); }
    TForm4* Form4() const { return static_cast<TForm4*>(form[4]); }
    TForm5* Form5() const { return static_cast<TForm5*>(form[5]); }
    TForm6* Form6() const { return static_cast<TForm6*>(form[6]); }
    TForm7* Form7() const { return static_cast<TForm7*>(form[7]); }
};

// Creates the dialogs hidden, in the order Form1, Form7, Form2 .. Form6; each
// places itself on creation.
LookupDialogs createLookupDialogs(LookupTarget* target, const Profile& profile);
