// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <cstdint>
#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;
class QString;

// What the Resize and Custom position dialogs share: the unit list, the two
// measurement fields and the refusal message.
namespace UnitFields {

// Characters a measurement field takes from the keyboard.
constexpr int kMaxTypedLength = 6;

// The look both dialogs share: background, fixed client size, centred on the screen.
void SetUpDialog(QDialog* dialog, const QString& caption);

// Adds the seven units in list order, item data = scale mode, selecting none of
// them and raising no change signal.
void FillUnitList(QComboBox* combo);
// The scale mode of the selected entry.
int16_t SelectedUnit(const QComboBox* combo);
// Selects the entry of a scale mode without raising the change signal.
void SelectUnitQuietly(QComboBox* combo, int16_t mode);

// Filters what the user types into a measurement field through its KeyPress
// handler and limits typing to kMaxTypedLength characters.
void MakeMeasurementField(QLineEdit* edit, std::function<void(int& keyAscii)> keyPress);
// The KeyPress handler of every measurement field: digits and backspace only;
// Enter and Escape go on to the dialog's buttons.
void MeasurementKeyPress(int& keyAscii);

// The body of LoadSize: re-expresses both fields from the current unit in
// `index` and makes `index` current. When a field holds no number the fields
// keep their text, the list goes back to the current unit, the message is
// shown, the field gets the focus and the result is false.
bool LoadSize(QComboBox* list, QLineEdit* first, QLineEdit* second, int16_t& current, int16_t index);

// Reads both fields for OK. When a field holds no number, or a negative one
// (only a paste brings those), the message is shown, the field gets the focus
// and the result is false.
bool ReadFields(QLineEdit* first, QLineEdit* second, float& firstValue, float& secondValue);

// "Wrong format!", the refusal of both dialogs.
void ShowWrongFormat();

} // namespace UnitFields
