// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PictureFile.h"

#include "canvas/BmpReader.h"
#include "canvas/FileWrite.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/IconReader.h"
#include "canvas/MetafileFormat.h"
#include "canvas/PictureBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

// A whole file is read into memory: a 32-bit bitmap of the largest picture, and room
// for metafiles, which hold more than their pixels.
constexpr qint64 kMaxFileBytes = PictureFile::kMaxPixels * 4 + (qint64(64) << 20);
// The file header takes 14 bytes and the info header 40, so the pixels start at byte 54; SaveBmp
// writes this same number as the data offset.
constexpr qint64 kBmpHeadersSize = 14 + 40;
constexpr qint32 kDefaultPixelsPerMetre = 3780; // 96 dpi

enum class Format { Unknown, Bmp, Dib, Qt, Icon, Wmf, Emf };

// The first test that matches wins, so the order matters. A bare DIB carries no file signature and
// is tried last, after the other formats have had their chance to claim the data.
Format recognise(QByteArrayView data)
{
    if (BmpReader::looksLikeBmpFile(data))
        return Format::Bmp;
    if (PictureFile::QtFormat(data))
        return Format::Qt;
    if (IconReader::looksLikeIcon(data))
        return Format::Icon;
    if (MetafileReader::looksLikeEmf(data))
        return Format::Emf;
    if (MetafileReader::looksLikeWmf(data))
        return Format::Wmf;
    if (BmpReader::looksLikeDib(data))
        return Format::Dib;
    return Format::Unknown;
}

