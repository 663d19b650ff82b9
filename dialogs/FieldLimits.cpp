// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/FieldLimits.h"

#include <algorithm>
#include <cmath>

namespace FieldLimits {

using MeasurementUnits::Axis;
using MeasurementUnits::Convert;

// Turns the text of measurement fields into numbers and converts them between units, pixels and
// canvas sizes. ReadNumber accepts finite values and leaves its output untouched on failure;
// ReadField, Reexpress and LimitText build on it. Conversions take an axis, since horizontal and
// vertical scales are handled separately.
bool ReadNumber(const QString& text, float& value)
{
    bool ok = false;
    const float v = MeasurementUnits::TextToNumber(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ReadField(const QString& text, float& value)
{
    float v = 0;
    if (!ReadNumber(text, v) || v < 0)
        return false;
    value = v;
    return true;
}

// Text that is not a number stays exactly as typed, and the result is false.
bool Reexpress(QString& text, int16_t fromMode, int16_t toMode, Axis axis)
{
    float v = 0;
    if (!ReadNumber(text, v))
        return false;
    text = MeasurementUnits::NumberToText(Convert(v, fromMode, toMode, axis));
    return true;
}

PairInPixels ToPixels(float first, float second, int16_t unit, float limitPixels)
{
    PairInPixels p;
    p.first = Convert(first, unit, MeasurementUnits::kPixels, Axis::Horizontal);
    p.second = Convert(second, unit, MeasurementUnits::kPixels, Axis::Vertical);
    // A value exactly at the limit is not over it.
    p.firstOver = p.first > limitPixels;
    p.secondOver = p.second > limitPixels;
    return p;
}

QString LimitText(float limitPixels, int16_t unit, Axis axis)
{
    float value = Convert(limitPixels, MeasurementUnits::kPixels, unit, axis);
    QString text = MeasurementUnits::NumberToText(value);
    // Seven digits can round above the limit (2000 pixels are 529.16666 mm, written
    // 529.1667): step down until the text itself passes the check.
    for (int step = 0; step < 256; ++step) {
        float back = 0;
        // Uses the same reading and comparison as a typed value would get; unreadable text also
        // ends the search.
        if (!ReadNumber(text, back) || Convert(back, unit, MeasurementUnits::kPixels, axis) <= limitPixels)
            break;
        // Moves to the next smaller float, the finest step there is.
        value = std::nextafter(value, 0.0f);
        text = MeasurementUnits::NumberToText(value);
    }
    return text;
}

int CanvasPixels(float value, int16_t unit, Axis axis)
{
    const float twips = Convert(value, unit, MeasurementUnits::kTwips, axis);
    const double perPixel
        = axis == Axis::Horizontal ? MeasurementUnits::TwipsPerPixelX() : MeasurementUnits::TwipsPerPixelY();
    const long pixels = std::lrint(static_cast<double>(twips) / perPixel);
    // Applied after rounding, so zero and negative sizes also come out as kMinCanvasPixels.
    return static_cast<int>(std::max<long>(pixels, kMinCanvasPixels));
}

// Halves go to even by default, so 2.5 gives 2; negative positions are kept.
int32_t CenterPixels(float pixels)
{
    return static_cast<int32_t>(std::lrint(pixels));
}

} // namespace FieldLimits
