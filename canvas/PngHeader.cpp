// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PngHeader.h"

#include <QtEndian>

#include <cstring>

#include <zlib.h>

namespace PngHeader {

namespace {

// Holds no terminating zero, so it is compared over its sizeof with memcmp and not as a string.
constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr qsizetype kIhdrLength = 13;
// Signature, then the chunk's length, type, data and CRC.
constexpr qsizetype kHeaderBytes = 8 + 4 + 4 + kIhdrLength + 4;
// Also the largest int, so the casts at the end of Size cannot turn a width or height negative.
constexpr quint32 kMaxDimension = 0x7FFFFFFF;

bool DepthAllowed(int colourType, int depth)
{
    switch (colourType) {
    case 0: // grey
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: // palette
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGB and alpha
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

QSize Size(QByteArrayView data)
{
    // The length test must come first: the header takes 33 bytes, and the reads below reach
    // offsets 29 to 32 for the CRC without testing again.
    if (data.size() < kHeaderBytes || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0)
        return QSize();
    const auto* p = reinterpret_cast<const uchar*>(data.data()) + sizeof kSignature;
    if (qFromBigEndian<quint32>(p) != quint32(kIhdrLength) || std::memcmp(p + 4, "IHDR", 4) != 0)
        return QSize();
    const uchar* ihdr = p + 8;
    const quint32 width = qFromBigEndian<quint32>(ihdr);
    const quint32 height = qFromBigEndian<quint32>(ihdr + 4);
    const int depth = ihdr[8];
    const int colourType = ihdr[9];
    const int compression = ihdr[10];
    const int filter = ihdr[11];
    const int interlace = ihdr[12];
    const quint32 crc = qFromBigEndian<quint32>(ihdr + kIhdrLength);
    // The CRC covers the chunk's type and data but not its length, hence 17 bytes from p + 4. The
    // zero and kMaxDimension tests keep an empty or overflowing size from passing as valid, even
    // when its CRC matches.
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension
        || !DepthAllowed(colourType, depth) || compression != 0 || filter != 0 || interlace > 1
        || crc32(0, p + 4, uInt(4 + kIhdrLength)) != crc)
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace PngHeader
