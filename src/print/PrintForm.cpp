#include "print/PrintForm.h"

PrintForm::PrintForm(EntryForm* entry, QWidget* parent) : QWidget(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("fmQrZov_Project3"));
}
