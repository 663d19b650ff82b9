// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/BmpReader.h"

#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"

#include <QVector>

#include <array>

using PictureBytes::Bytes;
using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kCoreHeaderSize = 12;
constexpr qint64 kInfoHeaderSize = 40;
// Upper bound for a declared colour table, which may be larger than the depth can index but must
// still be skipped to reach the pixels.
constexpr quint32 kMaxDeclaredColours = 65536;
constexpr QRgb kBlack = 0xff000000u;

// The values are the codes stored in the header. Header keeps the raw number, so an unknown code
// reaches the default case in parseHeader and is refused there.
enum Compression : quint32 {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6,
};

// Where the bitmap sits decides how it is read. File has a pixel offset of its own; PackedDib has
// its pixels straight after the colour table; IconEntry has a doubled height and an AND mask
// behind the pixels; MetafileDib may have its pixels located from the end of the data.
enum class Layout { File, PackedDib, IconEntry, MetafileDib };

// Where a pixel's alpha comes from, if anywhere.
enum class AlphaSource { None, TopByte, Mask };

// Header fields in a common form for the different header sizes. After parseHeader succeeds, width
// and height are positive, a negative stored height has become topDown, and an icon's height no
// longer includes its mask.
struct Header {
    qint64 size = 0;
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    bool os2 = false; // BITMAPCOREHEADER or OS/2 2.x header
    int bitCount = 0;
    quint32 compression = kRgb;
    quint32 coloursUsed = 0;
    std::array<quint32, 4> masks{}; // red, green, blue, alpha
    // Non-zero only when a 40-byte header is followed by separate colour masks; the palette or
    // pixels then start that much later.
    qint64 maskBytesAfterHeader = 0;
    // Bytes per colour table entry: 4 by default, 3 after a 12-byte header, and 2 when plan is
    // told that the table holds palette indices.
    int paletteEntrySize = 4;
};

// A contiguous bit field of a 16- or 32-bit pixel.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;

    // Scales a field to 0..255. Narrow fields are stretched with rounding: in a 5-bit field 31
    // gives 255 and 16 gives (16 * 255 + 15) / 31 = 132. Fields of 8 bits or more keep their top
    // eight bits, so 1023 in a 10-bit field becomes 1023 >> 2 = 255.
    quint32 extract8(quint32 pixel) const
    {
        // An empty mask leaves its channel at zero, and returning here also keeps maxValue from
        // becoming a zero divisor.
        if (bits == 0)
            return 0;
        const quint32 v = (pixel & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        const quint32 maxValue = (1u << bits) - 1;
        return (v * 255u + maxValue / 2) / maxValue;
    }
};

// Turns a mask into a shift and a width: 0x07e0 gives shift 5 and 6 bits. A zero mask is accepted
// as an absent channel with 0 bits, while a mask with a gap, such as 0x0505, is rejected.
bool makeChannel(quint32 mask, Channel* channel)
{
    *channel = Channel();
    channel->mask = mask;
    if (mask == 0)
        return true;
    // The loop ends because the mask is known to be non-zero here.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const quint32 run = mask >> shift;
    int bits = 0;
    // The limit of 32 is tested first because shifting a 32-bit value by 32 is undefined, which a
    // mask of 0xffffffff would otherwise reach.
    while (bits < 32 && ((run >> bits) & 1u))
        ++bits;
    // Gaps inside a mask have no meaning any writer agrees on.
    if (bits < 32 && (run >> bits) != 0)
        return false;
    channel->shift = shift;
    channel->bits = bits;
    return true;
}

