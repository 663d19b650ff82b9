// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "canvas/MetafileFormat.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"
#include "canvas/PngHeader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>

#ifdef Q_OS_UNIX
#include <zlib.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The full corpus lies outside the tree and is optional; the pictures in the tree
// are a public-domain part of it and are always read.
const QString kCorpus = QStringLiteral(GYRANO_SHARED_DIR "/corpus/pictures");
const QString kTestData = QStringLiteral(GYRANO_DATA_DIR);
// Rows for the pictures in the tree are built from this folder, and sameBitmapEncodedDifferently
// and the link and rename tests read single files from it by name.
const QString kBmpSuite = kTestData + QStringLiteral("/bmpsuite");
const char kNoCorpus[] = "The full picture corpus is not there (" GYRANO_SHARED_DIR "/corpus/pictures); "
                         "only the pictures in tests/data were read.";
// Marks a reference decoded by Qt's BMP reader instead of ours.
const QString kQtPrefix = QStringLiteral("qt:");

// The tests open root + '/' + path. The status "valid" sends a file to validFiles; anything else,
// including an unexpected word in the manifest, sends it to doubtfulFiles.
struct CorpusFile {
    QString root;
    QString path;
    QString status;
};

// The pictures in the tree (good ones under g/, damaged ones under b/), then the
// corpus's when it is there.
QList<CorpusFile> corpusFiles()
{
    QList<CorpusFile> files;
    for (const QString& kind : {QStringLiteral("g"), QStringLiteral("b")}) {
        const QString status = kind == QLatin1String("g") ? QStringLiteral("valid") : QStringLiteral("malformed");
        for (const QString& name : QDir(kBmpSuite + QLatin1Char('/') + kind).entryList(QDir::Files, QDir::Name))
            files.append({kTestData, QStringLiteral("bmpsuite/") + kind + QLatin1Char('/') + name, status});
    }
    QFile manifest(kCorpus + QStringLiteral("/MANIFEST.tsv"));
    // A missing manifest is not an error: the pictures in the tree are already in the list and are
    // returned alone.
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        return files;
    while (!manifest.atEnd()) {
        // Columns are split at tabs. The path is the first and the status the fourth, so a line
        // with fewer than four fields gives no entry. trimmed() takes the line end off, which
        // would otherwise stick to the last field.
        const QList<QByteArray> fields = manifest.readLine().trimmed().split('\t');
        if (fields.size() >= 4)
            files.append({kCorpus, QString::fromUtf8(fields[0]), QString::fromUtf8(fields[3])});
    }
    return files;
}

// The prefix tells rows apart when the same relative path exists under both roots.
QString rowName(const CorpusFile& f)
{
    return (f.root == kTestData ? QStringLiteral("tree ") : QStringLiteral("corpus ")) + f.path;
}

// Little-endian fields, zero past the end.
quint32 le(const QByteArray& d, int pos, int count)
{
    // Bytes are taken from the highest position down, so the one at pos ends up lowest: 34 12 with
    // count 2 gives 0x12, then 0x1234. Positions past the end count as 0, which lets headerSize
    // read fields of a short file without length checks. pos must not be negative.
    quint32 v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = v << 8 | quint8(pos + i < d.size() ? d.at(pos + i) : 0);
    return v;
}
quint16 u16(const QByteArray& d, int pos)
{
    return quint16(le(d, pos, 2));
}
// The cast keeps the bit pattern, so a stored height of 0xfffffff0 comes back as -16, which is how
// top-down bitmaps are recognised.
qint32 i32(const QByteArray& d, int pos)
{
    return qint32(le(d, pos, 4));
}

// The size a file's own header states, read here independently of the readers.
// Invalid when the header does not state one (a WMF without placeable header).
QSize headerSize(const QByteArray& d)
{
    if (d.startsWith("BM") || d.startsWith("BA")) {
        // In a "BA" bitmap array the ordinary file header follows a 14-byte array header, so the
        // info header starts at 14 + 14 = 28.
        const int info = d.startsWith("BA") ? 28 : 14;
        // An info header of 12 bytes is the OS/2 core header, whose width and height are 16-bit
        // fields. The longer headers use 32 bits for each.
        if (i32(d, info) == 12)
            return QSize(u16(d, info + 4), u16(d, info + 6));
        // A negative height means that the rows are stored top-down. The picture's height is its
        // absolute value.
        return QSize(i32(d, info + 4), std::abs(i32(d, info + 8)));
    }
    // Without the 14-byte file header the info header starts at 0, and its first field, its own
    // length, is the only thing to recognise it by.
    if (i32(d, 0) == 40 || i32(d, 0) == 108 || i32(d, 0) == 124) // header-less DIB
        return QSize(i32(d, 4), std::abs(i32(d, 8)));
    if (u16(d, 0) == 0 && (u16(d, 2) == 1 || u16(d, 2) == 2)) { // icon directory
        // The picture expected from an icon or cursor file is its entry with the largest area; of
        // equally large entries the first one stays, because the comparison is strict. With no
        // entries the size stays invalid.
        QSize best;
        for (int i = 0; i < u16(d, 4); ++i) {
            // Each side is one byte in the directory, and 0 stands for 256, the side that does not
            // fit in it.
            const int w = le(d, 6 + 16 * i, 1) ? int(le(d, 6 + 16 * i, 1)) : 256;
            const int h = le(d, 7 + 16 * i, 1) ? int(le(d, 7 + 16 * i, 1)) : 256;
            if (qint64(w) * h > qint64(best.width()) * best.height())
                best = QSize(w, h);
        }
        return best;
    }
    // The bounding box is left, top, right, bottom at 6, 8, 10 and 12, signed, in units of which
    // the field at 14 gives the number per inch. A box 1000 units wide at 1440 units per inch
    // gives 1000 * 96 / 1440 = 66.7, rounded to 67 pixels. The absolute value covers boxes with
    // swapped edges.
    if (quint32(i32(d, 0)) == 0x9ac6cdd7u) { // placeable WMF, 96 dpi
        const double inch = u16(d, 14);
        const double w = std::abs(qint16(u16(d, 10)) - qint16(u16(d, 6))) * 96.0 / inch;
        const double h = std::abs(qint16(u16(d, 12)) - qint16(u16(d, 8))) * 96.0 / inch;
        return QSize(int(std::lround(w)), int(std::lround(h)));
    }
    // 2540 hundredths of a millimetre make an inch, so a frame 10000 wide gives 10000 * 96 / 2540
    // = 377.95, rounded to 378 pixels. The signature at 40 is checked too, since a first field of
    // 1 alone says little.
    if (i32(d, 0) == 1 && d.mid(40, 4) == " EMF") { // frame in 0.01 mm, 96 dpi
        const double w = (i32(d, 32) - i32(d, 24)) * 96.0 / 2540.0;
        const double h = (i32(d, 36) - i32(d, 28)) * 96.0 / 2540.0;
        return QSize(int(std::lround(w)), int(std::lround(h)));
    }
    // For GIF and JPEG the expected size is what Qt reads from the header; these two formats are
    // not parsed here.
    if (d.startsWith("GIF") || d.startsWith("\xff\xd8")) {
        QBuffer buffer;
        buffer.setData(d);
        return QImageReader(&buffer).size();
    }
    // PNG also ends here. validFiles then only asks that the picture is not empty.
    return QSize();
}

