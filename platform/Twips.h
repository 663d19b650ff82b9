// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QRect>

#include <cmath>

namespace Screen {

// Twips per screen pixel; 15 at 96 dots per inch until the screen says otherwise.
void SetTwipsPerPixel(float x, float y);
float TwipsPerPixelX();
float TwipsPerPixelY();
// 1440 divided by the screen's logical dots per inch.
float TwipsPerPixelForDpi(double dpi);

} // namespace Screen

// Forms are laid out in twips, as designed; this is the one place they become pixels.
inline int TwipsToPixelsX(double twips)
{
    return static_cast<int>(std::lrint(twips / Screen::TwipsPerPixelX()));
}

inline int TwipsToPixelsY(double twips)
{
    return static_cast<int>(std::lrint(twips / Screen::TwipsPerPixelY()));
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
    return static_cast<float>(pixels) * Screen::TwipsPerPixelX();
}

inline float PixelsToTwipsY(int pixels)
{
    return static_cast<float>(pixels) * Screen::TwipsPerPixelY();
}