bool isWindowsInfoSize(quint32 size)
{
    // Sizes 40, 52 and 56 also fall in the OS/2 range, so isOs2InfoSize excludes this list and
    // such headers get the Windows reading.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// OS/2 2.x headers may stop after any field from 16 bytes on.
bool isOs2InfoSize(quint32 size)
{
    return size >= 16 && size <= 64 && size % 2 == 0 && !isWindowsInfoSize(size);
}

// Reads and checks the header at pos without touching palette or pixels. The size field selects
// the field layout, and the whole header must be present before its fields are read. Later code
// relies on the depth, compression and dimensions having been vetted here.
bool parseHeader(const Bytes& b, qint64 pos, Layout layout, Header* h, QString* error)
{
    if (!b.has(pos, 4))
        return refuse<bool>(error, tr("The bitmap is truncated before its header."));
    const quint32 size = b.u32(pos);
    h->size = size;
    int planes = 0;
    if (size == kCoreHeaderSize) {
        if (!b.has(pos, size))
            return refuse<bool>(error, tr("The bitmap header is truncated."));
        h->os2 = true;
        h->width = b.u16(pos + 4);
        h->height = b.u16(pos + 6);
        planes = b.u16(pos + 8);
        h->bitCount = b.u16(pos + 10);
        h->paletteEntrySize = 3;
    } else if (isWindowsInfoSize(size) || isOs2InfoSize(size)) {
        if (!b.has(pos, size))
            return refuse<bool>(error, tr("The bitmap header is truncated."));
        h->os2 = isOs2InfoSize(size);
        h->width = b.i32(pos + 4);
        // Held in 64 bits so that negating the smallest 32-bit height, -2147483648, does not
        // overflow.
        const qint64 height = b.i32(pos + 8);
        planes = b.u16(pos + 12);
        h->bitCount = b.u16(pos + 14);
        // A short OS/2 header can end before these fields. Compression ends at byte 20 and the
        // colour count at byte 36; without them the defaults stand, meaning uncompressed with a
        // full palette.
        if (size >= 20)
            h->compression = b.u32(pos + 16);
        if (size >= 36)
            h->coloursUsed = b.u32(pos + 32);
        if (height < 0) {
            h->topDown = true;
            h->height = -height;
        } else {
            h->height = height;
        }
    } else {
        return refuse<bool>(error, tr("Unsupported bitmap header size %1.").arg(size));
    }

    if (planes != 1 && !(layout == Layout::IconEntry && planes == 0))
        return refuse<bool>(error, tr("The bitmap has %1 planes; only 1 is valid.").arg(planes));
    if (layout == Layout::IconEntry) {
        if (h->topDown)
            return refuse<bool>(error, tr("An icon image cannot be stored top-down."));
        // An icon's stored height counts the colour image and the AND mask together: 64 means a
        // picture 32 high. A stored height of 1 becomes 0 and is refused just below.
        h->height /= 2;
    }
    if (h->width <= 0 || h->height <= 0)
        return refuse<bool>(error, tr("The bitmap has an invalid size %1 x %2.").arg(h->width).arg(h->height));
    // Tested before decode allocates an image of this size, so a tiny file cannot demand a huge
    // one.
    if (!PictureFile::SizeAllowed(h->width, h->height))
        return refuse<bool>(error, tr("The picture is too large (%1 x %2 pixels).").arg(h->width).arg(h->height));

    switch (h->bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return refuse<bool>(error, tr("Unsupported bitmap depth of %1 bits.").arg(h->bitCount));
    }

    // OS/2 2.x gives codes 3 and 4 other meanings (Huffman 1D and RLE24).
    if (h->os2 && (h->compression == 3 || h->compression == 4))
        return refuse<bool>(error, tr("OS/2 Huffman and RLE24 compressed bitmaps are not supported."));
    switch (h->compression) {
    case kRgb:
        break;
    case kRle8:
        if (h->bitCount != 8)
            return refuse<bool>(error, tr("RLE8 compression needs 8 bits per pixel."));
        break;
    case kRle4:
        if (h->bitCount != 4)
            return refuse<bool>(error, tr("RLE4 compression needs 4 bits per pixel."));
        break;
    case kBitfields:
    case kAlphaBitfields:
        if (h->bitCount != 16 && h->bitCount != 32)
            return refuse<bool>(error, tr("Bit field masks need 16 or 32 bits per pixel."));
        break;
    case kJpeg:
    case kPng:
        return refuse<bool>(error, tr("Bitmaps holding JPEG or PNG data are not supported."));
    default:
        return refuse<bool>(error, tr("Unsupported bitmap compression %1.").arg(h->compression));
    }
    // decodeRle writes its rows bottom-up whatever the header says, so a top-down stream has to
    // stop here.
    if (h->topDown && (h->compression == kRle8 || h->compression == kRle4))
        return refuse<bool>(error, tr("A compressed bitmap cannot be stored top-down."));

    if (h->compression == kBitfields || h->compression == kAlphaBitfields) {
        const int count = h->compression == kAlphaBitfields ? 4 : 3;
        // The masks begin 40 bytes in, whether they follow a 40-byte header or belong to a longer
        // one, so one loop reads both cases.
        const qint64 maskPos = pos + 40;
        if (size == kInfoHeaderSize) {
            h->maskBytesAfterHeader = count * 4;
            if (!b.has(maskPos, h->maskBytesAfterHeader))
                return refuse<bool>(error, tr("The bitmap is truncated in its colour masks."));
        }
        for (int i = 0; i < count; ++i) {
            // Inside a longer header a mask is read only if the header reaches past it. A 52-byte
            // header holds three; the fourth needs 40 + 12 + 4 = 56 bytes and otherwise stays
            // zero.
            if (size == kInfoHeaderSize || quint32(40 + i * 4 + 4) <= size)
                h->masks[i] = b.u32(maskPos + i * 4);
        }
        // V3 and later headers carry an alpha mask that plain BI_BITFIELDS uses too.
        if (size >= 56)
            h->masks[3] = b.u32(pos + 52);
    } else if (h->bitCount == 16) {
        // Without masks a 16-bit pixel holds five bits per colour, with red highest and the top
        // bit unused.
        h->masks = {0x7c00u, 0x03e0u, 0x001fu, 0};
    } else if (h->bitCount == 32) {
        // The top byte has no mask here; decode treats it as alpha for icons alone.
        h->masks = {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0};
    }
    return true;
}

// Colour masks must fit the pixel, be contiguous and not overlap. One or two may be empty, which
// gives zero for those colours, but not the three together.
bool makeChannels(const Header& h, std::array<Channel, 4>* channels, QString* error)
{
    // Masks are 32 bits wide in the header even for 16-bit pixels, so 0x001f0000 is refused at 16
    // bits and allowed at 32.
    const quint32 limit = h.bitCount == 16 ? 0xffffu : 0xffffffffu;
    quint32 used = 0;
    for (int i = 0; i < 3; ++i) {
        const quint32 mask = h.masks[i];
        if ((mask & ~limit) != 0 || (mask & used) != 0 || !makeChannel(mask, &(*channels)[i]))
            return refuse<bool>(error, tr("The bitmap's colour masks are invalid."));
        used |= mask;
    }
    if (used == 0)
        return refuse<bool>(error, tr("The bitmap's colour masks are all empty."));
    // A stray alpha mask is dropped rather than failing a picture whose colours are fine.
    const quint32 alpha = h.masks[3];
    // Resetting the channel leaves its width at 0, which is what decode tests before using the
    // mask for alpha.
    if ((alpha & ~limit) != 0 || (alpha & used) != 0 || !makeChannel(alpha, &(*channels)[3]))
        (*channels)[3] = Channel();
    return true;
}

class RowWriter
{
public:
    RowWriter(QImage* image, bool topDown)
        : m_image(image)
        , m_topDown(topDown)
    {}
    // Row y counted in storage order.
    QRgb* row(qint64 y) const
    {
        const int h = m_image->height();
        const int line = m_topDown ? int(y) : h - 1 - int(y);
        return reinterpret_cast<QRgb*>(m_image->scanLine(line));
    }

private:
    QImage* m_image;
    bool m_topDown;
};

// Does no bounds checks on the source: plan must already have confirmed that the rows fit in the
// data. Each row is located from the stride, which skips the padding after the previous one.
void decodeUncompressed(const Bytes& b, qint64 pixels, qint64 stride, const Header& h, const QVector<QRgb>& palette,
                        const std::array<Channel, 4>& channels, AlphaSource alphaSource, QImage* image)
{
    const RowWriter writer(image, h.topDown);
    const int w = int(h.width);
    const int bpp = h.bitCount;
    const int paletteSize = palette.size();
    for (qint64 y = 0; y < h.height; ++y) {
        const uchar* src = b.at(pixels + y * stride);
        QRgb* dst = writer.row(y);
        switch (bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int perByte = 8 / bpp;
            const int valueMask = (1 << bpp) - 1;
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 shifts
                // by 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7.
                const int shift = 8 - bpp * (x % perByte + 1);
                const int index = (src[x / perByte] >> shift) & valueMask;
                // A stored palette may be shorter than the depth allows, so indices beyond it are
                // drawn black instead of read past its end.
                dst[x] = index < paletteSize ? palette[index] : kBlack;
            }
            break;
        }
        case 24:
            // The bytes are stored as blue, green, red.
            for (int x = 0; x < w; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
            break;
        case 16:
        case 32:
            for (int x = 0; x < w; ++x) {
                quint32 v;
                if (bpp == 16) {
                    v = quint32(src[0]) | quint32(src[1]) << 8;
                    src += 2;
                } else {
                    v = qFromLittleEndian<quint32>(src);
                    src += 4;
                }
                quint32 alpha = 0xffu;
                if (alphaSource == AlphaSource::TopByte)
                    alpha = v >> 24;
                else if (alphaSource == AlphaSource::Mask)
                    alpha = channels[3].extract8(v);
                dst[x] = qRgba(int(channels[0].extract8(v)), int(channels[1].extract8(v)), int(channels[2].extract8(v)),
                               int(alpha));
            }
            break;
        default:
            break;
        }
    }
}

