// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QColor>
#include <QRgb>

#include <cstdint>

// Colours are &H00BBGGRR integers everywhere outside the surfaces and widgets.
using OleColor = int32_t;

inline QRgb OleToRgb(OleColor colour)
{
    const auto c = static_cast<uint32_t>(colour);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

inline OleColor RgbToOle(QRgb rgb)
{
    return static_cast<OleColor>((static_cast<uint32_t>(qBlue(rgb)) << 16) | (static_cast<uint32_t>(qGreen(rgb)) << 8)
                                 | static_cast<uint32_t>(qRed(rgb)));
}
