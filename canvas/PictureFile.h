// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reading the pictures the Load command offers and writing BMP files.
namespace PictureFile {

// Largest picture accepted, in pixels (width*height); bigger headers are refused.
// 128 megapixels is above the largest camera photographs; as RGB32 it takes 512 MiB,
// and the canvas keeps a few copies of its picture (backing copy, undo snapshots).
constexpr qint64 kMaxPixels = qint64(1) << 27;
// Largest width or height accepted.
constexpr qint64 kMaxSide = 32768;
// Largest raster we render a metafile to, per side; bigger frames are scaled down.
constexpr int kMaxMetafileSide = 8192;

// True when a picture of this size may be allocated.
constexpr bool SizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Reads any supported picture; the format is recognised by content, not by name.
// Supported: BMP/DIB/RLE, JPEG, GIF (first frame), ICO, CUR, WMF and EMF.
// Returns a null image (and sets *error when given) for anything unreadable.
// The result is always QImage::Format_RGB32; transparency is painted onto white.
// Metafile text needs a QGuiApplication.
QImage Load(const QString& path, QString* error = nullptr);
QImage LoadFromData(const QByteArray& data, QString* error = nullptr);

// Writes a 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up,
// rows padded to 4 bytes) that other programs open. Writes through QSaveFile so a
// failed write leaves any old file intact. Transparency is painted onto white.
bool SaveBmp(const QImage& image, const QString& path, QString* error = nullptr);

} // namespace PictureFile
