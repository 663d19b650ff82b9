// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "decoder/MetafileReader.h"

// WMF is drawn by libwmf's raster device, EMF converted by libemf2svg and drawn by QtSvg:
// both libraries are kept in Debian, fuzzed upstream, and handle far more records than we would.
extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}
#include <emf2svg.h>

#include "canvas/BmpReader.h"
#include "decoder/CNumericLocale.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <cmath>
#include <cstdlib>

using PictureBytes::Bytes;
using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

using MetafileReader::kEmfSignature;
using MetafileReader::kEmrHeader;
using MetafileReader::kPlaceableKey;
constexpr qint64 kPlaceableSize = 22;
constexpr qint64 kWmfHeaderSize = 18;
constexpr qint64 kWmfMaxRecordOffset = 12;
constexpr quint16 kWmfCreateRegion = 0x06ff;
constexpr quint16 kWmfCreateFont = 0x02fb;
constexpr int kMaxFontWidthRatio = 16;
constexpr quint16 kWmfCreateBrushIndirect = 0x02fc;
constexpr quint16 kWmfDibCreatePatternBrush = 0x0142;
constexpr quint16 kWmfCreatePatternBrush = 0x01f9;
constexpr quint16 kWmfSetRelAbs = 0x0105; // obsolete; players do nothing for it
constexpr quint16 kBrushNull = 1;
constexpr quint16 kBrushPattern = 3;
constexpr quint16 kDibPaletteColours = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmrComment = 70;
constexpr quint32 kEmfPlusIdentifier = 0x2b464d45u; // "EMF+"
constexpr qint64 kEmfMinHeaderSize = 88;
constexpr qint64 kEmfBytesOffset = 48;
constexpr qint64 kEmfDescriptionOffset = 60; // character count, then offset
constexpr double kDpi = 96.0;
using MetafileReader::kMaxMetafilePixels;

// Neither library promises to be reentrant (fonts, caches, rand()).
QMutex& libraryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keeps the aspect ratio while fitting the side and area limits.
QSize limitMetafileSize(double width, double height)
{
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return QSize();
    double scale = 1.0;
    const double side = PictureFile::kMaxMetafileSide;
    scale = qMin(scale, side / width);
    scale = qMin(scale, side / height);
    const double area = width * height * scale * scale;
    // Scaled to the area limit, sides round down so that the area stays within it.
    const bool areaBound = area > double(kMaxMetafilePixels);
    if (areaBound)
        scale *= std::sqrt(double(kMaxMetafilePixels) / area);
    auto round = [areaBound](double v) { return areaBound ? std::floor(v) : double(std::lrint(v)); };
    const int w = qBound(1, int(round(width * scale)), PictureFile::kMaxMetafileSide);
    const int h = qBound(1, int(round(height * scale)), PictureFile::kMaxMetafileSide);
    return QSize(w, h);
}

// ---- WMF ---------------------------------------------------------------

struct WmfLayout {
    bool placeable = false;
    qint64 end = 0; // bytes up to and including the end-of-file record
    bool endRecord = false;
    bool hasRegions = false;
    quint32 longestRecordWords = 3; // the end record
};

