#pragma once
// A deliverable profile: the names and constants one program is built with.
// Each program's main() is compiled with exactly one of them; nothing chooses
// or changes the profile while a program runs.

#include <QString>
#include <QStringList>

// Vertical positions of the report's column lines and the debit amount field,
// in layout pixels relative to their band; they differ by a pixel per program.
struct PrintLayout {
    int shape3Top, shape3Height;   // heading line at x 151
    int shape2Top, shape2Height;   // heading line at x 730
    int shape4Top, shape4Height;   // detail line at x 151
    int shape6Top, shape6Height;   // detail line at x 730
    int shape1Top, shape1Height;   // detail line at x 889
    int text11Left, text11Width;   // debit amount field
};

struct Profile {
    QString programName;       // Zov_Project8
    QString formClass;         // TfmZov_Project8
    QString formInstance;      // fmZov_Project8: the entry form's object name
    QString entryUnit;         // Zov_Unit8
    QString dialogUnitPrefix;  // Zov_Unit8_ (followed by 01 .. 07)
    QString printUnit;         // QrZov_Unit8
    QString formKind;          // A006: marks and selects the voucher rows
    QString caption;           // the entry form's caption
    QStringList debitAccountSql;   // statement of Form1 (debit rows)
    QStringList creditAccountSql;  // statement of Form7 (credit rows)
    PrintLayout print;
};

const Profile& profileZov_Project7();
const Profile& profileZov_Project8();
const Profile& profileZov_Project9();
