// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/PngBands.h"

#include "platform/Job.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kBytesPerPixel = 3;

void PutChunk(QByteArray& file, const char type[4], const QByteArray& data)
{
    uchar length[4];
    qToBigEndian(static_cast<quint32>(data.size()), length);
    file.append(reinterpret_cast<const char*>(length), 4);
    const qsizetype start = file.size();
    file.append(type, 4);
    file.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.constData() + start), static_cast<uInt>(4));
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<z_size_t>(data.size()));
    uchar sum[4];
    qToBigEndian(static_cast<quint32>(crc), sum);
    file.append(reinterpret_cast<const char*>(sum), 4);
}

QByteArray BigEndian32(quint32 v)
{
    uchar bytes[4];
    qToBigEndian(v, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row as RGB bytes.
void RgbRow(const QImage& picture, int y, uchar* out)
{
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
        out[3 * x] = static_cast<uchar>(qRed(line[x]));
        out[3 * x + 1] = static_cast<uchar>(qGreen(line[x]));
        out[3 * x + 2] = static_cast<uchar>(qBlue(line[x]));
    }
}

// Appends the row under the filter whose bytes sum smallest as signed values, the
// usual choice of encoders. Each filter runs as a loop of its own so that it stays tight.
void FilterRow(const uchar* row, const uchar* above, int length, QByteArray& out, std::vector<uchar>& scratch)
{
    std::vector<uchar> none;
    if (!above) {
        none.assign(static_cast<std::size_t>(length), 0);
        above = none.data();
    }
    scratch.resize(5 * static_cast<std::size_t>(length));
    uchar* f[5];
    for (int type = 0; type < 5; ++type)
        f[type] = scratch.data() + static_cast<std::size_t>(type) * static_cast<std::size_t>(length);
    long sums[5] = {0, 0, 0, 0, 0};
    const auto cost = [](uchar v) { return v < 128 ? long{v} : long{256 - v}; };
    for (int i = 0; i < length; ++i) {
        const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
        const int b = above[i];
        const int c = i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
        const int x = row[i];
        f[0][i] = static_cast<uchar>(x);
        f[1][i] = static_cast<uchar>(x - a);
        f[2][i] = static_cast<uchar>(x - b);
        f[3][i] = static_cast<uchar>(x - (a + b) / 2);
        f[4][i] = static_cast<uchar>(x - Paeth(a, b, c));
        for (int type = 0; type < 5; ++type)
            sums[type] += cost(f[type][i]);
    }
    int best = 0;
    for (int type = 1; type < 5; ++type)
        if (sums[type] < sums[best])
            best = type;
    out += static_cast<char>(best);
    out.append(reinterpret_cast<const char*>(f[best]), length);
}

int BandRows(int height)
{
    const int threads = ExportPieces();
    return std::max(16, (height + 4 * threads - 1) / (4 * threads));
}

struct Band {
    QByteArray packed;
    uLong adler = 1;
    z_size_t rawLength = 0;
    bool ok = false;
};

} // namespace

int ExportPieces()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int PngBandCount(int height)
{
    return (height + BandRows(height) - 1) / BandRows(height);
}

namespace {
// Deflates all of raw into packed, which has room for it, a piece at a time so that a
// Cancel is seen between pieces; the last piece ends with finish. Returns deflate's last
// result, or Z_OK when stopped before the end.
int DeflateInPieces(z_stream& z, QByteArray& raw, QByteArray& packed, int finish, const std::function<bool()>& stop)
{
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    qsizetype left = raw.size();
    for (;;) {
        const qsizetype piece = std::min(left, kPiece);
        z.avail_in = static_cast<uInt>(piece);
        left -= piece;
        const int end = deflate(&z, left == 0 ? finish : Z_NO_FLUSH);
        if (left == 0 || end != Z_OK)
            return end;
        if (stop()) {
            z.avail_in = static_cast<uInt>(left);
            return Z_OK;
        }
    }
}
} // namespace

QByteArray EncodePngInBands(const QImage& image, const std::function<bool()>& stop,
                            const std::function<void()>& bandDone)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return QByteArray();
    const int width = picture.width();
    const int height = picture.height();
    const int rowBytes = width * kBytesPerPixel;
    const int rows = BandRows(height);
    const int count = PngBandCount(height);
    std::vector<Band> bands(static_cast<std::size_t>(count));
    ParallelFor(bands.size(), stop, [&](std::size_t b) {
        Band& band = bands[b];
        const int top = static_cast<int>(b) * rows;
        const int bottom = std::min(height, top + rows);
        QByteArray raw;
        raw.reserve(qsizetype{bottom - top} * (rowBytes + 1));
        std::vector<uchar> above(static_cast<std::size_t>(rowBytes));
        std::vector<uchar> row(static_cast<std::size_t>(rowBytes));
        std::vector<uchar> scratch;
        if (top > 0)
            RgbRow(picture, top - 1, above.data());
        for (int y = top; y < bottom; ++y) {
            // A Cancel is seen within a row, not at the end of the band.
            if (stop())
                return;
            RgbRow(picture, y, row.data());
            FilterRow(row.data(), y > 0 ? above.data() : nullptr, rowBytes, raw, scratch);
            std::swap(row, above);
        }
        band.rawLength = static_cast<z_size_t>(raw.size());
        band.adler = adler32_z(1, reinterpret_cast<const Bytef*>(raw.constData()), band.rawLength);
        // Raw deflate, flushed to a byte boundary so that the bands join end to end;
        // only the last one closes the stream.
        z_stream z{};
        // Level 3 packs these pictures as tightly as the default at half its time.
        if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        band.packed.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(raw.size())) + 16));
        const bool lastBand = b + 1 == bands.size();
        const int end = DeflateInPieces(z, raw, band.packed, lastBand ? Z_FINISH : Z_SYNC_FLUSH, stop);
        band.ok = end == (lastBand ? Z_STREAM_END : Z_OK) && z.avail_in == 0 && !stop();
        band.packed.resize(static_cast<qsizetype>(z.total_out));
        // Room was made for the worst case; all bands are held until they are joined.
        band.packed.squeeze();
        deflateEnd(&z);
        if (bandDone && band.ok)
            bandDone();
    });
    if (stop())
        return QByteArray();

    QByteArray stream("\x78\x9C", 2);
    uLong adler = 1;
    for (const Band& band : bands) {
        if (!band.ok)
            return QByteArray();
        stream += band.packed;
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
    }
    stream += BigEndian32(static_cast<quint32>(adler));

    QByteArray file("\x89PNG\r\n\x1A\n", 8);
    QByteArray header = BigEndian32(static_cast<quint32>(width)) + BigEndian32(static_cast<quint32>(height));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, adaptive filters, no interlace
    PutChunk(file, "IHDR", header);
    // The picture's resolution, as the toolkit's writer records it.
    QByteArray density = BigEndian32(static_cast<quint32>(picture.dotsPerMeterX()))
                         + BigEndian32(static_cast<quint32>(picture.dotsPerMeterY()));
    density += '\x01';
    PutChunk(file, "pHYs", density);
    PutChunk(file, "IDAT", stream);
    stream.clear();
    PutChunk(file, "IEND", QByteArray());
    return file;
}
