#pragma once
// The lookup dialogs Form1 .. Form7: modeless windows beside the entry form
// that search a code table and hand the chosen code and name back into a line.

#include <QWidget>
#include <array>

class EntryForm;
struct Profile;

class LookupDialog : public QWidget {
    Q_OBJECT
public:
    LookupDialog(int number, EntryForm* entry, QWidget* parent = nullptr);
    int number() const { return m_number; }

protected:
    EntryForm* m_entry;

private:
    int m_number;
};

// The seven dialogs, indexed by number: dialogs[1] is Form1 .. dialogs[7] is Form7.
struct LookupDialogs {
    std::array<LookupDialog*, 8> form{};
    LookupDialog* operator[](int n) const { return form[n]; }
};

// Creates the dialogs hidden, in the order Form1, Form7, Form2 .. Form6.
LookupDialogs createLookupDialogs(EntryForm* entry, const Profile& profile);
