// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/IconReader.h"

#include "canvas/BmpReader.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"
#include "canvas/PngHeader.h"

#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <utility>

using PictureBytes::Bytes;
using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

constexpr qint64 kDirectorySize = 6;
constexpr qint64 kEntrySize = 16;
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// Entries read from a directory: real icons hold a handful, and every entry costs a look.
constexpr int kMaxEntries = 256;

struct Candidate {
    QByteArrayView data;
    bool png = false;
    qint64 pixels = 0;
    int bitCount = 0;
};

bool isPng(QByteArrayView data)
{
    return data.size() >= 8 && data.first(8) == QByteArrayView(kPngSignature, 8);
}

// Reads the true size and depth from the image itself: directory entries
// often disagree with it (0 means 256, and some writers fill in nonsense).
bool inspect(Candidate* c)
{
    if (c->png) {
        const QSize size = PngHeader::Size(c->data);
        const qint64 width = size.width();
        const qint64 height = size.height();
        if (!size.isValid() || !PictureFile::SizeAllowed(width, height))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(c->data.data());
        const int depth = p[24];
        int channels = 1;
        switch (p[25]) {
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            break;
        }
        c->pixels = width * height;
        c->bitCount = depth * channels;
        return true;
    }
    BmpReader::DibInfo info;
    if (!BmpReader::peekIconDib(c->data, &info))
        return false;
    c->pixels = qint64(info.width) * info.height;
    c->bitCount = info.bitCount;
    return true;
}

QImage decode(const Candidate& c, QString* error)
{
    if (!c.png)
        return BmpReader::readIconDib(c.data, error);
    // Qt's PNG reader is foreign code like the other formats': it runs in the helper.
    const QImage png = ForeignDecoder::Decode(c.data, nullptr, nullptr, ForeignDecoder::Kind::Raster);
    if (png.isNull())
        return refuse<QImage>(error, tr("The icon's PNG image could not be decoded."));
    return png;
}

} // namespace

namespace IconReader {

bool looksLikeIcon(QByteArrayView data)
{
    const Bytes b(data);
    return b.has(0, kDirectorySize) && b.u16(0) == 0 && (b.u16(2) == 1 || b.u16(2) == 2);
}

QImage readIcon(QByteArrayView data, QString* error)
{
    const Bytes b(data);
    if (!looksLikeIcon(data))
        return refuse<QImage>(error, tr("The icon header is invalid."));
    const int count = b.u16(4);
    if (count == 0)
        return refuse<QImage>(error, tr("The icon file holds no images."));
    if (!b.has(kDirectorySize, count * kEntrySize))
        return refuse<QImage>(error, tr("The icon directory is truncated."));

    QVector<Candidate> candidates;
    for (int i = 0; i < std::min(count, kMaxEntries); ++i) {
        const qint64 entry = kDirectorySize + i * kEntrySize;
        const qint64 offset = b.u32(entry + 12);
        if (offset < kDirectorySize + count * kEntrySize || !b.has(offset, 1))
            continue;
        // The stored byte count is often wrong in both directions, so each image
        // gets the rest of the file and its decoder finds its own end.
        Candidate c;
        c.data = b.view(offset, b.size() - offset);
        c.png = isPng(c.data);
        if (inspect(&c))
            candidates.append(c);
    }
    if (candidates.isEmpty())
        return refuse<QImage>(error, tr("The icon file holds no readable image."));

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.pixels != b.pixels ? a.pixels > b.pixels : a.bitCount > b.bitCount;
    });
    // One helper at most: a PNG entry that fails leaves the program's own bitmap entries.
    QString firstError;
    bool pngTried = false;
    for (const Candidate& c : candidates) {
        if (c.png && std::exchange(pngTried, true))
            continue;
        QString entryError;
        const QImage image = decode(c, &entryError);
        if (!image.isNull())
            return image;
        if (firstError.isEmpty())
            firstError = entryError;
    }
    return refuse<QImage>(error, firstError);
}

} // namespace IconReader