// RLE8 and RLE4. Pixels that delta and end-of-line codes skip are undefined,
// which viewers show as transparent: here white, like every transparent part.
// Runs are clipped at the right edge; each step consumes at least two bytes.
void decodeRle(const Bytes& b, qint64 pos, const Header& h, const QVector<QRgb>& palette, QImage* image)
{
    const RowWriter writer(image, false);
    const bool rle4 = h.compression == kRle4;
    const qint64 w = h.width;
    const qint64 height = h.height;
    const int paletteSize = palette.size();
    auto colour = [&](int index) { return index < paletteSize ? palette[index] : kBlack; };
    image->fill(0xffffffffu);

    qint64 x = 0;
    qint64 y = 0;
    // Rows are written only while y is inside the image, since a delta can move y past the last
    // row. Data that ends without an end code is no error: what was decoded so far is kept.
    while (y < height && b.has(pos, 2)) {
        const int count = b.u8(pos);
        const int value = b.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            QRgb* dst = writer.row(y);
            // An RLE4 run alternates between the two halves of its byte: count 5 with value 0x12
            // draws indices 1, 2, 1, 2, 1. For RLE8 both colours are the same.
            const QRgb first = colour(rle4 ? value >> 4 : value);
            const QRgb second = colour(rle4 ? value & 0x0f : value);
            for (int i = 0; i < count && x < w; ++i, ++x)
                dst[x] = (i % 2 == 0) ? first : second;
            continue; // pixels past the right edge are dropped
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (!b.has(pos, 2))
                break;
            // A delta moves right and onward in storage order, which is upwards in the picture.
            // The offsets are unsigned, so x and y cannot become negative.
            x += b.u8(pos);
            y += b.u8(pos + 1);
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes and are padded to 4. Only the 3 data
            // bytes have to be present, so a final run that lacks its padding still decodes.
            const qint64 bytes = rle4 ? (value + 1) / 2 : value;
            const qint64 padded = bytes + (bytes & 1);
            if (!b.has(pos, bytes))
                break;
            QRgb* dst = writer.row(y);
            for (int i = 0; i < value; ++i, ++x) {
                // x keeps counting past the edge without writing, so further pixels are dropped
                // too until an end-of-line code sets it back to 0.
                if (x >= w)
                    continue;
                const int byte = b.u8(pos + (rle4 ? i / 2 : i));
                const int index = rle4 ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0f) : byte;
                dst[x] = colour(index);
            }
            pos += padded;
        }
    }
}

