// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Windows and OS/2 bitmaps, decoded by our own code so that every header
// field is checked and damaged files are refused the same way everywhere.
namespace BmpReader {

// True when the data starts like a bitmap file ("BM", or an OS/2 "BA" array).
bool looksLikeBmpFile(QByteArrayView data);
// True when the data starts like a bare BITMAPINFOHEADER (as the clipboard writes).
bool looksLikeDib(QByteArrayView data);

// A whole .bmp/.rle/.dib file with its 14-byte file header. Returns Format_RGB32.
QImage readBmpFile(QByteArrayView data, QString* error);
// A packed DIB: info header, masks, palette, then the pixels. Returns Format_RGB32.
QImage readDib(QByteArrayView data, QString* error);

// One DIB image of an icon or cursor: the header height counts the colour
// rows and the AND mask rows together. The result is Format_RGB32, already
// painted onto white through the alpha channel or the AND mask.
QImage readIconDib(QByteArrayView data, QString* error);

// True when a packed DIB's header, palette and pixel extent are all sound,
// without decoding it. paletteIndices: a metafile's DIB_PAL_COLORS table of
// 16-bit indices instead of colours.
bool checkDib(QByteArrayView data, bool paletteIndices = false);

struct DibInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;
};
// Dimensions of an icon DIB (height already halved) without decoding it.
bool peekIconDib(QByteArrayView data, DibInfo* info);

} // namespace BmpReader