// Valid files that no common reader supports; they must be refused cleanly.
const QHash<QString, QString>& knownRefused()
{
    // Keys are paths relative to the root, exactly as validFiles looks them up; the value goes
    // into the message when such a file loads after all.
    static const QHash<QString, QString> files = {
        {QStringLiteral("jpeg/libjpeg-turbo/monkey12.jpg"), QStringLiteral("12-bit JPEG")},
        {QStringLiteral("emf/libuemf/test_libuemf_p_ref.emf"), QStringLiteral("EMF+ records only")},
    };
    return files;
}

// Counts the pixels that are not exactly white. The division rounds down, so a test for more than
// 0 asks for a whole percent: 50 pixels of a 100 x 50 picture, while 49 still give 0. A null image
// gives 0, so it fails every such test without a division by zero.
int inkPercent(const QImage& image)
{
    if (image.isNull())
        return 0;
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != qRgb(255, 255, 255);
    return int(ink * 100 / (qint64(image.width()) * image.height()));
}

// Overwrites bytes in place and never grows the array: pos + 2 must lie within it, and pos + 4 for
// put32.
void put16(QByteArray* d, int pos, quint16 v)
{
    qToLittleEndian(v, d->data() + pos);
}
void put32(QByteArray* d, int pos, quint32 v)
{
    qToLittleEndian(v, d->data() + pos);
}

// A BITMAPFILEHEADER and BITMAPINFOHEADER, then the palette and the pixels.
QByteArray bmp(qint32 width, qint32 height, int bitCount, quint32 compression, const QByteArray& palette,
               const QByteArray& pixels)
{
    // 14 bytes of file header and 40 of info header. Nothing checks that the arguments fit
    // together, and the tests of damaged files depend on that: they state huge sizes with few
    // pixel bytes or none. Fields not set below stay 0.
    QByteArray d(54, '\0');
    d[0] = 'B';
    d[1] = 'M';
    put32(&d, 2, quint32(54 + palette.size() + pixels.size()));
    // The offset of the pixels. The palette lies between headers and pixels, so with the 12 bytes
    // of kPalette it is 66.
    put32(&d, 10, quint32(54 + palette.size()));
    put32(&d, 14, 40);
    put32(&d, 18, quint32(width));
    // The cast keeps the bits of a negative height, so callers can ask for INT_MIN.
    put32(&d, 22, quint32(height));
    put16(&d, 26, 1);
    put16(&d, 28, quint16(bitCount));
    put32(&d, 30, compression);
    // The colour count, at four bytes a colour: 3 for kPalette, although 8 bits a pixel could
    // address 256.
    put32(&d, 46, quint32(palette.size() / 4));
    return d + palette + pixels;
}

// Each entry is blue, green, red and an unused byte. The length has to be given because the first
// byte is already a zero, where a plain C string would end.
const QByteArray kPalette = QByteArray("\x00\xff\x00\x00" // 0 green
                                       "\x00\x00\xff\x00" // 1 red
                                       "\xff\x00\x00\x00", // 2 blue
                                       12);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A WMF around the given records; with the placeable header it is 100 x 50
// pixels at 96 dpi.
QByteArray wmf(const QList<QByteArray>& records, bool placeable = true)
{
    // 22 bytes of placeable header and 18 of the standard one. Both are always filled in, and the
    // first 22 are cut off at the end when no placeable header is wanted. Left and top of the box
    // stay 0.
    QByteArray d(22 + 18, '\0');
    put32(&d, 0, 0x9ac6cdd7u);
    put16(&d, 10, 100); // bounding box right
    put16(&d, 12, 50); // and bottom
    put16(&d, 14, 96); // units per inch
    // The checksum is the XOR of the ten 16-bit words before it, so those fields must be set
    // first. Here 0xcdd7 ^ 0x9ac6 ^ 100 ^ 50 ^ 96 gives 0x5727.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= quint16(quint8(d[2 * i]) | quint8(d[2 * i + 1]) << 8);
    put16(&d, 20, checksum);
    put16(&d, 22, 1); // memory metafile
    put16(&d, 24, 9); // header words
    put16(&d, 26, 0x300); // version
    put16(&d, 32, 4); // objects
    QByteArray body;
    // The header must state the longest record in 16-bit words. It starts at 3 because the end
    // record added below has that length even when there are no other records.
    int longest = 3;
    for (const QByteArray& r : records) {
        body += r;
        longest = qMax(longest, int(r.size() / 2));
    }
    put32(&d, 34, quint32(longest));
    // The end record: a length of 3 words and function 0. The explicit length keeps its zero
    // bytes.
    body += QByteArray("\x03\x00\x00\x00\x00\x00", 6);
    // The file size is in words and counts from the standard header, so the 22 placeable bytes are
    // left out whether or not they are written.
    put32(&d, 28, quint32((18 + body.size()) / 2));
    return (placeable ? d : d.mid(22)) + body;
}

// A record is its length in words (4 bytes), the function (2 bytes), the parameters and the tail.
// The parameters are written in the order given, and WMF stores them in reverse of the drawing
// call's order, so a size is passed as {height, width}.
QByteArray wmfRecord(quint16 function, const QList<qint16>& params, const QByteArray& tail = {})
{
    QByteArray r(6 + 2 * params.size(), '\0');
    for (int i = 0; i < params.size(); ++i)
        put16(&r, 6 + 2 * i, quint16(params[i]));
    r += tail;
    // Lengths are counted in 16-bit words, so an odd tail gets a zero byte. The length is written
    // only after this; two parameters without a tail give 6 + 4 = 10 bytes, stored as 5.
    if (r.size() % 2)
        r += '\0';
    put32(&r, 0, quint32(r.size() / 2));
    put16(&r, 4, function);
    return r;
}

// The nine words are the fixed part of the font: height, width, two angles, a weight of 400 and
// flags packed two to a word. The face name fills a field of 32 bytes, padded with zeros.
QByteArray wmfFont(qint16 height, qint16 width)
{
    QByteArray face("Sans");
    face.resize(32, '\0');
    return wmfRecord(0x02fb, {height, width, 0, 0, 400, 0, 0, 0, 0}, face);
}

QByteArray wmfText(const QByteArray& text)
{
    QByteArray padded = text;
    if (padded.size() % 2)
        padded += '\0';
    QByteArray r = wmfRecord(0x0521, {qint16(text.size())}, padded + QByteArray(4, '\0'));
    // The position comes after text of varying length, so it is patched in from the end. The
    // padding above keeps the record even, so wmfRecord adds nothing and the last four bytes
    // really are y and x.
    put16(&r, r.size() - 4, 30); // y
    put16(&r, r.size() - 2, 10); // x
    return r;
}

// Pixels are listed from the top row down, left to right: at width 4, index 5 is x 1, y 1. The
// list must hold whole rows, since the height is the count divided by the width.
QImage fromPixels(int width, const QList<QRgb>& pixels)
{
    QImage image(width, int(pixels.size()) / width, QImage::Format_RGB32);
    for (int i = 0; i < pixels.size(); ++i)
        image.setPixel(i % width, i / width, pixels[i]);
    return image;
}

