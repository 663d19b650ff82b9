// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// Reading the pictures the Load command offers and writing BMP files.
namespace PictureFile {

// Largest picture accepted, in pixels (width*height); bigger pictures are refused.
// The program's memory budget is 1 GiB at its peak. A picture becomes the canvas, and
// the canvas lives in up to eight full-size RGB32 copies at once (both canvases, the
// kept picture, both snapshots, a decoder's or painter's working copy): 2^24 pixels
// (4096 x 4096) is 64 MiB a copy, 512 MiB for all of them, next to the file's bytes.
constexpr qint64 kMaxPixels = qint64(1) << 24;
// Largest width or height accepted.
constexpr qint64 kMaxSide = 32768;
// Largest raster we render a metafile to, per side; bigger frames are scaled down.
constexpr int kMaxMetafileSide = 4096;
// Largest single image Qt's decoders may allocate, in MiB: the picture limit at
// 64 bits a pixel, the deepest format a decoder works in.
constexpr int kQtAllocationLimitMiB = int((kMaxPixels * 8) >> 20);

// True when a picture of this size may be allocated.
constexpr bool SizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The Qt image format of a JPEG, GIF or PNG file ("jpeg", "gif", "png"), or null.
const char* QtFormat(QByteArrayView data);

// Sets Qt's image allocation limit for every decoder. Called once at start-up,
// before any picture is read, and by tests and other entry points of their own.
void PrepareDecoders();

// Reads any supported picture; the format is recognised by content, not by name.
// Supported: BMP/DIB/RLE, JPEG, GIF (first frame), PNG, ICO, CUR, WMF and EMF;
// JPEG, GIF, PNG and metafiles are decoded in the confined helper (ForeignDecoder).
// Returns a null image (and sets *error when given) for anything unreadable and
// for any picture whose decoded size SizeAllowed refuses. Load reads only regular
// files, and none larger than a picture within the limits can be.
// The result is always QImage::Format_RGB32; transparency is painted onto white.
// Metafile text needs a QGuiApplication.
QImage Load(const QString& path, QString* error = nullptr);
QImage LoadFromData(const QByteArray& data, QString* error = nullptr);

// Writes a 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up,
// rows padded to 4 bytes) that other programs open. Transparency is painted onto
// white. Written as WriteWholeFile writes (FileWrite.h): a failed write leaves any old
// file intact where the folder allows a temporary file.
bool SaveBmp(const QImage& image, const QString& path, QString* error = nullptr);

} // namespace PictureFile
