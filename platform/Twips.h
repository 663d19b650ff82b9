// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "dialogs/MeasurementUnits.h"

#include <QRect>

#include <cmath>

// Forms are laid out in twips, as designed; this is the one place they become pixels.
inline int TwipsToPixelsX(double twips)
{
    return static_cast<int>(std::lrint(twips / MeasurementUnits::TwipsPerPixelX()));
}

inline int TwipsToPixelsY(double twips)
{
    return static_cast<int>(std::lrint(twips / MeasurementUnits::TwipsPerPixelY()));
}

inline QSize TwipsSize(double width, double height)
{
    return QSize(TwipsToPixelsX(width), TwipsToPixelsY(height));
}

inline QRect TwipsRect(double left, double top, double width, double height)
{
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

inline float PixelsToTwipsX(int pixels)
{
    return static_cast<float>(pixels) * MeasurementUnits::TwipsPerPixelX();
}

inline float PixelsToTwipsY(int pixels)
{
    return static_cast<float>(pixels) * MeasurementUnits::TwipsPerPixelY();
}