// A copy of the bytes that ends where readable memory ends, so that reading one
// byte past them faults in any build.
class GuardedBytes
{
public:
    explicit GuardedBytes(const QByteArray& data)
    {
        const qsizetype page = sysconf(_SC_PAGESIZE);
        // The data's length rounded up to whole pages, followed by one more page as the guard.
        // With pages of 4096 bytes, 100 bytes of data give a span of 4096 and start at 3996. Empty
        // data gives a span of 0, so its pointer is the start of the guard page itself.
        const qsizetype span = (data.size() + page - 1) / page * page;
        m_size = span + page;
        void* base = mmap(nullptr, size_t(m_size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // m_base stays null here, which tells the destructor that there is nothing to unmap.
        if (base == MAP_FAILED)
            return;
        m_base = static_cast<char*>(base);
        mprotect(m_base + span, size_t(page), PROT_NONE);
        char* start = m_base + span - data.size();
        memcpy(start, data.constData(), size_t(data.size()));
        // fromRawData does not copy, so the array points into the mapping and has no terminating
        // zero after its last byte. An ordinary QByteArray has one, and it would hide a read one
        // byte too far.
        m_data = QByteArray::fromRawData(start, data.size());
    }
    // data() and any copy that shares its bytes point into this mapping, so they must not be used
    // after the object is gone.
    ~GuardedBytes()
    {
        if (m_base)
            munmap(m_base, size_t(m_size));
    }
    // Two objects with the same m_base would unmap it twice.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const QByteArray& data() const { return m_data; }

private:
    char* m_base = nullptr;
    qsizetype m_size = 0;
    QByteArray m_data;
};

// An RLE8 bitmap of the given size that only ends its lines: tiny, however large.
QByteArray emptyRle8(qint32 width, qint32 height)
{
    // Two bytes a row whatever the width: 4096 rows take 8192 bytes of codes plus 2 for the end of
    // the bitmap. No pixel is ever set, so a reader must get its size from the header alone.
    QByteArray codes;
    for (qint32 y = 0; y < height; ++y)
        codes += QByteArray("\x00\x00", 2);
    return bmp(width, height, 8, 1, kPalette, codes + QByteArray("\x00\x01", 2));
}

// A missing file ends the whole run. Going on with empty bytes would let hostileHeaders pass,
// since empty input is refused as well.
QByteArray regression(const char* name)
{
    const QByteArray data = ReadAll(kTestData + QStringLiteral("/regressions/") + QLatin1String(name));
    if (data.isEmpty())
        qFatal("tests/data/regressions/%s is missing", name);
    return data;
}

// The picture the save tests write, and the size of its file.
QImage savedPicture()
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(kBlue);
    return image;
}
// 300 pixels of 3 bytes are 900 bytes a row, already a multiple of 4, so the rows have no padding
// and the file has 54 + 180000 = 180054 bytes.
const qint64 kSavedSize = 54 + 900 * 200;

} // namespace

// Qt Test runs the slots in the order declared here and calls a slot ending in _data first, to
// fill the table of rows for the test of the same name. Each test function then runs once for each
// row and fetches its columns by name, so the names in addColumn and QFETCH must match.
class TestPictureFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so every load below happens after the
    // decoders are prepared.
    void initTestCase() { PictureFile::PrepareDecoders(); }
    void pngHeaderSize_data();
    void pngHeaderSize();
    void saveThroughLink_data();
    void saveThroughLink();
    void fullCorpus();
    void validFiles_data();
    void validFiles();
    void doubtfulFiles_data();
    void doubtfulFiles();
    void sameBitmapEncodedDifferently_data();
    void sameBitmapEncodedDifferently();
    void iconTransparencyIsWhite_data();
    void iconTransparencyIsWhite();
    void metafileHasInk_data();
    void metafileHasInk();
    void metafileUnderADecimalComma();
    void rleCodes_data();
    void rleCodes();
    void rleFileName();
    void hostileHeaders_data();
    void hostileHeaders();
    void pixelLimit_data();
    void pixelLimit();
    void decodersShareOneLimit();
    void pngIsFlattenedOntoWhite();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void hugeMetafileFrameIsScaledDown();
    void riskyMetafileText_data();
    void riskyMetafileText();
    void damagedMetafileBitmap();
    void saveRoundTrip_data();
    void saveRoundTrip();
    void saveFlattensAlpha();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveWithRoomForEveryByte();
    void saveIntoReadOnlyFolder_data();
    void saveIntoReadOnlyFolder();
};

void TestPictureFile::fullCorpus()
{
    // Does no checks of its own: its only result is a skip in the report, so that a run on the
    // pictures in the tree alone is visible as such. Without it the missing rows would go
    // unnoticed.
    if (!QFile::exists(kCorpus + QStringLiteral("/MANIFEST.tsv")))
        QSKIP(kNoCorpus);
}

void TestPictureFile::validFiles_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    for (const CorpusFile& f : corpusFiles()) {
        if (f.status == QLatin1String("valid"))
            QTest::newRow(qPrintable(rowName(f))) << f.root << f.path;
    }
}

void TestPictureFile::validFiles()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QString error;
    // The error text is used in both directions: it explains an unexpected failure, and for the
    // files known to be refused it must not be empty.
    const QImage image = PictureFile::Load(root + QLatin1Char('/') + path, &error);
    if (knownRefused().contains(path)) {
        QVERIFY2(image.isNull(), qPrintable(knownRefused().value(path) + QStringLiteral(" unexpectedly loaded")));
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // The expected size comes from this test's own parsing of the bytes, so a reader that mistakes
    // a header field does not confirm itself.
    const QSize expected = headerSize(ReadAll(root + QLatin1Char('/') + path));
    if (expected.isValid())
        QCOMPARE(image.size(), expected);
    else
        QVERIFY(!image.size().isEmpty());
}

void TestPictureFile::doubtfulFiles_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    for (const CorpusFile& f : corpusFiles()) {
        // Everything not marked valid comes here, with its status in the row's name.
        if (f.status != QLatin1String("valid"))
            QTest::newRow(qPrintable(f.status + QLatin1Char(' ') + rowName(f))) << f.root << f.path;
    }
}

// Malformed and questionable files: loading or refusing are both fine, but
// nothing may crash, hang, or come back half-made.
void TestPictureFile::doubtfulFiles()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QString error;
    const QImage image = PictureFile::Load(root + QLatin1Char('/') + path, &error);
    if (image.isNull()) {
        QVERIFY(!error.isEmpty());
    } else {
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // A damaged file that loads is still held to the size limit.
        QVERIFY(PictureFile::SizeAllowed(image.width(), image.height()));
    }
    // The same bytes from memory give the same answer.
    const QImage again = PictureFile::LoadFromData(ReadAll(root + QLatin1Char('/') + path));
    // Only loading or refusing is compared, not the pixels.
    QCOMPARE(again.isNull(), image.isNull());
}

