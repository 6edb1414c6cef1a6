#pragma once
// The program block: creates every form in order and runs the event loop.

#include "lookup/LookupDialog.h"
#include "profiles/Profile.h"

#include <memory>

class EntryForm;
class PrintForm;

struct ProgramForms {
    EntryForm* entry = nullptr;   // the main form, created first
    LookupDialogs dialogs;        // Form1 .. Form7, hidden
    PrintForm* print = nullptr;   // the print form of start-up, never shown
    ~ProgramForms();
};

// Creates the entry form (running its creation steps), the dialogs in the
// order Form1, Form7, Form2 .. Form6, and one print form.
std::unique_ptr<ProgramForms> createProgramForms(const Profile& profile);

// The same forms as start-up makes them: the entry form created and shown
// first, the other forms right after its first paint, or before the
// operator's first input reaches any window, whichever comes first. The first
// paint does not wait for forms that are not on screen.
std::unique_ptr<ProgramForms> showProgramForms(const Profile& profile);

// The whole program: single-instance guard, forms, event loop.
int runProgram(const Profile& profile, int argc, char** argv);