// Stops at the first pixel with alpha; an image whose alpha is zero throughout is scanned to its
// end.
bool anyAlpha(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

// Paints a decoded icon (alpha in the top byte when it has any) onto white,
// using the AND mask when there is no alpha: white AND mask XOR colour.
void flattenIcon(const Bytes& b, qint64 maskPos, bool hasAlpha, QImage* image)
{
    const int w = image->width();
    const int h = image->height();
    // The mask has one bit per pixel, with rows padded to four bytes: a width of 33 takes (33 +
    // 31) / 32 = 2 words, or 8 bytes.
    const qint64 maskStride = ((qint64(w) + 31) / 32) * 4;
    // The last mask row may lack its padding. If the mask is incomplete it is ignored as a whole,
    // and the icon is painted opaque.
    const bool hasMask = !hasAlpha && b.has(maskPos, maskStride * (h - 1) + (w + 7) / 8);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        const uchar* mask = hasMask ? b.at(maskPos + qint64(h - 1 - y) * maskStride) : nullptr;
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            if (hasAlpha) {
                line[x] = PictureBytes::overWhite(c);
            } else if (mask && (mask[x / 8] & (0x80 >> (x % 8)))) {
                // Where the mask bit is set, black turns white, which is the ordinary transparent
                // pixel, and other colours come out inverted.
                line[x] = 0xff000000u | (~c & 0x00ffffffu);
            } else {
                line[x] = 0xff000000u | c;
            }
        }
    }
}

