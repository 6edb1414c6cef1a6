#pragma once
// The drop-down list of an editable combo box that leaves the keyboard with
// its field. Qt's list is a popup that takes every key; while this list is
// shown, typed and input-method text, the editing keys, Tab and Enter still
// reach the field and its handlers, the arrow and page keys choose the
// previous or next entry as they do in the closed field, and Escape or F4
// close the list. The mouse picks from the list as usual.

class QComboBox;

namespace events {

void showDropDown(QComboBox* combo);
void hideDropDown(QComboBox* combo);

} // namespace events