// Load and LoadFromData both end here. Picks a reader by content, then holds the result to one
// size limit and one pixel format, whichever reader made it.
QImage decode(QByteArrayView data, QString* error)
{
    if (data.isEmpty())
        return refuse<QImage>(error, tr("The file is empty."));
    // The reader's own message is collected here first, so that a failure without one can still be
    // given a general text below.
    QString why;
    QImage image;
    switch (recognise(data)) {
    case Format::Bmp:
        image = BmpReader::readBmpFile(data, &why);
        break;
    case Format::Dib:
        image = BmpReader::readDib(data, &why);
        break;
    case Format::Qt:
        // Qt's readers run in the helper too: they are no less foreign than the metafile libraries.
        image = ForeignDecoder::Decode(data, &why, nullptr, ForeignDecoder::Kind::Raster);
        break;
    case Format::Icon:
        image = IconReader::readIcon(data, &why);
        break;
    case Format::Wmf:
    case Format::Emf:
        // The metafile libraries run in the helper process, out of the program's reach.
        image = ForeignDecoder::Decode(data, &why);
        break;
    case Format::Unknown:
        return refuse<QImage>(error, tr("The file is not a picture in a supported format."));
    }
    if (image.isNull())
        return refuse<QImage>(error, why.isEmpty() ? tr("The picture could not be read.") : why);
    // The sides are checked as well as the area: 32768 x 512 is exactly 2^24 pixels and passes,
    // 32768 x 513 is refused although neither side is too long.
    if (!PictureFile::SizeAllowed(image.width(), image.height()))
        return refuse<QImage>(error,
                              tr("The picture is too large (%1 x %2 pixels).").arg(image.width()).arg(image.height()));
    // Callers may then read each pixel as a QRgb, whatever depth or palette the file had.
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

// The BMP fields are little-endian on every host. The value is copied bytewise, so p needs no
// alignment; the header has 32-bit fields at offsets such as 2 and 10.
void putU16(uchar* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void putU32(uchar* p, quint32 v)
{
    qToLittleEndian(v, p);
}

} // namespace

namespace PictureFile {

// Compares the leading bytes only; data shorter than a signature does not match it. The names
// returned are string literals, so the caller has nothing to free.
const char* QtFormat(QByteArrayView data)
{
    if (data.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    return nullptr;
}

// The limit is static in QImageReader and so holds for the whole process. It comes to 2^24 * 8
// bytes, which is 128 MiB.
void PrepareDecoders()
{
    QImageReader::setAllocationLimit(kQtAllocationLimitMiB);
}

QImage Load(const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // A pipe or a device would block the open or never end; only regular files are pictures.
    const QFileInfo info(path);
    // A path that does not exist passes this test, so that the open below can report the system's
    // own reason.
    if (info.exists() && !info.isFile())
        return refuse<QImage>(error, tr("%1 is not a regular file.").arg(shown));
    QFile file(path);
#ifdef Q_OS_UNIX
    // The name may be swapped for a pipe after the check: open without waiting for a
    // writer, and check what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse<QImage>(error, tr("Cannot open %1: %2").arg(shown, qt_error_string(errno)));
    struct stat st;
    // The file object does not own the descriptor yet, so each early return from here has to close
    // it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse<QImage>(error, tr("%1 is not a regular file.").arg(shown));
    }
    // On success the QFile takes the descriptor over and closes it when it is destroyed; if this
    // open fails, it is still ours to close.
    const bool opened = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!opened)
        ::close(fd);
#else
    const bool opened = file.open(QIODevice::ReadOnly);
#endif
    if (!opened)
        return refuse<QImage>(error, tr("Cannot open %1: %2").arg(shown, file.errorString()));
    // Tested before the reserve below, which would otherwise ask for as much memory as the file
    // claims to need.
    if (file.size() > kMaxFileBytes)
        return refuse<QImage>(error, tr("%1 is too large to be a picture.").arg(shown));
    // Read in chunks with a cap: a file may grow while it is read, and some report no size.
    QByteArray data;
    data.reserve(file.size());
    for (;;) {
        const QByteArray chunk = file.read(qint64(1) << 20);
        // An empty chunk means either the end of the file or a read error; the error test after
        // the loop tells them apart.
        if (chunk.isEmpty())
            break;
        data += chunk;
        // The cap is 128 MiB, so data passes it by at most one 1 MiB chunk before the read is
        // given up.
        if (data.size() > kMaxFileBytes)
            return refuse<QImage>(error, tr("%1 is too large to be a picture.").arg(shown));
    }
    if (file.error() != QFileDevice::NoError)
        return refuse<QImage>(error, tr("Cannot read %1: %2").arg(shown, file.errorString()));
    return decode(data, error);
}

// For bytes already in memory: the same recognition, size limit and RGB32 result as Load, with
// messages that name no path.
QImage LoadFromData(const QByteArray& data, QString* error)
{
    return decode(data, error);
}

// Everything that can be refused beforehand is checked before WriteWholeFile is called, so those
// refusals leave the target path untouched.
bool SaveBmp(const QImage& image, const QString& path, QString* error)
{
    if (image.isNull())
        return refuse<bool>(error, tr("There is no picture to save."));
    const qint64 width = image.width();
    const qint64 height = image.height();
    // Rounds the three bytes a pixel up to a multiple of 4: width 5 gives 15 and a stride of 16,
    // width 4 gives 12 and stays 12.
    const qint64 stride = (width * 3 + 3) & ~qint64(3);
    const qint64 fileSize = kBmpHeadersSize + stride * height;
    // The header keeps the size in 32 bits. The sum is made in 64 bits, so it can be compared
    // before it is narrowed.
    if (fileSize > qint64(0xffffffffu))
        return refuse<bool>(error, tr("The picture is too large for a BMP file."));
    const QImage rgb = PictureBytes::flattenOntoWhite(image);
    if (rgb.isNull())
        return refuse<bool>(error, tr("Not enough memory to save the picture."));

    // Starts as zeros, which leaves the reserved fields and the two colour counts at 0 without
    // writing them.
    uchar header[kBmpHeadersSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    putU32(header + 2, quint32(fileSize));
    putU32(header + 10, quint32(kBmpHeadersSize));
    putU32(header + 14, 40);
    putU32(header + 18, quint32(width));
    putU32(header + 22, quint32(height)); // positive: bottom-up
    putU16(header + 26, 1);
    putU16(header + 28, 24);
    putU32(header + 30, 0); // BI_RGB
    putU32(header + 34, quint32(stride * height));
    // An image without a resolution gets the default, so the header holds a positive number.
    const int xRes = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : kDefaultPixelsPerMetre;
    const int yRes = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : kDefaultPixelsPerMetre;
    putU32(header + 38, quint32(xRes));
    putU32(header + 42, quint32(yRes));

    return FileWrite::WriteWholeFile(
        path,
        [&](QIODevice& file) {
            if (file.write(reinterpret_cast<const char*>(header), kBmpHeadersSize) != kBmpHeadersSize)
                return false;
            // One buffer serves all rows. The pixel loop writes width * 3 bytes, so the padding
            // after them keeps its zeros.
            QByteArray row(stride, '\0');
            // The positive height in the header promises the bottom row first, hence the count
            // downwards.
            for (qint64 y = height - 1; y >= 0; --y) {
                const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(y)));
                uchar* dst = reinterpret_cast<uchar*>(row.data());
                for (qint64 x = 0; x < width; ++x, dst += 3) {
                    // A 24-bit BMP stores each pixel as blue, green, red.
                    dst[0] = uchar(qBlue(src[x]));
                    dst[1] = uchar(qGreen(src[x]));
                    dst[2] = uchar(qRed(src[x]));
                }
                if (file.write(row) != stride)
                    return false;
            }
            return true;
        },
        error);
}

} // namespace PictureFile
