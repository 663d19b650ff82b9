// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "dialogs/MeasurementUnits.h"

#include <QString>

#include <cstdint>

// The arithmetic of the Resize and Custom position dialogs, without widgets.
namespace FieldLimits {

// Largest canvas side, and largest centre coordinate, in pixels; anything above is refused.
constexpr float kCanvasLimitPixels = 2000;
constexpr float kCenterLimitPixels = 3000;
// The smallest drawing area a resized canvas keeps, pixels per side.
constexpr int kMinCanvasPixels = 1;

// A field's text as a finite number in the locale's conventions; false for an
// empty field or pasted text that is no number.
bool ReadNumber(const QString& text, float& value);
// As ReadNumber, and not negative: what OK accepts.
bool ReadField(const QString& text, float& value);

// LoadSize for one field: its text re-expressed from one unit in another. An
// unreadable text is left alone and gives false.
bool Reexpress(QString& text, int16_t fromMode, int16_t toMode, MeasurementUnits::Axis axis);

// Both values of a dialog in pixels, and which of them lies above the limit
// (strictly, in single precision).
struct PairInPixels {
    float first = 0; // horizontal: width or X
    float second = 0; // vertical: height or Y
    bool firstOver = false;
    bool secondOver = false;
    bool Refused() const { return firstOver || secondOver; }
};
PairInPixels ToPixels(float first, float second, int16_t unit, float limitPixels);

// The limit as the field shows it in a unit: "20.83333" for 2000 pixels in inches.
// Where seven digits would round above the limit, the text is the largest one
// below it ("529.1666" millimeters), so that it passes the next check.
QString LimitText(float limitPixels, int16_t unit, MeasurementUnits::Axis axis);

// A drawing-area side in whole pixels for a value in a unit, through twips as the
// canvas geometry takes it; never below kMinCanvasPixels.
int CanvasPixels(float value, int16_t unit, MeasurementUnits::Axis axis);

// A centre coordinate in whole pixels, halves to the even neighbour. The value has
// passed the limit check, so it fits.
int32_t CenterPixels(float pixels);

} // namespace FieldLimits