void TestPictureFile::sameBitmapEncodedDifferently_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reference");
    const QString g = QStringLiteral("g/");
    const QString rgb24 = g + QStringLiteral("rgb24.bmp");
    const QString pal8 = g + QStringLiteral("pal8.bmp");
    const QString pal4 = g + QStringLiteral("pal4.bmp");
    const QString rgb16 = g + QStringLiteral("rgb16.bmp");
    struct Row {
        const char* name;
        QString path;
        QString reference;
    };
    // The first rows load two encodings of one picture with the same code, so a mistake common to
    // both would pass. The rows against Qt cover that by decoding the file a second time with a
    // separate reader.
    const Row rows[] = {
        {"pal8 rle8", g + QStringLiteral("pal8rle.bmp"), pal8},
        {"pal8 top-down", g + QStringLiteral("pal8topdown.bmp"), pal8},
        {"pal8 no colour count", g + QStringLiteral("pal8-0.bmp"), pal8},
        {"pal8 os2 core header", g + QStringLiteral("pal8os2.bmp"), pal8},
        {"pal8 v4 header", g + QStringLiteral("pal8v4.bmp"), pal8},
        {"pal8 v5 header", g + QStringLiteral("pal8v5.bmp"), pal8},
        {"pal4 rle4", g + QStringLiteral("pal4rle.bmp"), pal4},
        {"rgb24 with palette", g + QStringLiteral("rgb24pal.bmp"), rgb24},
        {"rgb32", g + QStringLiteral("rgb32.bmp"), rgb24},
        {"rgb32 bitfields", g + QStringLiteral("rgb32bf.bmp"), rgb24},
        {"rgb32 default bitfields", g + QStringLiteral("rgb32bfdef.bmp"), rgb24},
        {"rgb16 default bitfields", g + QStringLiteral("rgb16bfdef.bmp"), rgb16},
        {"rgb16-565 with palette", g + QStringLiteral("rgb16-565pal.bmp"), g + QStringLiteral("rgb16-565.bmp")},
        // Qt's own reader agrees wherever it needs no scaling of colour fields.
        {"rgb24 against Qt", rgb24, kQtPrefix + rgb24},
        {"pal8 against Qt", pal8, kQtPrefix + pal8},
        {"pal4 against Qt", pal4, kQtPrefix + pal4},
        {"pal1 against Qt", g + QStringLiteral("pal1.bmp"), kQtPrefix + g + QStringLiteral("pal1.bmp")},
        {"pal8 rle8 against Qt", g + QStringLiteral("pal8rle.bmp"), kQtPrefix + g + QStringLiteral("pal8rle.bmp")},
        {"rgb32 bitfields against Qt", g + QStringLiteral("rgb32bf.bmp"),
         kQtPrefix + g + QStringLiteral("rgb32bf.bmp")},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.path << r.reference;
}

void TestPictureFile::sameBitmapEncodedDifferently()
{
    QFETCH(QString, path);
    QFETCH(QString, reference);
    const QImage image = PictureFile::Load(kBmpSuite + QLatin1Char('/') + path);
    // The prefix is cut off to get the path, and "BMP" fixes the format rather than leaving Qt to
    // detect it. Images of different formats never compare equal, so Qt's result is converted to
    // the format that Load returns.
    const QImage expected = reference.startsWith(kQtPrefix)
                                ? QImage(kBmpSuite + QLatin1Char('/') + reference.mid(kQtPrefix.size()), "BMP")
                                      .convertToFormat(QImage::Format_RGB32)
                                : PictureFile::Load(kBmpSuite + QLatin1Char('/') + reference);
    QVERIFY(!image.isNull());
    QVERIFY(!expected.isNull());
    QCOMPARE(image, expected);
}

void TestPictureFile::iconTransparencyIsWhite_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("transparent");
    QTest::addColumn<QPoint>("opaque");
    // A skip in the data function skips the test itself, so it is never run without rows.
    if (!QDir(kCorpus).exists())
        QSKIP(kNoCorpus);
    // The first point is a pixel the icon leaves transparent, the second one it paints black.
    // Checking both catches a mask that is ignored as well as one that is applied the wrong way
    // round.
    QTest::newRow("alpha channel") << QStringLiteral("cur/faint/24bipp-6x6.cur") << QPoint(0, 0) << QPoint(1, 1);
    QTest::newRow("AND mask") << QStringLiteral("ico/pillow/hopper_mask.ico") << QPoint(0, 0) << QPoint(4, 0);
    QTest::newRow("cursor") << QStringLiteral("cur/pillow/deerstalker.cur") << QPoint(7, 0) << QPoint(0, 1);
}

void TestPictureFile::iconTransparencyIsWhite()
{
    QFETCH(QString, path);
    QFETCH(QPoint, transparent);
    QFETCH(QPoint, opaque);
    const QImage image = PictureFile::Load(kCorpus + QLatin1Char('/') + path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixel(transparent), kWhite);
    QCOMPARE(image.pixel(opaque), qRgb(0, 0, 0));
}

void TestPictureFile::metafileHasInk_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minInkPercent");
    if (!QDir(kCorpus).exists())
        QSKIP(kNoCorpus);
    // The least share of pixels that must not be white. A metafile that is read but draws nothing
    // gives a blank page with 0 percent, and the size alone would not show that.
    QTest::newRow("wmf circle") << QStringLiteral("wmf/pillow/drawing.wmf") << 50;
    QTest::newRow("wmf van") << QStringLiteral("wmf/libwmf/2doorvan.wmf") << 10;
    QTest::newRow("wmf text") << QStringLiteral("wmf/libwmf/text.wmf") << 3;
    QTest::newRow("wmf with regions") << QStringLiteral("wmf/libuemf/test_libuemf_ref.wmf") << 3;
    QTest::newRow("emf circle") << QStringLiteral("emf/pillow/drawing.emf") << 50;
    QTest::newRow("emf chart") << QStringLiteral("emf/libemf2svg/test-037.emf") << 5;
    QTest::newRow("emf test page") << QStringLiteral("emf/libuemf/test_libuemf_ref.emf") << 3;
}

// The C library's numbers follow the user's locale once the application has set it.
void TestPictureFile::metafileUnderADecimalComma()
{
    if (!QDir(kCorpus).exists())
        QSKIP(kNoCorpus);
    // With nullptr setlocale only reports the current setting. A later call may overwrite the
    // string it returns, so it is copied before the locale is changed.
    const QByteArray old = std::setlocale(LC_NUMERIC, nullptr);
    // A call that fails leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "sv_SE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("no locale with a decimal comma is installed");
    QString error;
    const QImage image = PictureFile::Load(kCorpus + QStringLiteral("/emf/pillow/drawing.emf"), &error);
    // The locale belongs to the whole process and must be put back before a check can return from
    // here; otherwise a failure would change the tests that follow.
    std::setlocale(LC_NUMERIC, old.constData());
    // This also covers a failed load, since a null image has 0 percent ink.
    QVERIFY2(inkPercent(image) >= 50, qPrintable(error));
}