// Everything checked and located before a single pixel is decoded.
struct Plan {
    Header h;
    std::array<Channel, 4> channels{};
    QVector<QRgb> palette;
    // Position of the first stored row, counted from the start of the data and not from the
    // header.
    qint64 pixels = 0;
    qint64 stride = 0;
    bool rle = false;
};

// paletteIndices: the colour table holds 16-bit indices into a metafile's
// palette (DIB_PAL_COLORS) instead of colours; only its size matters then.
bool plan(const Bytes& b, qint64 infoPos, qint64 pixelOffset, Layout layout, Plan* out, QString* error,
          bool paletteIndices = false)
{
    Header& h = out->h;
    if (!parseHeader(b, infoPos, layout, &h, error))
        return false;
    // Has to follow parseHeader, which sets the entry size from the header kind, and precede the
    // palette arithmetic that uses it.
    if (paletteIndices)
        h.paletteEntrySize = 2;
    // 24-bit pixels have a fixed byte order and need no masks; depths up to 8 go through the
    // palette.
    if (h.bitCount >= 16 && h.bitCount != 24 && !makeChannels(h, &out->channels, error))
        return false;

    // For a file with a 40-byte header this is 14 + 40 = 54, or 66 when three separate masks
    // follow the header.
    const qint64 paletteStart = infoPos + h.size + h.maskBytesAfterHeader;
    // A zero offset is taken to mean "right after the palette", as for a packed DIB.
    const bool offsetGiven = layout == Layout::File && pixelOffset != 0;
    // An offset past the end of the file does not make room for a palette there.
    const qint64 paletteLimit = offsetGiven ? qMin(pixelOffset, b.size()) : b.size();
    if (offsetGiven && pixelOffset < paletteStart)
        return refuse<bool>(error, tr("The bitmap's pixel data offset points into its header."));

    QVector<QRgb>& palette = out->palette;
    qint64 declaredEntries = 0;
    if (h.bitCount <= 8) {
        const qint64 maxColours = qint64(1) << h.bitCount;
        // The 12-byte header has no colour count, and a count of zero means a full table, so both
        // give 2, 4, 16 or 256 entries.
        declaredEntries = (h.os2 && h.size == kCoreHeaderSize) || h.coloursUsed == 0 ? maxColours : h.coloursUsed;
        const qint64 available = (paletteLimit - paletteStart) / h.paletteEntrySize;
        // More entries than the depth can index are tolerated if they are really there. An 8-bit
        // bitmap declaring 300 keeps the first 256, yet the 300 still count when the pixels are
        // located behind the table.
        if (declaredEntries > maxColours && (declaredEntries > kMaxDeclaredColours || declaredEntries > available))
            return refuse<bool>(error,
                                tr("The bitmap declares an invalid palette of %1 colours.").arg(declaredEntries));
        // Writers that store a short palette still meant the entries they stored.
        const qint64 used = qMin(qMin(declaredEntries, maxColours), available);
        if (used <= 0)
            return refuse<bool>(error, tr("The bitmap has no room for its palette."));
        palette.resize(int(used));
        // Indices are two bytes each: there are no colours to read.
        for (int i = 0; i < used && !paletteIndices; ++i) {
            const uchar* p = b.at(paletteStart + qint64(i) * h.paletteEntrySize);
            palette[i] = qRgb(p[2], p[1], p[0]);
        }
    } else if (!offsetGiven) {
        if (h.coloursUsed > kMaxDeclaredColours)
            return refuse<bool>(error, tr("The bitmap declares an invalid palette of %1 colours.").arg(h.coloursUsed));
        // Above 8 bits the table is unused for decoding, but it still lies in front of the pixels
        // and must be stepped over when no offset is given.
        declaredEntries = h.coloursUsed;
    }

    qint64& pixels = out->pixels;
    // Uses the declared count, not the number of entries kept, because the pixels start behind the
    // table as declared.
    pixels = offsetGiven ? pixelOffset : paletteStart + declaredEntries * h.paletteEntrySize;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4
    // words, or 16 bytes, of which 15 hold pixels.
    const qint64 stride = ((h.width * h.bitCount + 31) / 32) * 4;
    out->rle = rle;
    out->stride = stride;
    if (!rle) {
        // The last row may lack its padding; many writers stop there.
        const qint64 needed = stride * (h.height - 1) + (h.width * h.bitCount + 7) / 8;
        // Metafile writers often store fewer colours than they declare; then the
        // pixels end the bitmap.
        if (layout == Layout::MetafileDib && !b.has(pixels, needed) && b.size() - needed >= paletteStart)
            pixels = b.size() - needed;
        if (!b.has(pixels, needed))
            return refuse<bool>(error, tr("The bitmap's pixel data is truncated."));
    } else if (!b.has(pixels, 0)) {
        // The length of a compressed stream is not known in advance, so only its start is checked
        // here; decodeRle tests the rest as it reads.
        return refuse<bool>(error, tr("The bitmap's pixel data lies outside the file."));
    }
    // The AND mask is found by adding stride times height to the pixel position, which holds only
    // for uncompressed rows.
    if (layout == Layout::IconEntry && rle)
        return refuse<bool>(error, tr("Compressed icon images are not supported."));
    return true;
}

