#pragma once
// The print form fmQrZov_Project3: the report layout of one voucher over the
// entry form's Print_Query, on one A4 landscape page. The form itself is never
// shown: each print creates one, sets its three header labels and previews its
// report. Print forms are top-level objects of the application and live until
// the program ends; fmQrZov_Project3 refers to the newest.

#include <QPointer>
#include <QWidget>

class EntryForm;
class Report;
class ReportLabel;

class PrintForm : public QWidget {
    Q_OBJECT
public:
    explicit PrintForm(EntryForm* entry, QWidget* parent = nullptr);

    Report* QuickRep1;
    // Header labels set by the print button: branch, voucher number, date.
    ReportLabel* qlKubun;
    ReportLabel* qlZov;
    ReportLabel* qlDate;

    // Every print form alive; freeAll() ends them when the program ends.
    static QList<PrintForm*> all();
    static void freeAll();

protected:
    // FormClose: the form frees itself. Nothing closes a print form in normal use.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildReport(EntryForm* entry);
};

extern QPointer<PrintForm> fmQrZov_Project3;
