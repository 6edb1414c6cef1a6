#include "lookup/LookupDialog.h"

#include "entry/EntryForm.h"
#include "platform/Centring.h"

LookupDialog::LookupDialog(int number, EntryForm* entry, QWidget* parent)
    : QWidget(parent, Qt::Window), m_entry(entry), m_number(number)
{
    setObjectName(QStringLiteral("Form%1").arg(number));
}

LookupDialogs createLookupDialogs(EntryForm* entry, const Profile&)
{
    LookupDialogs d;
    for (int n : {1, 7, 2, 3, 4, 5, 6}) {
        d.form[n] = new LookupDialog(n, entry);
        centreForm(d.form[n]);
    }
    return d;
}