void TestPictureFile::metafileHasInk()
{
    QFETCH(QString, path);
    QFETCH(int, minInkPercent);
    QString error;
    const QImage image = PictureFile::Load(kCorpus + QLatin1Char('/') + path, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QVERIFY2(inkPercent(image) >= minInkPercent, qPrintable(QString::number(inkPercent(image))));
    // Both drawings are a red circle in the middle. The bounds leave room for differences in shade
    // but catch swapped red and blue.
    if (path.endsWith(QLatin1String("drawing.wmf")) || path.endsWith(QLatin1String("drawing.emf"))) {
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        QVERIFY2(qRed(centre) > 200 && qGreen(centre) < 60 && qBlue(centre) < 60, "the circle is not red");
    }
}

void TestPictureFile::rleCodes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    // Rows run bottom-up. Skipped pixels are white, not palette entry 0 (green).
    const QByteArray rle8("\x02\x01" // two red
                          "\x00\x02\x01\x00" // delta: one to the right
                          "\x01\x02" // one blue
                          "\x00\x00" // end of line
                          "\x00\x03\x02\x01\x02\x00" // absolute: blue red blue, padded
                          "\x00\x00" // end of line
                          "\x00\x01", // end of bitmap: the top row stays white
                          20);
    QTest::newRow("rle8 delta, eol, absolute, eof")
        << bmp(4, 3, 8, 1, kPalette, rle8)
        << fromPixels(4, {kWhite, kWhite, kWhite, kWhite, kBlue, kRed, kBlue, kWhite, kRed, kRed, kWhite, kBlue});
    // In RLE4 a run alternates between the two halves of its byte: a count of 3 with 0x12 gives
    // entries 1, 2, 1. The absolute run of three pixels uses 0x21 0x20, where the last half byte
    // is filler.
    const QByteArray rle4("\x03\x12" // red blue red
                          "\x00\x00"
                          "\x00\x03\x21\x20" // absolute: blue red blue
                          "\x00\x01",
                          10);
    QTest::newRow("rle4 runs and absolute")
        << bmp(4, 2, 4, 2, kPalette, rle4) << fromPixels(4, {kBlue, kRed, kBlue, kWhite, kRed, kBlue, kRed, kWhite});
    // Nine pixels are asked for in a row of three. The surplus must neither spill into memory nor
    // turn the whole file down.
    const QByteArray overflow("\x09\x01\x00\x01", 4); // a run past the right edge is cut
    QTest::newRow("rle8 run clipped") << bmp(3, 1, 8, 1, kPalette, overflow) << fromPixels(3, {kRed, kRed, kRed});
    // The codes stop after one pixel without an end marker. The file still loads, and the pixel
    // never written is white.
    QTest::newRow("rle8 missing end") << bmp(2, 1, 8, 1, kPalette, QByteArray("\x01\x02", 2))
                                      << fromPixels(2, {kBlue, kWhite});
}

void TestPictureFile::rleCodes()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    QString error;
    const QImage image = PictureFile::LoadFromData(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image, expected);
}

// A .rle file is an RLE bitmap under another name; content decides.
void TestPictureFile::rleFileName()
{
    const QString source = kBmpSuite + QStringLiteral("/g/pal8rle.bmp");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString renamed = dir.filePath(QStringLiteral("pal8.rle"));
    QVERIFY(QFile::copy(source, renamed));
    const QImage image = PictureFile::Load(renamed);
    QVERIFY(!image.isNull());
    QCOMPARE(image, PictureFile::Load(source));
}

void TestPictureFile::hostileHeaders_data()
{
    QTest::addColumn<QByteArray>("file");
    // The cut falls inside the width field, which lies at 18 to 21.
    QByteArray short20 = bmp(100000, 100000, 24, 0, {}, {}).left(20);
    QTest::newRow("bmp cut to 20 bytes") << short20;
    QTest::newRow("bmp 100000 x 100000") << bmp(100000, 100000, 24, 0, {}, {});
    // Both sides are below the longest side that pixelLimit accepts, so only the number of pixels,
    // 900 million, can turn this one down.
    QTest::newRow("bmp 30000 x 30000 over the pixel budget") << bmp(30000, 30000, 24, 0, {}, QByteArray(64, '\0'));
    // This value has no positive counterpart in 32 bits, so turning a top-down height positive
    // must not be done in an int.
    QTest::newRow("bmp -2^31 high") << bmp(16, INT_MIN, 24, 0, {}, QByteArray(64, '\0'));
    // The product is 2^30 pixels. At 4 bytes each that is 2^32, which wraps to 0 in 32-bit
    // arithmetic and would look small.
    QTest::newRow("rle8 16384 x 65536") << bmp(16384, 65536, 8, 1, kPalette, QByteArray("\x00\x01", 2));
    // mid(14) drops the file header and leaves a bitmap that starts with its info header.
    QTest::newRow("dib 100000 x 100000") << bmp(100000, 100000, 32, 0, {}, QByteArray(64, '\0')).mid(14);
    // Only the 14 bytes of file header are kept from bmp(). The 12 after them are rewritten as a
    // core header with 16-bit sides, whose largest value is 65535.
    QByteArray core = bmp(1, 1, 1, 0, {}, {}).left(26);
    put32(&core, 14, 12);
    put16(&core, 18, 65535);
    put16(&core, 20, 65535);
    put16(&core, 22, 1);
    put16(&core, 24, 1);
    QTest::newRow("os2 core 65535 x 65535") << core;
    QByteArray pal = bmp(8, 8, 8, 0, {}, QByteArray(64, '\0'));
    // The bitmap is a harmless 8 x 8. Only the colour count is wrong, and multiplied by 4 bytes it
    // no longer fits in 32 bits.
    put32(&pal, 46, 0x7fffffff);
    QTest::newRow("bmp palette of 2^31 colours") << pal;
    QTest::newRow("gif 65535 x 65535") << QByteArray("GIF89a\xff\xff\xff\xff\x00\x00\x00;", 14);
    QTest::newRow("jpeg 65500 x 65500") << QByteArray(
        "\xff\xd8\xff\xc0\x00\x11\x08\xff\xdc\xff\xdc\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9", 23);
    // The directory gives the entry's sides as 0, which means 256, while the PNG it points to says
    // 100000 (0x000186a0). The entry's data start at 22, right after the directory.
    QByteArray icon("\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x01\x00\x20\x00\x00\x00\x00\x00\x16\x00\x00\x00", 22);
    QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00", 29);
    // The entry's length, counting the four bytes that are appended below where IHDR's CRC
    // belongs.
    put32(&icon, 14, quint32(png.size() + 4));
    QTest::newRow("ico png entry 100000 x 100000") << icon + png + QByteArray(4, '\0');
    QTest::newRow("png 100000 x 100000") << png
                                                + QByteArray("\x00\x00\x00\x00\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                                                             16);
    QTest::newRow("cursor with no images") << QByteArray("\x00\x00\x02\x00\x00\x00", 6);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is not a picture.\n");
    // The palette would be read up to the pixel offset, past the end of the file.
    QTest::newRow("bmp pixel offset past the end") << regression("bmp-palette-overread.bmp");
    QTest::newRow("rle8 11585 x 11585 in 1080 bytes") << regression("rle8-bomb-11585.bmp");
    QTest::newRow("ico png entry 6000 x 6000") << regression("ico-png-6000.ico");
    // Qt reads the screen size, 1 x 1 here, before the frames decide the picture's.
    QTest::newRow("gif frame 65535 x 2000") << regression("gif-65535x2000.gif");
    QTest::newRow("gif decoding to 1 x 37633") << regression("gif-side-over-limit-1x37633.gif");
}

void TestPictureFile::hostileHeaders()
{
    QFETCH(QByteArray, file);
    // Declared outside the loop because the list there holds a copy that still points into the
    // guarded memory. Each input is read twice, once from ordinary memory and once where any read
    // past the end faults.
    const GuardedBytes guarded(file);
    for (const QByteArray& data : {file, guarded.data()}) {
        QString error;
        const QImage image = PictureFile::LoadFromData(data, &error);
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
    }
}

void TestPictureFile::pixelLimit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    // 4096 x 4096 is 16777216 pixels and loads; one more column or row is refused. The narrow
    // pictures have very few pixels, so there only the limit on a side can decide.
    const qint64 side = qint64(1) << 12;
    QTest::newRow("4096 x 4096, the most pixels") << emptyRle8(side, side) << true;
    QTest::newRow("4097 x 4096") << emptyRle8(side + 1, side) << false;
    QTest::newRow("4096 x 4097") << emptyRle8(side, side + 1) << false;
    QTest::newRow("1 x 32768, the longest side") << emptyRle8(1, 32768) << true;
    QTest::newRow("1 x 32769") << emptyRle8(1, 32769) << false;
    QTest::newRow("32769 x 1") << emptyRle8(32769, 1) << false;
    // The same limit must hold for a format that goes through another decoder. One bit a pixel
    // keeps the image to 2 MB in memory.
    for (const QSize& size : {QSize(4096, 4096), QSize(4097, 4096)}) {
        QImage white(size, QImage::Format_Mono);
        white.fill(1);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QVERIFY(white.save(&png, "PNG"));
        QTest::newRow(qPrintable(QStringLiteral("png %1 x %2").arg(size.width()).arg(size.height())))
            << png.data() << (size.width() == 4096);
    }
}

