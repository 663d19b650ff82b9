// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/PictureBytes.h"

#include <QByteArrayView>

// Recognising metafiles by their first bytes, without the libraries that draw them.
namespace MetafileReader {

constexpr quint32 kPlaceableKey = 0x9ac6cdd7u;
constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464d4520u; // " EMF"

// Largest raster a metafile is drawn to, in pixels; bigger frames are scaled down.
// Four megapixels (twice the largest canvas Resize makes) draw well within the
// decoding helper's CPU limit; libwmf needs seconds for 32.
constexpr qint64 kMaxMetafilePixels = qint64(4) << 20;

inline bool looksLikeWmf(QByteArrayView data)
{
    const PictureBytes::Bytes b(data);
    if (b.has(0, 4) && b.u32(0) == kPlaceableKey)
        return true;
    return b.has(0, 6) && (b.u16(0) == 1 || b.u16(0) == 2) && b.u16(2) == 9
           && (b.u16(4) == 0x0100 || b.u16(4) == 0x0300);
}

inline bool looksLikeEmf(QByteArrayView data)
{
    const PictureBytes::Bytes b(data);
    return b.has(0, 44) && b.u32(0) == kEmrHeader && b.u32(40) == kEmfSignature;
}

} // namespace MetafileReader