bool scanWmf(const Bytes& b, WmfLayout* layout, QString* error)
{
    qint64 pos = 0;
    if (b.has(0, 4) && b.u32(0) == kPlaceableKey) {
        layout->placeable = true;
        pos = kPlaceableSize;
    }
    if (!b.has(pos, kWmfHeaderSize))
        return refuse<bool>(error, tr("The metafile is truncated in its header."));
    const quint16 type = b.u16(pos);
    const quint16 headerWords = b.u16(pos + 2);
    const quint16 version = b.u16(pos + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return refuse<bool>(error, tr("The metafile header is invalid."));
    pos += kWmfHeaderSize;
    while (pos < b.size()) {
        if (!b.has(pos, 6))
            return refuse<bool>(error, tr("The metafile is truncated."));
        const qint64 bytes = qint64(b.u32(pos)) * 2;
        const quint16 function = b.u16(pos + 4);
        if (bytes < 6 || !b.has(pos, bytes))
            return refuse<bool>(error, tr("The metafile has a record of invalid size."));
        pos += bytes;
        layout->longestRecordWords = qMax(layout->longestRecordWords, quint32(bytes / 2));
        if (function == 0) {
            layout->endRecord = true;
            break;
        }
        if (function == kWmfCreateRegion)
            layout->hasRegions = true;
    }
    layout->end = pos;
    return true;
}

// Visits the records after the header up to the end record or the first damaged
// one, as visit(pos, bytes, function); a visit that returns false stops the walk.
template <typename Visit>
bool forEachWmfRecord(const Bytes& b, qint64 start, Visit&& visit)
{
    qint64 pos = start + kWmfHeaderSize;
    while (b.has(pos, 6)) {
        const qint64 bytes = qint64(b.u32(pos)) * 2;
        const quint16 function = b.u16(pos + 4);
        if (bytes < 6 || !b.has(pos, bytes) || function == 0)
            break;
        if (!visit(pos, bytes, function))
            return false;
        pos += bytes;
    }
    return true;
}

// libwmf rejects regions whose maxScan field disagrees with its own reading of
// the scans. The field is redundant, so a second try clears it.
void clearRegionMaxScan(QByteArray* data, qint64 start)
{
    forEachWmfRecord(Bytes(*data), start, [data](qint64 pos, qint64 bytes, quint16 function) {
        if (function == kWmfCreateRegion && bytes >= 6 + 12)
            qToLittleEndian<qint16>(0, data->data() + pos + 6 + 10);
        return true;
    });
}

// libwmf's raster device crashes drawing a string in a font hundreds of times
// wider than high; such a width becomes 0, the font's normal width.
void clampFontWidths(QByteArray* data, qint64 start)
{
    const Bytes b(*data);
    forEachWmfRecord(b, start, [&](qint64 pos, qint64 bytes, quint16 function) {
        if (function == kWmfCreateFont && bytes >= 10) {
            const int height = std::abs(int(b.i16(pos + 6)));
            const int width = std::abs(int(b.i16(pos + 8)));
            if (width > kMaxFontWidthRatio * qMax(height, 1))
                qToLittleEndian<qint16>(0, data->data() + pos + 8);
        }
        return true;
    });
}

// A BITMAP16 of an old-style record: sane size, and room in the record for its
// bits (counted from the width; writers disagree on the stored row length).
bool bitmap16Sound(const Bytes& b, qint64 pos, qint64 gap, qint64 end)
{
    if (!b.has(pos, 10) || pos + 10 + gap > end)
        return false;
    const qint64 width = b.i16(pos + 2);
    const qint64 height = b.i16(pos + 4);
    const int planes = b.u8(pos + 8);
    const int bits = b.u8(pos + 9);
    if (!PictureFile::SizeAllowed(width, height) || planes != 1
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    return (width * bits + 15) / 16 * 2 * height <= end - (pos + 10 + gap);
}

bool looksLikeDibHeader(const Bytes& b, qint64 pos)
{
    if (!b.has(pos, 4))
        return false;
    const quint32 size = b.u32(pos);
    return size == 12 || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

// libwmf loops for ever or reads far on some damaged bitmaps, so every bitmap
// it would decode must pass our own bitmap checks first. A record that fails
// draws nothing: a blit is dropped, a pattern brush becomes a hollow brush.
// (libwmf does not draw the old BITMAP16 blits at all.)
bool makeBitmapsSafe(QByteArray* data, qint64 start, QString* error)
{
    const Bytes b(*data);
    return forEachWmfRecord(b, start, [&](qint64 pos, qint64 bytes, quint16 function) {
        const qint64 end = pos + bytes;
        // The blits have a variant without bitmap whose size the function number tells.
        const bool withBitmap = bytes != (qint64(function >> 8) + 3) * 2;
        auto dib = [&](qint64 offset, bool indices) {
            return pos + offset <= end && BmpReader::checkDib(b.view(pos + offset, end - pos - offset), indices);
        };
        auto colourUsage
            = [&](qint64 offset) { return b.has(pos + offset, 2) && b.u16(pos + offset) == kDibPaletteColours; };
        bool sound = true;
        bool brush = false;
        switch (function) {
        case 0x0940: // DIBBITBLT
            sound = !withBitmap || dib(22, false);
            break;
        case 0x0b41: // DIBSTRETCHBLT
            sound = !withBitmap || dib(26, false);
            break;
        case 0x0f43: // STRETCHDIB
            sound = dib(28, colourUsage(10));
            break;
        case 0x0d33: // SETDIBTODEV
            sound = dib(24, colourUsage(6));
            break;
        case kWmfDibCreatePatternBrush:
            brush = true;
            // BS_PATTERN brushes hold a DIB or, from some writers, a BITMAP16.
            if (!b.has(pos + 6, 4))
                sound = false;
            else if (b.u16(pos + 6) == kBrushPattern && !looksLikeDibHeader(b, pos + 10))
                sound = bitmap16Sound(b, pos + 10, 0, end);
            else
                sound = dib(10, colourUsage(8));
            break;
        case kWmfCreatePatternBrush:
            brush = true;
            sound = bitmap16Sound(b, pos + 6, 18, end);
            break;
        default:
            break;
        }
        if (!sound) {
            char* record = data->data() + pos;
            if (!brush) {
                qToLittleEndian<quint16>(kWmfSetRelAbs, record + 4);
            } else if (bytes >= 14) {
                // A brush still takes its place in the object table.
                qToLittleEndian<quint16>(kWmfCreateBrushIndirect, record + 4);
                qToLittleEndian<quint16>(kBrushNull, record + 6);
                qToLittleEndian<quint32>(0, record + 8);
                qToLittleEndian<quint16>(0, record + 12);
            } else {
                return refuse<bool>(error, tr("The metafile has a damaged pattern brush."));
            }
        }
        return true;
    });
}

QSize placeableSize(const Bytes& b)
{
    const int left = b.i16(6);
    const int top = b.i16(8);
    const int right = b.i16(10);
    const int bottom = b.i16(12);
    const int unitsPerInch = b.u16(14);
    if (unitsPerInch == 0)
        return QSize();
    return limitMetafileSize(std::abs(right - left) * kDpi / unitsPerInch,
                             std::abs(bottom - top) * kDpi / unitsPerInch);
}

int appendToSink(void* context, char* buffer, int length)
{
    if (length > 0)
        static_cast<QByteArray*>(context)->append(buffer, length);
    return length;
}

struct WmfApi {
    wmfAPI* api = nullptr;
    ~WmfApi()
    {
        if (api)
            wmf_api_destroy(api);
    }
};

QImage playWmf(QByteArray* data, const WmfLayout& layout, QString* error)
{
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    WmfApi wmf;
    if (wmf_api_create(&wmf.api, flags, &options) != wmf_E_None || !wmf.api)
        return refuse<QImage>(error, tr("The metafile library could not start."));
    wmfAPI* api = wmf.api;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(data->data()), long(data->size())) != wmf_E_None)
        return refuse<QImage>(error, tr("The metafile could not be opened."));
    wmfD_Rect bbox{};
    if (wmf_scan(api, 0, &bbox) != wmf_E_None)
        return refuse<QImage>(error, tr("The metafile could not be read."));

    QSize size = layout.placeable ? placeableSize(Bytes(*data)) : QSize();
    if (!size.isValid()) {
        unsigned int w = 0;
        unsigned int h = 0;
        if (wmf_display_size(api, &w, &h, kDpi, kDpi) != wmf_E_None)
            return refuse<QImage>(error, tr("The metafile has no usable size."));
        size = limitMetafileSize(w, h);
    }
    if (!size.isValid())
        return refuse<QImage>(error, tr("The metafile has no usable size."));
    if (!(bbox.BR.x > bbox.TL.x) || !(bbox.BR.y > bbox.TL.y)) {
        QImage blank(size, QImage::Format_RGB32); // nothing is drawn
        blank.fill(Qt::white);
        return blank;
    }

    // The device hands over a PNG through a sink. Its in-memory image type
    // would be cheaper, but libwmf has no call to free that image.
    QByteArray png;
    wmf_gd_t* device = WMF_GD_GetData(api);
    if (!(device->flags & WMF_GD_SUPPORTS_PNG))
        return refuse<QImage>(error, tr("The metafile library was built without PNG output."));
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = appendToSink;
    device->width = unsigned(size.width());
    device->height = unsigned(size.height());
    device->bbox = bbox;
    if (wmf_play(api, 0, &bbox) != wmf_E_None || png.isEmpty())
        return refuse<QImage>(error, tr("The metafile could not be drawn."));
    const QImage image = PictureBytes::flattenOntoWhite(QImage::fromData(png, "PNG"));
    if (image.size() != size)
        return refuse<QImage>(error, tr("The metafile could not be drawn."));
    return image;
}

// ---- EMF ---------------------------------------------------------------

struct EmfLayout {
    qint64 end = 0;
    bool emfPlus = false;
    int drawingRecords = 0;
    QRectF bounds; // device pixels of the reference device
    QRectF frame; // 0.01 mm, inclusive
    QSizeF devicePixels;
    QSizeF deviceMillimetres;
};

bool scanEmf(const Bytes& b, EmfLayout* layout, QString* error)
{
    if (!b.has(0, kEmfMinHeaderSize))
        return refuse<bool>(error, tr("The enhanced metafile is truncated in its header."));
    const qint64 headerSize = b.u32(4);
    if (b.u32(0) != kEmrHeader || b.u32(40) != kEmfSignature || headerSize < kEmfMinHeaderSize || !b.has(0, headerSize))
        return refuse<bool>(error, tr("The enhanced metafile header is invalid."));
    // Doubles: the inclusive corners of hostile files overflow int arithmetic.
    const double left = b.i32(8);
    const double top = b.i32(12);
    layout->bounds = QRectF(left, top, double(b.i32(16)) - left + 1, double(b.i32(20)) - top + 1);
    layout->frame = QRectF(QPointF(b.i32(24), b.i32(28)), QPointF(b.i32(32), b.i32(36)));
    layout->devicePixels = QSizeF(b.i32(72), b.i32(76));
    layout->deviceMillimetres = QSizeF(b.i32(80), b.i32(84));

    qint64 pos = 0;
    while (pos < b.size()) {
        if (!b.has(pos, 8))
            return refuse<bool>(error, tr("The enhanced metafile is truncated."));
        const quint32 type = b.u32(pos);
        const qint64 size = b.u32(pos + 4);
        if (size < 8 || size % 4 != 0 || !b.has(pos, size))
            return refuse<bool>(error, tr("The enhanced metafile has a record of invalid size."));
        if (type == kEmrComment) {
            if (size >= 16 && b.u32(pos + 12) == kEmfPlusIdentifier)
                layout->emfPlus = true;
        } else if (type != kEmrHeader && type != kEmrEof) {
            ++layout->drawingRecords;
        }
        pos += size;
        if (type == kEmrEof)
            break;
    }
    layout->end = pos;
    return true;
}

// The picture's extent in the SVG's coordinates, which are the reference
// device's pixels shifted so that the bounds start at 0,0.
QRectF emfViewBox(const EmfLayout& layout)
{
    const QRectF& bounds = layout.bounds;
    const QSizeF& px = layout.devicePixels;
    const QSizeF& mm = layout.deviceMillimetres;
    if (px.width() > 0 && px.height() > 0 && mm.width() > 0 && mm.height() > 0 && layout.frame.isValid()) {
        const double sx = px.width() / (mm.width() * 100.0);
        const double sy = px.height() / (mm.height() * 100.0);
        const QRectF frame(layout.frame.left() * sx, layout.frame.top() * sy, layout.frame.width() * sx,
                           layout.frame.height() * sy);
        // Some writers store frames that miss the drawing; then the bounds are the better guide.
        const QRectF common = frame.intersected(bounds);
        const double boundsArea = bounds.width() * bounds.height();
        if (!bounds.isValid() || common.width() * common.height() >= 0.5 * boundsArea)
            return frame.translated(-bounds.topLeft());
    }
    return QRectF(QPointF(0, 0), bounds.size());
}

QSize emfPixelSize(const EmfLayout& layout)
{
    if (layout.frame.isValid())
        return limitMetafileSize(layout.frame.width() * kDpi / 2540.0, layout.frame.height() * kDpi / 2540.0);
    // No physical size: take the reference device's pixels as ours.
    if (layout.bounds.isValid())
        return limitMetafileSize(layout.bounds.width(), layout.bounds.height());
    return QSize();
}

// libemf2svg trusts the header's file size and reads the description wherever
// its offset points. Neither matters for the drawing: the size becomes the bytes
// we pass, and a description outside the header record is dropped.
void fixEmfHeader(QByteArray* data)
{
    const Bytes b(*data);
    const qint64 headerSize = b.u32(4);
    const qint64 characters = b.u32(kEmfDescriptionOffset);
    const qint64 offset = b.u32(kEmfDescriptionOffset + 4);
    const bool inside = offset >= kEmfMinHeaderSize && offset <= headerSize && characters * 2 <= headerSize - offset;
    char* header = data->data();
    qToLittleEndian<quint32>(quint32(data->size()), header + kEmfBytesOffset);
    if (!inside || characters == 0) {
        qToLittleEndian<quint32>(0, header + kEmfDescriptionOffset);
        qToLittleEndian<quint32>(0, header + kEmfDescriptionOffset + 4);
    }
}

QByteArray convertEmfToSvg(QByteArray* data, QString* error)
{
    generatorOptions options{};
    options.nameSpace = nullptr; // a prefix gives mismatched closing tags in libemf2svg 1.1
    options.verbose = false;
    options.emfplus = false; // its EMF+ support is partial; dual files carry EMF records too
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    char* out = nullptr;
    size_t outLength = 0;
    const CNumericLocale cNumbers; // the SVG's numbers must not follow the user's locale
    const int ok = emf2svg(data->data(), size_t(data->size()), &out, &outLength, &options);
    QByteArray svg;
    if (out) {
        if (ok)
            svg = QByteArray(out, qsizetype(outLength));
        std::free(out);
    }
    if (!ok || svg.isEmpty())
        return refuse<QByteArray>(error, tr("The enhanced metafile could not be converted."));
    return svg;
}

} // namespace