void TestPictureFile::pixelLimit()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    QString error;
    const QImage image = PictureFile::LoadFromData(file, &error);
    // Null must be the opposite of loads: a picture that should load is not null, and one that
    // should not is.
    QVERIFY2(image.isNull() != loads, qPrintable(error));
    // The reason is checked as well, so a file refused for some other fault does not pass for one
    // over the limit.
    if (!loads)
        QVERIFY2(error.contains(QLatin1String("too large")), qPrintable(error));
}

// Qt's decoders all work under one allocation limit, whatever was read before.
void TestPictureFile::decodersShareOneLimit()
{
    QCOMPARE(QImageReader::allocationLimit(), PictureFile::kQtAllocationLimitMiB);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(&jpeg, "JPEG"));
    // One intact picture and two that hostileHeaders expects to be refused. What comes back does
    // not matter here, only that the limit is unchanged after each.
    for (const QByteArray& data : {jpeg.data(), regression("gif-65535x2000.gif"), regression("ico-png-6000.ico")}) {
        PictureFile::LoadFromData(data);
        QCOMPARE(QImageReader::allocationLimit(), PictureFile::kQtAllocationLimitMiB);
    }
    // The limit leaves room for the largest picture at 64 bits a pixel.
    QVERIFY(qint64(PictureFile::kQtAllocationLimitMiB) << 20 >= PictureFile::kMaxPixels * 8);
}

// PNG comes through the helper like JPEG and GIF, its transparency painted onto white.
void TestPictureFile::pngIsFlattenedOntoWhite()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // The pixels cover opaque, fully transparent and half transparent. The transparent one is red
    // underneath, so a reader that only drops the alpha would show red instead of white.
    image.fill(qRgba(0, 0, 255, 255));
    image.setPixel(1, 0, qRgba(255, 0, 0, 0));
    image.setPixel(2, 1, qRgba(0, 128, 0, 128));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&png, "PNG"));
    QString error;
    const QImage loaded = PictureFile::LoadFromData(png.data(), &error);
    QVERIFY2(!loaded.isNull(), qPrintable(error));
    // Compared with the program's own flattening. The next line checks one pixel against a fixed
    // colour, so that a mistake in the flattening itself would show too.
    QCOMPARE(loaded, PictureBytes::flattenOntoWhite(image));
    QCOMPARE(loaded.pixel(1, 0), qRgb(255, 255, 255));
}

// Only regular files are read: a pipe must not block, a device must not be read at all.
void TestPictureFile::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loads");
    QTest::newRow("pipe") << QStringLiteral("fifo") << false;
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("link to a picture") << QStringLiteral("link") << true;
}

void TestPictureFile::onlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, loads);
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(kind);
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this pipe, so a reader that opened it the ordinary way would wait
        // forever.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(kBmpSuite + QStringLiteral("/g/pal8.bmp"), path));
    } else {
        // For the device the row's text is itself the path, and nothing is created.
        path = kind;
    }
    QString error;
    const QImage image = PictureFile::Load(path, &error);
    QCOMPARE(!image.isNull(), loads);
    // The message must name the path and give this reason, so that a refusal after trying to
    // decode the data does not count.
    if (!loads)
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.contains(QLatin1String("regular file")),
                 qPrintable(error));
#else
    Q_UNUSED(kind);
    Q_UNUSED(loads);
    QSKIP("Needs pipes and devices.");
#endif
}

// A metafile is vector art: a frame of a kilometre is drawn smaller, not refused.
void TestPictureFile::hugeMetafileFrameIsScaledDown()
{
    // The smallest complete file: a header record of 88 bytes and an end record of 20, together
    // the 108 stated at offset 48, with 2 as the number of records at 52.
    QByteArray emf(108, '\0');
    put32(&emf, 0, 1);
    put32(&emf, 4, 88);
    put32(&emf, 16, 100); // bounds
    put32(&emf, 20, 50);
    // 100000000 hundredths of a millimetre are one kilometre, which at 96 dpi would be about 3.8
    // million pixels wide. The frame is half as high as it is wide.
    put32(&emf, 32, 100000000); // frame, 0.01 mm
    put32(&emf, 36, 50000000);
    emf.replace(40, 4, " EMF");
    put32(&emf, 44, 0x10000);
    put32(&emf, 48, 108);
    put32(&emf, 52, 2);
    put32(&emf, 72, 1024);
    put32(&emf, 76, 768);
    put32(&emf, 80, 320);
    put32(&emf, 84, 240);
    put32(&emf, 88, 14); // EMR_EOF
    put32(&emf, 92, 20);
    QString error;
    const QImage image = PictureFile::LoadFromData(emf, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // The scaling must keep the proportions exactly and also use the room there is. At 2:1 the
    // next larger picture has two more columns and one more row, and that one must exceed the
    // limit.
    QCOMPARE(image.width(), 2 * image.height());
    QVERIFY(qint64(image.width()) * image.height() <= MetafileReader::kMaxMetafilePixels);
    QVERIFY(qint64(image.width() + 2) * (image.height() + 1) > MetafileReader::kMaxMetafilePixels);
}

// Text that libwmf would crash on is drawn in a font of normal width.
void TestPictureFile::riskyMetafileText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");
    const QByteArray text = wmfText("I am a string");
    // The window's origin and extent, y before x: 100 wide and 50 high, the same as the box in
    // wmf(), so one unit is one pixel.
    const QByteArray window = wmfRecord(0x020b, {0, 0}) + wmfRecord(0x020c, {50, 100});
    // A rectangle given as bottom, right, top, left.
    const QByteArray box = wmfRecord(0x041b, {40, 90, 10, 10});
    // The text comes after the font has been made and object 0 selected. Without a placeable
    // header no size is stated, so the invalid QSize turns the size check off.
    QTest::newRow("very wide font") << wmf({wmfFont(20, -19200), wmfRecord(0x012d, {0}), text}, false) << QSize();
    // Here no record selects the font, yet the file must load and show ink all the same.
    QTest::newRow("very wide font, never selected") << wmf({wmfFont(20, -19200), text}, false) << QSize();
    QTest::newRow("very wide font, placeable")
        << wmf({window, box, wmfFont(20, 20000), wmfRecord(0x012d, {0}), text}) << QSize(100, 50);
}

void TestPictureFile::riskyMetafileText()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    QString error;
    const QImage image = PictureFile::LoadFromData(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    if (size.isValid())
        QCOMPARE(image.size(), size);
    QVERIFY(inkPercent(image) > 0);
}

