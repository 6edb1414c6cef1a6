#pragma once
// The text fields of a line's row and the voucher columns they stand for:
// the name in the field's Text and, for a lookup field, the code in its Hint.
// Loading, reading for a save and the width check all walk this one table,
// in the order the fields are filled.

#include "entry/LinePanel.h"
#include "entry/VoucherStore.h"

struct FieldColumns {
    Field field;
    const char* textColumn;
    QString VoucherRowValues::*text;
    int textWidth;
    const char* codeColumn;          // nullptr: the description has no code
    QString VoucherRowValues::*code; // nullptr likewise
    int codeWidth;
    const char* label;               // the field's name in messages
};

inline constexpr FieldColumns kFieldColumns[] = {
    {Field::Ac_ZovName, "Ac_ZovName", &VoucherRowValues::Ac_ZovName, 90,
     "Ac_ZovCode", &VoucherRowValues::Ac_ZovCode, 12, "계정과목"},
    {Field::Kubun_Name, "Kubun_Name", &VoucherRowValues::Kubun_Name, 200,
     "Kubun_Code", &VoucherRowValues::Kubun_Code, 20, "거래처및은행명"},
    {Field::Sawon_Name, "Sawon_Name", &VoucherRowValues::Sawon_Name, 100,
     "Sawon_Code", &VoucherRowValues::Sawon_Code, 20, "사원이름"},
    {Field::Buser_Name, "Buser_Name", &VoucherRowValues::Buser_Name, 100,
     "Buser_Code", &VoucherRowValues::Buser_Code, 20, "부서이름"},
    {Field::Project_Name, "Project_Name", &VoucherRowValues::Project_Name, 200,
     "Project_Code", &VoucherRowValues::Project_Code, 20, "프로젝트이름"},
    {Field::Ac_Text, "Ac_Text", &VoucherRowValues::Ac_Text, 200, nullptr, nullptr, 0, "적요"},
    {Field::Item_Name, "Item_Name", &VoucherRowValues::Item_Name, 200,
     "Item_Code", &VoucherRowValues::Item_Code, 20, "아이템 명"},
};