// libemf2svg calls FcFini() while converting some text. In a Qt program that
// tears down fontconfig state Qt still holds, and fontconfig aborts. Finalising
// only matters at exit, so this no-op, which the dynamic linker finds before
// fontconfig's own, keeps fontconfig alive for the whole process.
extern "C" Q_DECL_EXPORT void FcFini(void) {}

namespace MetafileReader {

QImage readWmf(QByteArrayView data, QString* error)
{
    const Bytes b(data);
    WmfLayout layout;
    if (!scanWmf(b, &layout, error))
        return QImage();
    // libwmf wants a writable buffer; a file may be mapped read-only.
    QByteArray copy(data.data(), qsizetype(layout.end));
    if (!layout.endRecord)
        copy.append("\x03\x00\x00\x00\x00\x00", 6);

    const qint64 start = layout.placeable ? kPlaceableSize : 0;
    // libwmf allocates a buffer of the header's longest-record size, whatever it says.
    qToLittleEndian<quint32>(layout.longestRecordWords, copy.data() + start + kWmfMaxRecordOffset);
    clampFontWidths(&copy, start);
    if (!makeBitmapsSafe(&copy, start, error))
        return QImage();

    QMutexLocker lock(&libraryMutex());
    QString firstError;
    QImage image = playWmf(&copy, layout, &firstError);
    if (image.isNull() && layout.hasRegions) {
        clearRegionMaxScan(&copy, start);
        image = playWmf(&copy, layout, nullptr);
    }
    if (image.isNull() && error)
        *error = firstError;
    return image;
}

QImage readEmf(QByteArrayView data, QString* error)
{
    const Bytes b(data);
    EmfLayout layout;
    if (!scanEmf(b, &layout, error))
        return QImage();
    if (layout.drawingRecords == 0 && layout.emfPlus)
        return refuse<QImage>(error, tr("The enhanced metafile holds only EMF+ drawing, which is not supported."));
    const QSize size = emfPixelSize(layout);
    if (!size.isValid())
        return refuse<QImage>(error, tr("The enhanced metafile has no usable size."));

    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return refuse<QImage>(error, tr("Not enough memory to draw the metafile."));
    image.fill(Qt::white);
    if (layout.drawingRecords == 0)
        return image; // an empty picture is still a picture

    QByteArray svg;
    {
        // libemf2svg takes a writable buffer too.
        QByteArray copy(data.data(), qsizetype(layout.end));
        fixEmfHeader(&copy);
        QMutexLocker lock(&libraryMutex());
        svg = convertEmfToSvg(&copy, error);
    }
    if (svg.isEmpty())
        return QImage();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return refuse<QImage>(error, tr("The enhanced metafile could not be drawn."));
    const QRectF viewBox = emfViewBox(layout);
    if (viewBox.isValid())
        renderer.setViewBox(viewBox);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

} // namespace MetafileReader