// A pattern brush whose bitmap header claims a size of 0 sends libwmf into an
// endless loop; the brush is drawn hollow instead.
void TestPictureFile::damagedMetafileBitmap()
{
    // 40 bytes of header, two palette colours of 4 bytes and eight rows. A row of 8 pixels at 1
    // bit is one byte, padded to 4, which gives the 32. Everything but the header size at 0 is
    // consistent.
    QByteArray dib(40 + 8 + 32, '\0');
    put32(&dib, 0, 0); // header size
    put32(&dib, 4, 8);
    put32(&dib, 8, 8);
    put16(&dib, 12, 1);
    put16(&dib, 14, 1);
    const QByteArray window = wmfRecord(0x020b, {0, 0}) + wmfRecord(0x020c, {50, 100});
    const QByteArray brush = wmfRecord(0x0142, {5, 0}, dib);
    // The brush is the first object made, so selecting object 0 picks it and the rectangle after
    // it is filled with it.
    const QByteArray file
        = wmf({window, brush, wmfRecord(0x012d, {0}), wmfRecord(0x041b, {40, 90, 10, 10}), wmfText("I am a string")});
    QString error;
    const QImage image = PictureFile::LoadFromData(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), QSize(100, 50));
}

void TestPictureFile::saveRoundTrip_data()
{
    QTest::addColumn<QSize>("size");
    // Rows are padded to a multiple of 4 bytes, and the widths cover each case: 1 pixel needs 1
    // byte of padding, 2 need 2, 3 need 3 and 64 need none.
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("2 x 3") << QSize(2, 3);
    QTest::newRow("3 x 2, 3 bytes of padding") << QSize(3, 2);
    QTest::newRow("5 x 7") << QSize(5, 7);
    QTest::newRow("17 x 4") << QSize(17, 4);
    QTest::newRow("64 x 9, no padding") << QSize(64, 9);
    QTest::newRow("129 x 33") << QSize(129, 33);
}

void TestPictureFile::saveRoundTrip()
{
    QFETCH(QSize, size);
    QImage image(size, QImage::Format_RGB32);
    // The seed depends only on the size, so a failing row gives the same picture again. The
    // unsigned arithmetic wraps by definition.
    quint32 seed = quint32(size.width() * 7919 + size.height());
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed become the colour, since the lowest bits of such a
            // generator repeat quickly. The alpha byte is set to opaque.
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("round.bmp"));
    QString error;
    QVERIFY2(PictureFile::SaveBmp(image, path, &error), qPrintable(error));

    const QByteArray bytes = ReadAll(path);
    // Rounds up to a multiple of 4: at width 3, (9 + 3) & ~3 is 12, and at 64 the 192 bytes stay
    // as they are.
    const int stride = (size.width() * 3 + 3) & ~3;
    QCOMPARE(bytes.size(), 54 + stride * size.height());
    QVERIFY(bytes.startsWith("BM"));
    QCOMPARE(i32(bytes, 2), bytes.size());
    QCOMPARE(i32(bytes, 10), 54);
    QCOMPARE(i32(bytes, 14), 40);
    QCOMPARE(i32(bytes, 22), size.height()); // bottom-up
    QCOMPARE(int(u16(bytes, 28)), 24);
    QCOMPARE(i32(bytes, 30), 0);

    const QImage loaded = PictureFile::Load(path, &error);
    QVERIFY2(!loaded.isNull(), qPrintable(error));
    QCOMPARE(loaded, image);
    // Another reader agrees on the file.
    QCOMPARE(QImage(path, "BMP").convertToFormat(QImage::Format_RGB32), image);
}

void TestPictureFile::saveFlattensAlpha()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    // Transparent black: a writer that just dropped the alpha would save it as black.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alpha.bmp"));
    QVERIFY(PictureFile::SaveBmp(image, path));
    const QImage loaded = PictureFile::Load(path);
    QCOMPARE(loaded.pixel(0, 0), kWhite);
    QCOMPARE(loaded.pixel(1, 0), qRgb(10, 20, 30));
}

void TestPictureFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("room"); // bytes the disk takes, for "full"
    const qint64 size = kSavedSize;
    // Rows that do not limit the disk leave room unused.
    QTest::newRow("missing directory") << QStringLiteral("missing") << qint64(0);
    QTest::newRow("read-only directory and file") << QStringLiteral("readonly") << qint64(0);
    QTest::newRow("parent is a file") << QStringLiteral("notdir") << qint64(0);
    QTest::newRow("disk full at the first byte") << QStringLiteral("full") << qint64(0);
    // 20 bytes end inside the 54 bytes of the headers.
    QTest::newRow("disk full in the header") << QStringLiteral("full") << qint64(20);
    QTest::newRow("disk full half way") << QStringLiteral("full") << size / 2;
    // The last buffered chunk reaches the disk only when the file is flushed.
    QTest::newRow("disk full in the last chunk") << QStringLiteral("full") << size - 1000;
    // One missing byte must be enough to count as a failed save.
    QTest::newRow("disk full at the last byte") << QStringLiteral("full") << size - 1;
    // Where the folder takes no new files the old file is rewritten in place.
    QTest::newRow("in place, disk full at the first byte") << QStringLiteral("inplace-full") << qint64(0);
    QTest::newRow("in place, disk full half way") << QStringLiteral("inplace-full") << size / 2;
    QTest::newRow("in place, disk full at the last byte") << QStringLiteral("inplace-full") << size - 1;
}

void TestPictureFile::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    QFETCH(qint64, room);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old("an older file that must survive");
    QString path = dir.filePath(QStringLiteral("old.bmp"));
    QFile oldFile(path);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.write(old);
    oldFile.close();
    const QImage image = savedPicture();
    QString error;
    // Starts as true so that the check for failure below holds only if a branch has really stored
    // the result of a save.
    bool saved = true;

    if (how == QLatin1String("missing")) {
        saved = PictureFile::SaveBmp(image, dir.filePath(QStringLiteral("no/such/dir/new.bmp")), &error);
    } else if (how == QLatin1String("notdir")) {
        saved = PictureFile::SaveBmp(image, path + QStringLiteral("/new.bmp"), &error);
    } else if (how == QLatin1String("readonly")) {
        // With the folder and the file both read-only, neither replacing the file nor rewriting it
        // in place can work.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const ReadOnlyFolder folder(dir.path());
        QVERIFY(folder.Active());
        saved = PictureFile::SaveBmp(image, path, &error);
    } else if (how == QLatin1String("inplace-full")) {
        const ReadOnlyFolder folder(dir.path());
        QVERIFY(folder.Active());
        const DiskFull full{rlim_t(room)};
        QVERIFY(full.Active());
        saved = PictureFile::SaveBmp(image, path, &error);
        QVERIFY2(error.contains(QLatin1String("The disk is full.")), qPrintable(error));
    } else {
#ifdef Q_OS_UNIX
        // A file size limit makes the write itself fail, for root too.
        const DiskFull full{rlim_t(room)};
        QVERIFY(full.Active());
        saved = PictureFile::SaveBmp(image, path, &error);
#else
        QSKIP("Needs a file size limit.");
#endif
    }
    QVERIFY(!saved);
    // Each way of failing must name a path in this folder, even when the target itself lies deeper
    // or does not exist.
    QVERIFY2(error.contains(QDir::toNativeSeparators(dir.path())), qPrintable(error));
    // The old file must be there byte for byte, and the listing below includes hidden files, so a
    // temporary file left behind by the failed save is found as well.
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.bmp")});
}

