// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/Twips.h"

namespace Screen {

namespace {
float g_twipsPerPixelX = 15;
float g_twipsPerPixelY = 15;
} // namespace

void SetTwipsPerPixel(float x, float y)
{
    g_twipsPerPixelX = x;
    g_twipsPerPixelY = y;
}

float TwipsPerPixelX()
{
    return g_twipsPerPixelX;
}

float TwipsPerPixelY()
{
    return g_twipsPerPixelY;
}

float TwipsPerPixelForDpi(double dpi)
{
    return dpi > 0 ? static_cast<float>(1440.0 / dpi) : 15.0f;
}

} // namespace Screen
