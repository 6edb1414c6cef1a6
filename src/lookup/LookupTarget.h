#pragma once
// What the lookup dialogs hand a chosen code and name back to: the lookup
// fields of the entry form's four lines. The entry form provides it; the
// dialogs know nothing else of that form.

#include <QString>

enum class Row { Debit, Credit }; // edCR_ and edDR_ controls

// The lookup fields of a row, by the code table they name.
enum class LookupField { Ac_ZovName, Kubun_Name, Sawon_Name, Buser_Name, Project_Name, Item_Name };

class LookupTarget {
public:
    // Hint := code, then Text := name, of the field of `row` in line 1..4.
    virtual void setLookupField(int line, Row row, LookupField field, const QString& code, const QString& name) = 0;

protected:
    ~LookupTarget() = default;
};
