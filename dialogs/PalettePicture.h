// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QImage>

// The palette picture of the Colors window: 6 columns by 8 rows of colour cells on
// a 17-pixel pitch. White grid lines run along every multiple of 17; inside each
// cell a one-pixel dark frame surrounds a 14 x 14 swatch.
constexpr int kPaletteColumns = 6;
constexpr int kPaletteRows = 8;
constexpr int kPalettePitch = 17;
constexpr int kPaletteWidth = kPaletteColumns * kPalettePitch + 1; // 103 pixels
constexpr int kPaletteHeight = kPaletteRows * kPalettePitch + 1; // 137 pixels

// Grid lines and cell frames, as 0xRRGGBB.
constexpr unsigned kPaletteGridColor = 0xFCFEFC;
constexpr unsigned kPaletteFrameColor = 0x040204;

// The swatch of a cell as 0xRRGGBB; row 0..7 and column 0..5 from the top-left.
unsigned PaletteSwatchColor(int row, int column);

// The whole picture, kPaletteWidth x kPaletteHeight pixels, QImage::Format_RGB32.
QImage PalettePicture();
