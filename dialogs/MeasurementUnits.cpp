// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/MeasurementUnits.h"

namespace MeasurementUnits {


// Converts measurements between units by way of twips, and turns them into field text and back.
// The factor differs by axis for characters, and pixels take theirs from Screen at each call, so
// both conversions of a round trip need the same axis. An unknown mode counts as twips.
double TwipsPerUnit(int16_t mode, Axis axis)
{
    const bool horizontal = axis == Axis::Horizontal;
    switch (mode) {
    case kPoints:
        return 20;
    case kPixels:
        return horizontal ? TwipsPerPixelX() : TwipsPerPixelY();
    case kCharacters:
        return horizontal ? 120 : 240;
    case kInches:
        return 1440;
    case kMillimeters:
        return 1440 / 25.4;
    case kCentimeters:
        return 1440 / 2.54;
    case kTwips:
    default:
        return 1;
    }
}

float Convert(float value, int16_t fromMode, int16_t toMode, Axis axis)
{
    if (fromMode == toMode)
        return value;
    // Computed in double and narrowed once: at 15 twips per pixel, 2000 pixels become 30000 twips,
    // then 20.83333 inches.
    return static_cast<float>(static_cast<double>(value) * TwipsPerUnit(fromMode, axis) / TwipsPerUnit(toMode, axis));
}

// Digits, the minus sign and the exponent stay ASCII; only the decimal separator is the locale's.
QString NumberToText(float value, const QLocale& locale)
{
    QString text = QString::number(static_cast<double>(value), 'g', 7);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

float TextToNumber(const QString& text, bool* ok, const QLocale& locale)
{
    bool good = false;
    QString ascii = text.trimmed();
    ascii.replace(locale.decimalPoint(), QStringLiteral("."));
    // The C locale goes first, so under a decimal comma both "12,7" and "12.7" give 12.7; the
    // locale's own rules only get what this rejects.
    float v = QLocale::c().toFloat(ascii, &good);
    if (!good)
        v = locale.toFloat(text.trimmed(), &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0f;
}

const std::array<UnitEntry, 7>& UnitList()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::array<UnitEntry, 7> list{{
        {"Twips", kTwips},
        {"Poinst", kPoints},
        {"Pixels", kPixels},
        {"Characters", kCharacters},
        {"Inches", kInches},
        {"Millimeters", kMillimeters},
        {"Sentimeters", kCentimeters},
    }};
    return list;
}

bool AcceptMeasurementKey(int keyAscii)
{
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8;
}

} // namespace MeasurementUnits