void TestPictureFile::saveWithRoomForEveryByte()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exact.bmp"));
    bool saved = false;
    {
        // The counterpart of the rows that are one byte short: the limit is exactly the size of
        // the file, so a save that needs even one byte more fails here. The guard ends with the
        // block, before the picture is read back.
        const DiskFull full{rlim_t(kSavedSize)};
        QVERIFY(full.Active());
        saved = PictureFile::SaveBmp(savedPicture(), path);
    }
    QVERIFY(saved);
    QCOMPARE(PictureFile::Load(path), savedPicture());
}

// A folder that takes no new files still lets its writable files be rewritten.
void TestPictureFile::saveIntoReadOnlyFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("the existing file is written in place") << QStringLiteral("old.bmp") << true;
    QTest::newRow("a new file cannot be made") << QStringLiteral("new.bmp") << false;
}

void TestPictureFile::saveIntoReadOnlyFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile old(dir.filePath(QStringLiteral("old.bmp")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // This text is 72 bytes, while the new file has 54 bytes of headers and one row of 8, so 62. A
    // rewrite in place therefore has to shorten the file.
    old.write("an older, longer file than the new one, which must not keep a tail of it");
    old.close();
    const QImage image = fromPixels(2, {kRed, kBlue});
    QString error;
    // Set to the wrong answer first, so the comparison below can only succeed with what SaveBmp
    // returned.
    bool result = !saved;
    {
        const ReadOnlyFolder folder(dir.path());
        QVERIFY(folder.Active());
        result = PictureFile::SaveBmp(image, dir.filePath(name), &error);
    }
    QCOMPARE(result, saved);
    if (saved)
        QCOMPARE(PictureFile::Load(dir.filePath(name)), image);
    else
        QVERIFY(!error.isEmpty());
    // Both rows end with old.bmp alone: the rewrite leaves no helper file, and the refused save no
    // new.bmp.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.bmp")});
}

// Only a sound signature and IHDR give a size; the header of a real PNG agrees with Qt.
void TestPictureFile::pngHeaderSize_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QSize>("size");
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QImage(37, 5, QImage::Format_ARGB32).save(&buffer, "PNG");
    QTest::newRow("a PNG Qt wrote") << written << QSize(37, 5);
    // 8 bytes of signature, 4 of length, 4 of type, 13 of data and 4 of CRC make 33. The row after
    // this one lacks only the last byte of the CRC.
    QTest::newRow("signature and IHDR alone") << written.left(33) << QSize(37, 5);
    QTest::newRow("cut inside IHDR") << written.left(32) << QSize();
    // Overwrites bytes in a copy, so each row starts from the intact PNG. With fixCrc the checksum
    // matches again, and the file can only be refused for the changed field itself.
    const auto patched = [&written](int at, const QByteArray& bytes, bool fixCrc) {
        QByteArray png = written;
        png.replace(at, bytes.size(), bytes);
        if (fixCrc) {
            // The CRC covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12,
            // but not the length before them. It is stored high byte first at 29.
            const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
            qToBigEndian(crc, png.data() + 29);
        }
        return png;
    };
    QTest::newRow("damaged signature") << patched(1, QByteArray(1, 'p'), false) << QSize();
    // Offset 20 is the high byte of the height. The new value, 150994949, is still within the
    // allowed range, so only the stale CRC speaks against the header.
    QTest::newRow("IHDR's CRC wrong") << patched(20, QByteArray(1, 9), false) << QSize();
    QTest::newRow("IHDR's length not 13") << patched(11, QByteArray(1, 14), false) << QSize();
    QTest::newRow("another chunk first") << patched(12, QByteArray(1, 't'), true) << QSize();
    QTest::newRow("width 0") << patched(16, QByteArray(4, '\0'), true) << QSize();
    // Sets the top bit of the width, which becomes 2^31 + 37.
    QTest::newRow("width over 2^31 - 1") << patched(16, QByteArray(1, char(0x80)), true) << QSize();
    // From here on the patched bytes are, in order, bit depth, colour type, compression, filter
    // and interlace. PNG allows 4 bits only for grey and palette pictures, compression and filter
    // only as 0, and interlace as 0 or 1.
    QTest::newRow("RGB at 4 bits") << patched(24, QByteArray(1, 4), true) << QSize();
    QTest::newRow("unknown colour type") << patched(25, QByteArray(1, 5), true) << QSize();
    QTest::newRow("unknown compression") << patched(26, QByteArray(1, 1), true) << QSize();
    QTest::newRow("unknown filter method") << patched(27, QByteArray(1, 1), true) << QSize();
    QTest::newRow("unknown interlace") << patched(28, QByteArray(1, 2), true) << QSize();
}

void TestPictureFile::pngHeaderSize()
{
    QFETCH(QByteArray, png);
    QFETCH(QSize, size);
    QCOMPARE(PngHeader::Size(png), size);
}

// A save follows a link where the kernel would follow it: not another user's link in a
// sticky folder that everyone writes to, such as /tmp.
void TestPictureFile::saveThroughLink_data()
{
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("followed");
    const uint self = 0; // the tests make the other users as root
    const uint other = 65534;
    // A third user, different from the one running the test, so that the rows for the user's own
    // link and for the folder owner's link test separate rules.
    const uint folderOwner = 65533;
    // Refused only when everything comes together: the folder is sticky, everyone may write to it,
    // and the link belongs neither to this user nor to the folder's owner. Each row below changes
    // one of these and is followed.
    QTest::newRow("another user's link in a shared sticky folder") << 01777u << self << other << false;
    QTest::newRow("this user's link there") << 01777u << folderOwner << self << true;
    QTest::newRow("the folder owner's link there") << 01777u << folderOwner << folderOwner << true;
    QTest::newRow("another user's link in a folder only its owner writes") << 0755u << self << other << true;
    QTest::newRow("another user's link in a sticky folder of a group") << 01770u << self << other << true;
}

void TestPictureFile::saveThroughLink()
{
    QFETCH(uint, folderMode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, followed);
    if (geteuid() != 0)
        QSKIP("Only root can give a link to another user.");
    // The link lies in one folder and its target in another, so the mode and owner set on the
    // shared folder do not touch the target.
    QTemporaryDir shared;
    QTemporaryDir home;
    QVERIFY(shared.isValid() && home.isValid());
    const QString victim = home.filePath(QStringLiteral("thesis.odt"));
    const QByteArray thesis = "the user's own work";
    QVERIFY(WriteAll(victim, thesis));
    const QString link = shared.filePath(QStringLiteral("drawing.bmp"));
    QVERIFY(QFile::link(victim, link));
    // lchown changes the link itself; chown would follow it and give away the target instead.
    QCOMPARE(lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner), 0);
    QCOMPARE(chown(QFile::encodeName(shared.path()).constData(), folderOwner, folderOwner), 0);
    QCOMPARE(chmod(QFile::encodeName(shared.path()).constData(), folderMode), 0);

    const QImage image = fromPixels(2, {kRed, kBlue});
    QString error;
    const bool saved = PictureFile::SaveBmp(image, link, &error);
    QCOMPARE(saved, followed);
    // In both cases the link must still be a link: a save that is followed writes to its target
    // and does not put a file in the link's place.
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        QCOMPARE(PictureFile::Load(victim), image);
    } else {
        QVERIFY2(error.contains(QLatin1String("another user")), qPrintable(error));
        // A refused save must leave the target's bytes alone, not merely report an error.
        QCOMPARE(ReadAll(victim), thesis);
    }
    chmod(QFile::encodeName(shared.path()).constData(), 0700);
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included below, after the class, for the program to link.
QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
