// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/Twips.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>

// The seven coordinate scales, numbered as the scale modes of a picture box.
namespace MeasurementUnits {

constexpr int16_t kTwips = 1;
constexpr int16_t kPoints = 2;
constexpr int16_t kPixels = 3;
constexpr int16_t kCharacters = 4;
constexpr int16_t kInches = 5;
constexpr int16_t kMillimeters = 6;
constexpr int16_t kCentimeters = 7;

enum class Axis { Horizontal, Vertical };

using Screen::SetTwipsPerPixel;
using Screen::TwipsPerPixelForDpi;
using Screen::TwipsPerPixelX;
using Screen::TwipsPerPixelY;

double TwipsPerUnit(int16_t mode, Axis axis);

// value * twips-per-unit(from) / twips-per-unit(to), in single precision.
float Convert(float value, int16_t fromMode, int16_t toMode, Axis axis);

// Shortest general form with at most 7 significant digits, the locale's decimal
// separator and no group separators ("20.83333", "12.7", "3480").
QString NumberToText(float value, const QLocale& locale = QLocale());
// Reads text in the locale's conventions; an unreadable text gives ok = false and 0.
float TextToNumber(const QString& text, bool* ok = nullptr, const QLocale& locale = QLocale());

struct UnitEntry {
    const char* text;
    int16_t mode; // the entry's item data
};
// The unit list in its display order; "Poinst" and "Sentimeters" are the program's own words.
const std::array<UnitEntry, 7>& UnitList();

// Measurement fields take digits and backspace only.
bool AcceptMeasurementKey(int keyAscii);

} // namespace MeasurementUnits
