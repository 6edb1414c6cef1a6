#pragma once
// The print form fmQrZov_Project3: the report layout of one voucher over the
// entry form's Print_Query. It is never shown itself.

#include <QWidget>

class EntryForm;

class PrintForm : public QWidget {
    Q_OBJECT
public:
    explicit PrintForm(EntryForm* entry, QWidget* parent = nullptr);

private:
    EntryForm* m_entry;
};
