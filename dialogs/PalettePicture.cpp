// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/PalettePicture.h"

#include <array>

namespace {
// By rows from the top, columns from the left.
constexpr std::array<std::array<unsigned, kPaletteColumns>, kPaletteRows> kSwatches{{
    {0xFCBEFC, 0xFC7EFC, 0xFC02FC, 0xBC02BC, 0x7C027C, 0x3C023C},
    {0xBCBEFC, 0x7C7EFC, 0x0402FC, 0x0402BC, 0x04027C, 0x04023C},
    {0xBCFEFC, 0x7CFEFC, 0x04FEFC, 0x04BEBC, 0x047E7C, 0x043E3C},
    {0xBCFEBC, 0x7CFE7C, 0x04FE04, 0x04BE04, 0x047E04, 0x043E04},
    {0xFCFEBC, 0xFCFE7C, 0xFCFE04, 0xBCBE04, 0x7C7E04, 0x3C3E04},
    {0xFCDEBC, 0xFCBE7C, 0xFC7E04, 0xBC3E04, 0x7C3E04, 0x7C3E3C},
    {0xFCBEBC, 0xFC7E7C, 0xFC0204, 0xBC0204, 0x7C0204, 0x3C0204},
    {0xFCFEFC, 0xDCDEDC, 0xBCBEBC, 0x7C7E7C, 0x3C3E3C, 0x040204},
}};

// Sets the alpha byte to full, so 0xFCFEFC becomes 0xFFFCFEFC, the form a QRgb pixel takes.
constexpr QRgb Opaque(unsigned rgb)
{
    return 0xFF000000u | rgb;
}
} // namespace

unsigned PaletteSwatchColor(int row, int column)
{
    // A cell outside the table gets the grid colour, so no index reaches the array unchecked.
    if (row < 0 || row >= kPaletteRows || column < 0 || column >= kPaletteColumns)
        return kPaletteGridColor;
    return kSwatches[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

QImage PalettePicture()
{
    QImage image(kPaletteWidth, kPaletteHeight, QImage::Format_RGB32);
    // With the whole image filled first, the loops draw only the cell insides and the grid lines
    // are simply what they leave uncovered.
    image.fill(Opaque(kPaletteGridColor));
    // Each cell's 16 x 16 inside lies between two grid lines: its frame, then its swatch.
    constexpr int kInside = kPalettePitch - 1;
    for (int row = 0; row < kPaletteRows; ++row) {
        for (int column = 0; column < kPaletteColumns; ++column) {
            // The extra 1 steps over the grid line: column 2 starts at 35 and covers 35 to 50,
            // between the lines at 34 and 51.
            const int left = column * kPalettePitch + 1;
            const int top = row * kPalettePitch + 1;
            const QRgb swatch = Opaque(PaletteSwatchColor(row, column));
            for (int y = top; y < top + kInside; ++y) {
                // The cast relies on Format_RGB32 holding one 32-bit value per pixel; another
                // image format would need different writing here.
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                // First and last of the 16 rows: for the top cells these are 1 and 16, which
                // leaves rows 2 to 15 to the swatch.
                const bool frameRow = y == top || y == top + kInside - 1;
                for (int x = left; x < left + kInside; ++x) {
                    const bool frame = frameRow || x == left || x == left + kInside - 1;
                    line[x] = frame ? Opaque(kPaletteFrameColor) : swatch;
                }
            }
        }
    }
    return image;
}