// Shared path of the three readers: plan checks and locates, one of the two decoders fills the
// image, and any alpha is then flattened so that callers receive an opaque RGB32 picture. A
// failure returns a null image.
QImage decode(const Bytes& b, qint64 infoPos, qint64 pixelOffset, Layout layout, QString* error)
{
    Plan p;
    if (!plan(b, infoPos, pixelOffset, layout, &p, error))
        return QImage();
    const Header& h = p.h;
    const std::array<Channel, 4>& channels = p.channels;
    const qint64 pixels = p.pixels;
    const qint64 stride = p.stride;
    const bool rle = p.rle;

    // Icons keep alpha in the reserved byte; bitmaps only through an explicit mask.
    AlphaSource alphaSource = AlphaSource::None;
    // An alpha channel of width 0 means none was declared or makeChannels dropped it; the bitmap
    // is then decoded as opaque.
    if (channels[3].bits > 0 && (h.compression == kBitfields || h.compression == kAlphaBitfields))
        alphaSource = AlphaSource::Mask;
    else if (layout == Layout::IconEntry && h.bitCount == 32 && h.compression == kRgb)
        alphaSource = AlphaSource::TopByte;
    const bool withAlpha = alphaSource != AlphaSource::None;
    QImage image(int(h.width), int(h.height), withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image, which must be caught before the decoders
    // ask for its lines.
    if (image.isNull())
        return refuse<QImage>(error, tr("Not enough memory for a %1 x %2 picture.").arg(h.width).arg(h.height));

    if (rle)
        decodeRle(b, pixels, h, p.palette, &image);
    else
        decodeUncompressed(b, pixels, stride, h, p.palette, channels, alphaSource, &image);

    // Many writers leave the alpha bytes zero; then the picture is meant opaque.
    const bool usesAlpha = withAlpha && anyAlpha(image);
    // Icons take this branch even without alpha, because their transparency may come from the AND
    // mask instead.
    if (layout == Layout::IconEntry) {
        flattenIcon(b, pixels + stride * h.height, usesAlpha, &image);
    } else if (usesAlpha) {
        image = PictureBytes::flattenOntoWhite(image);
        if (image.isNull())
            return refuse<QImage>(error, tr("Not enough memory for a %1 x %2 picture.").arg(h.width).arg(h.height));
    } else if (withAlpha) {
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xff000000u;
        }
    }
    // This changes the format label without converting pixels, which is why zero alpha bytes were
    // filled with 0xff first: RGB32 expects them set.
    if (withAlpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

namespace BmpReader {

bool looksLikeBmpFile(QByteArrayView data)
{
    return data.size() >= 2 && ((data[0] == 'B' && data[1] == 'M') || (data[0] == 'B' && data[1] == 'A'));
}

bool looksLikeDib(QByteArrayView data)
{
    // Packed bitmaps have no signature, so the header fields must serve. Sixteen bytes reach just
    // past the bit count. OS/2 and 12-byte headers are not recognised here, although readDib can
    // decode them.
    const Bytes b(data);
    if (!b.has(0, 16))
        return false;
    const quint32 size = b.u32(0);
    const quint16 planes = b.u16(12);
    const quint16 bitCount = b.u16(14);
    return isWindowsInfoSize(size) && planes == 1
           && (bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24
               || bitCount == 32);
}

QImage readBmpFile(QByteArrayView data, QString* error)
{
    const Bytes b(data);
    qint64 fileHeader = 0;
    // An OS/2 bitmap array: take its first bitmap, whose offsets count from the start.
    if (b.has(0, 2) && b.u8(1) == 'A') {
        // The array header takes 14 bytes, and the first bitmap's own file header follows it. Its
        // pixel offset still counts from the start of the data, so it is passed on unchanged.
        fileHeader = kFileHeaderSize;
        if (!b.has(fileHeader, 2) || b.u8(fileHeader) != 'B' || b.u8(fileHeader + 1) != 'M')
            return refuse<QImage>(error, tr("Only OS/2 bitmap arrays holding bitmaps are supported."));
    }
    if (!b.has(fileHeader, kFileHeaderSize))
        return refuse<QImage>(error, tr("The bitmap is truncated before its header."));
    // bfSize is often wrong and is ignored; bfOffBits locates the pixels.
    const qint64 pixelOffset = b.u32(fileHeader + 10);
    return decode(b, fileHeader + kFileHeaderSize, pixelOffset, Layout::File, error);
}

QImage readDib(QByteArrayView data, QString* error)
{
    // With an offset of 0 the pixels are taken to follow the palette.
    return decode(Bytes(data), 0, 0, Layout::PackedDib, error);
}

QImage readIconDib(QByteArrayView data, QString* error)
{
    return decode(Bytes(data), 0, 0, Layout::IconEntry, error);
}

// Runs the same checks as decoding but allocates no image. For compressed data, true means that
// the header, palette and start of the pixels are in order, not that the stream is complete.
bool checkDib(QByteArrayView data, bool paletteIndices)
{
    Plan p;
    return plan(Bytes(data), 0, 0, Layout::MetafileDib, &p, nullptr, paletteIndices);
}

bool peekIconDib(QByteArrayView data, DibInfo* info)
{
    // Reads the header alone, so a true result says nothing about palette or pixels. The height
    // reported is that of the picture without its mask, and info is left untouched on failure.
    Header h;
    if (!parseHeader(Bytes(data), 0, Layout::IconEntry, &h, nullptr))
        return false;
    info->width = int(h.width);
    info->height = int(h.height);
    info->bitCount = h.bitCount;
    return true;
}

} // namespace BmpReader
