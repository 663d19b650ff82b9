// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/DocumentFile.h"
#include "canvas/PictureFile.h"
#include "core/CurveGeometry.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <ctime>
#include <functional>

namespace {

// A small document with a picture and two runs, one of them cropped.
DrawingDocument Sample()
{
    // The canvas starts at 60 x 40 and is cut to 50 x 40 between the two runs. The first run
    // therefore carries a clip of 50 x 40, which writeThenRead checks.
    VectorShadow s;
    s.Resize(QSize(60, 40));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(0xFF3060C0);
    s.SetPicture(picture);
    // With radii 50 and 32 the curve closes after 32 / gcd(50, 32) = 16 turns, so turns 1 and 2
    // are valid, and the refusal tests use 17 as the first number out of range.
    s.RunStarted({50, 32, 10, CurveAngleStep(12, kPixelDivisor), false, 0x0000FF});
    s.TurnDrawn(1, 30, 20, 1);
    s.TurnDrawn(2, 31, 20, 1);
    s.Resize(QSize(50, 40));
    // The second run differs from the first where the format could lose something: a negative
    // second radius, an inner offset of 0, the pen mode with its own divisor, and a centre outside
    // the canvas. Its turn number 3 is the last one the radii 7 and 3 allow.
    s.RunStarted({7, -3, 0, CurveAngleStep(16, kPenDivisor), true, 0x00FF00});
    s.TurnDrawn(3, -5, 100, 4);
    DrawingDocument d;
    d.shadow = s;
    d.settings.penWidthText = QStringLiteral("4");
    d.settings.centerX = -5;
    d.settings.centerY = 100;
    return d;
}

// The sample as an editable object, taken from what Write really produces, so the edits below
// start from the current format and not from a copy kept by hand.
QJsonObject SampleJson()
{
    return QJsonDocument::fromJson(DocumentFile::Write(Sample())).object();
}

// The compact form ends in the closing brace with no line break after it. The huge-list rows rely
// on this when they cut one byte off and append more keys.
QByteArray Bytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

using Edit = std::function<void(QJsonObject&)>;

// Sets one value of the first run.
Edit RunField(const char* key, const QJsonValue& value)
{
    // Captured by value, because the edit runs in the test function, long after the data function
    // that built it has returned. Only the pointer of the key is copied, so pass a string literal.
    return [=](QJsonObject& o) {
        // Qt's JSON values are copies, not views into the parent. The changed run has to go back
        // into the list, and the list into the document, or the edit would be lost.
        QJsonArray runs = o.value(QLatin1String("runs")).toArray();
        QJsonObject run = runs.at(0).toObject();
        run.insert(QLatin1String(key), value);
        runs.replace(0, run);
        o.insert(QLatin1String("runs"), runs);
    };
}

// Sets one value of the canvas block and leaves its other keys as the sample wrote them. A key
// that is not there yet is added.
Edit CanvasField(const char* key, const QJsonValue& value)
{
    return [=](QJsonObject& o) {
        QJsonObject canvas = o.value(QLatin1String("canvas")).toObject();
        canvas.insert(QLatin1String(key), value);
        o.insert(QLatin1String("canvas"), canvas);
    };
}

// Sets one value of the settings block. The ranges checked here are those of the controls, which
// can differ from what a run accepts for the same quantity.
Edit SettingsField(const char* key, const QJsonValue& value)
{
    return [=](QJsonObject& o) {
        QJsonObject settings = o.value(QLatin1String("settings")).toObject();
        settings.insert(QLatin1String(key), value);
        o.insert(QLatin1String("settings"), settings);
    };
}

// Sets the first turn of the first run.
Edit FirstTurn(const QJsonArray& turn)
{
    return [=](QJsonObject& o) {
        QJsonArray runs = o.value(QLatin1String("runs")).toArray();
        QJsonObject run = runs.at(0).toObject();
        QJsonArray turns = run.value(QLatin1String("turns")).toArray();
        // Replaces the entry at index 0 and keeps the second turn. The run must already have a
        // turn, which the sample guarantees.
        turns.replace(0, turn);
        run.insert(QLatin1String("turns"), turns);
        runs.replace(0, run);
        o.insert(QLatin1String("runs"), runs);
    };
}

// Embeds a real picture as base64 PNG text. Callers that test only the size may pass an image
// whose pixels were never filled.
Edit Underlay(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return CanvasField("underlay", QJsonObject{{QLatin1String("png"), QString::fromLatin1(png.toBase64())},
                                               {QLatin1String("kept"), true}});
}

// A PNG whose header claims a size its few bytes never hold.
QByteArray ClaimedPng(quint32 width, quint32 height)
{
    // Starts from a valid PNG of one pixel, so that everything but the claimed size and its
    // checksum stays as the encoder wrote it.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    one.save(&buffer, "PNG");
    // PNG numbers are big-endian, so the highest byte goes first: 30000 is 0x7530 and is stored as
    // 00 00 75 30.
    const auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    // The signature takes bytes 0 to 7, the header chunk's length 8 to 11 and its type 12 to 15.
    // The width follows at 16 and the height at 20.
    put(16, width);
    put(20, height);
    // The header chunk's CRC-32 over its type and data, so that only the size is wrong.
    quint32 crc = 0xFFFFFFFF;
    // Covers 17 bytes, 12 to 28: four of the chunk type and 13 of data. The stored checksum
    // follows at 29, and the size must be in place before this loop runs.
    for (int i = 12; i < 29; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper bits of the checksum.
        crc ^= static_cast<quint8>(png[i]);
        // Bit by bit, lowest first. The term 0 - (crc & 1) is all ones when the low bit is set and
        // zero otherwise, so the polynomial is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    // CRC-32 ends with a complement, matching the start value of all ones.
    put(29, ~crc);
    return png;
}

// A text of many copies of one JSON value, as a list.
QByteArray ManyOf(const QByteArray& value, int count)
{
    // Built as text and not through QJsonArray, so that lists far beyond the limits stay cheap to
    // make. Three copies of 7 give [7,7,7], and a count of 0 gives an empty list.
    QByteArray list = "[";
    list.reserve(value.size() * count + 2);
    for (int i = 0; i < count; ++i) {
        if (i)
            list += ',';
        list += value;
    }
    return list + ']';
}

} // namespace

// Needed for Edit to be the type of a test data column. It has to stand at global scope and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Edit)

class TestDocumentFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first data function and test, because several of them read pictures.
    void initTestCase() { PictureFile::PrepareDecoders(); }
    void writeThenRead();
    void firstVersionStillReads();
    void hiddenRunsRoundTrip();
    void underlayFileStaysInItsFolder();
    void hostileIsRefused_data();
    void hostileIsRefused();
    void valueBeyondItsControlIsRefused_data();
    void valueBeyondItsControlIsRefused();
    void refusalNamesTheFile_data();
    void refusalNamesTheFile();
    void hugeListsAreRefusedQuickly_data();
    void hugeListsAreRefusedQuickly();
};

// Checks the round trip in three ways: the same bytes when written again, the same rebuilt
// picture, and single fields. The field checks matter because the first two would miss a value
// that Write itself leaves out.
void TestDocumentFile::writeThenRead()
{
    const DrawingDocument d = Sample();
    const QByteArray bytes = DocumentFile::Write(d);
    const std::optional<DrawingDocument> back = DocumentFile::Read(bytes);
    QVERIFY(back);
    // Comparing bytes also requires Write to be deterministic: equal documents must give equal
    // text, with the same order of keys.
    QCOMPARE(DocumentFile::Write(*back), bytes);
    QCOMPARE(DocumentFile::Rebuild(*back), DocumentFile::Rebuild(d));
    const VectorShadow& s = back->shadow;
    QCOMPARE(s.Runs().size(), size_t{2});
    // The clip comes from the resize made after this run was drawn, not from the canvas size at
    // its start, which was 60 x 40.
    QCOMPARE(s.Runs()[0].clip, QSize(50, 40));
    QCOMPARE(s.Runs()[1].run.angleStep, CurveAngleStep(16, kPenDivisor));
    QCOMPARE(s.Runs()[1].turns[0].width, int16_t{4});
    QVERIFY(s.UnderlayKept());
    QCOMPARE(s.Underlay().size(), QSize(30, 20));
    QCOMPARE(back->settings.centerX, -5);
    QVERIFY(back->fileName.isEmpty());
    // A person can read it: the format's name and version come first in its text.
    QVERIFY(bytes.contains("\"format\": \"tesmar-gyrano-drawing\""));
    QVERIFY(bytes.contains("\"version\": 2"));

    // Recovery keeps the name as well.
    DrawingDocument named = d;
    named.fileName = QStringLiteral("/home/somebody/picture.jpg");
    named.hasFileName = true;
    // The file name is written only on request here. The flag hasFileName is checked beside the
    // name, since both have to come back.
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    const std::optional<DrawingDocument> recovered = DocumentFile::Read(DocumentFile::Write(named, options));
    QVERIFY(recovered);
    QCOMPARE(recovered->fileName, named.fileName);
    QVERIFY(recovered->hasFileName);
}

// Documents written before runs could be hidden: every run shows, and a write raises the version.
void TestDocumentFile::firstVersionStillReads()
{
    const QDir folder(QStringLiteral(GYRANO_DATA_DIR "/documents"));
    const QStringList names = folder.entryList({QStringLiteral("*.gyrano")}, QDir::Files);
    // Without this check a wrong folder or an empty one would let the loop below run zero times
    // and the test pass.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        QString error;
        const std::optional<DrawingDocument> d = DocumentFile::Load(folder.filePath(name), &error);
        QVERIFY2(d, qPrintable(name + QStringLiteral(": ") + error));
        // The loop over the runs proves nothing for a document without runs, so there must be at
        // least one.
        QVERIFY(!d->shadow.Runs().empty());
        for (const ShadowRun& r : d->shadow.Runs())
            QVERIFY(!r.hidden);
        QVERIFY(!DocumentFile::Rebuild(*d).isNull());
        QVERIFY(DocumentFile::Write(*d).contains("\"version\": 2"));
    }
}

// A hidden run is kept and read back hidden, and leaves the rebuilt canvas as if it were not there.
void TestDocumentFile::hiddenRunsRoundTrip()
{
    // Two small runs inside the canvas, the first hidden.
    VectorShadow shown;
    shown.Resize(QSize(60, 40));
    shown.RunStarted({7, -3, 2, CurveAngleStep(16, kPixelDivisor), false, 0x0000FF});
    shown.TurnDrawn(1, 20, 20, 1);
    shown.RunStarted({9, 4, 3, CurveAngleStep(16, kPenDivisor), true, 0x00FF00});
    shown.TurnDrawn(1, 40, 20, 3);
    DrawingDocument d;
    d.shadow = shown;
    // Taken while both runs show. The last check compares against it to prove that hiding the
    // first run really changes pixels; otherwise the comparison with secondOnly could pass for a
    // run that left no mark.
    const QImage both = DocumentFile::Rebuild(d);
    // A copy of the list: changing a flag in it has no effect on a shadow until ReplaceRuns hands
    // the list back. The variable shown keeps both runs visible and serves as the start for
    // secondOnly.
    std::vector<ShadowRun> runs = shown.Runs();
    runs[0].hidden = true;
    d.shadow.ReplaceRuns(runs);
    DrawingDocument secondOnly;
    secondOnly.shadow = shown;
    secondOnly.shadow.ReplaceRuns({runs[1]});
    const std::optional<DrawingDocument> back = DocumentFile::Read(DocumentFile::Write(d));
    QVERIFY(back);
    QCOMPARE(back->shadow.Runs().size(), size_t{2});
    QVERIFY(back->shadow.Runs()[0].hidden);
    QVERIFY(!back->shadow.Runs()[1].hidden);
    QCOMPARE(DocumentFile::Rebuild(*back), DocumentFile::Rebuild(secondOnly));
    QVERIFY(DocumentFile::Rebuild(*back) != both);
}

// Each row either edits the valid sample or supplies raw bytes for text that no JSON object can
// express, such as broken syntax. A row changes one thing, so its refusal can be traced to that.
void TestDocumentFile::hostileIsRefused_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("raw"); // used instead when not empty
    const auto raw = [](const char* text) { return QByteArray(text); };
    const Edit none = [](QJsonObject&) {};
    QTest::newRow("broken syntax") << none << raw("{\"format\": \"tesmar-gyrano-drawing\", [");
    QTest::newRow("not an object") << none << raw("[1, 2, 3]");
    QTest::newRow("NaN") << none << raw("{\"format\": \"tesmar-gyrano-drawing\", \"version\": NaN}");
    QTest::newRow("another format") << Edit([](QJsonObject& o) {
        o.insert(QLatin1String("format"), QLatin1String("x"));
    }) << QByteArray();
    // Write produces version 2, so 3 is the first version this reader does not know.
    QTest::newRow("a later version") << Edit([](QJsonObject& o) { o.insert(QLatin1String("version"), 3); })
                                     << QByteArray();
    QTest::newRow("hidden as text") << RunField("hidden", "yes") << QByteArray();
    QTest::newRow("version as text") << Edit([](QJsonObject& o) { o.insert(QLatin1String("version"), "1"); })
                                     << QByteArray();
    QTest::newRow("no settings") << Edit([](QJsonObject& o) { o.remove(QLatin1String("settings")); }) << QByteArray();
    QTest::newRow("radius as text") << RunField("firstRadius", "50") << QByteArray();
    QTest::newRow("radius with a fraction") << RunField("firstRadius", 50.5) << QByteArray();
    // A valid JSON number far beyond any integer type. The range has to be judged on the double,
    // since converting such a value to an integer first is undefined.
    QTest::newRow("radius huge") << RunField("firstRadius", 1e300) << QByteArray();
    // Refused in a run, though the settings accept 0, because the bar may stand at 0. A run holds
    // the radius it was drawn with, and a bar at 0 draws with 10.
    QTest::newRow("second radius 0") << RunField("secondRadius", 0) << QByteArray();
    QTest::newRow("a step no run takes") << RunField("angleStep", 0.5) << QByteArray();
    // The first run is not in pen mode, so a step made with kPenDivisor is wrong for it even
    // though it belongs to a real graphic level. The step can only be judged together with the
    // run's mode.
    QTest::newRow("a step of the other mode")
        << RunField("angleStep", double(CurveAngleStep(12, kPenDivisor))) << QByteArray();
    // One above the largest 24-bit colour, 0xFFFFFF.
    QTest::newRow("colour beyond 24 bits") << RunField("penColor", 0x1000000) << QByteArray();
    // 61 is wider than the sample's canvas ever was, at 60 and later 50. The height of 40 fits, so
    // only the width is at fault.
    QTest::newRow("clip beyond the canvas") << RunField("clip", QJsonArray{61, 40}) << QByteArray();
    QTest::newRow("turn beyond the curve's") << RunField("turns", QJsonArray{QJsonArray{17, 0, 0, 1}}) << QByteArray();
    // A turn is a list of exactly four numbers: its number, the centre's x and y, and the pen
    // width.
    QTest::newRow("turn of three numbers") << RunField("turns", QJsonArray{QJsonArray{1, 0, 0}}) << QByteArray();
    QTest::newRow("a run without turns") << RunField("turns", QJsonArray{}) << QByteArray();
    QTest::newRow("centre far away") << RunField("turns", QJsonArray{QJsonArray{1, 1e9, 0, 1}}) << QByteArray();
    QTest::newRow("pen wider than any") << RunField("turns", QJsonArray{QJsonArray{1, 0, 0, 10000}}) << QByteArray();
    QTest::newRow("canvas over the side limit") << CanvasField("size", QJsonArray{40000, 10}) << QByteArray();
    // Each side is just within the limit of 32768, but together they make 2^30 pixels against 2^24
    // allowed. Both limits have to be checked.
    QTest::newRow("canvas over the pixel limit") << CanvasField("size", QJsonArray{32768, 32768}) << QByteArray();
    QTest::newRow("canvas of no width") << CanvasField("size", QJsonArray{0, 10}) << QByteArray();
    QTest::newRow("underlay larger than the canvas") << Underlay(QImage(61, 10, QImage::Format_RGB32)) << QByteArray();
    // 30000 passes the side limit, yet 30000 x 30000 is 900 million pixels. The checksum is right,
    // so the header does not fail for being corrupt.
    QTest::newRow("underlay claiming the pixel limit and more") << CanvasField(
        "underlay", QJsonObject{{QLatin1String("png"), QString::fromLatin1(ClaimedPng(30000, 30000).toBase64())},
                                {QLatin1String("kept"), true}}) << QByteArray();
    QTest::newRow("underlay that is no PNG") << CanvasField(
        "underlay", QJsonObject{{QLatin1String("png"), QStringLiteral("Qk0=")}, {QLatin1String("kept"), true}})
                                             << QByteArray();
    // Read gets no folder in this test, and a picture named by file is accepted only when
    // ReadOptions gives one.
    QTest::newRow("underlay in a file, outside recovery") << CanvasField(
        "underlay", QJsonObject{{QLatin1String("file"), QStringLiteral("p.png")}, {QLatin1String("kept"), true}})
                                                          << QByteArray();
    QTest::newRow("underlay not base64") << CanvasField(
        "underlay", QJsonObject{{QLatin1String("png"), QStringLiteral("!!!")}, {QLatin1String("kept"), true}})
                                         << QByteArray();
}

// An underlay may name a file only as a plain name inside the given folder. Paths that climb out,
// absolute paths, names starting with a dot and an empty name are refused.
void TestDocumentFile::underlayFileStaysInItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("state"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(0xFF102030);
    // The same picture is saved in the parent folder too, so that ../p.png leads to a readable
    // file. Its refusal then comes from the name and not from a missing file.
    QVERIFY(picture.save(dir.filePath(QStringLiteral("p.png"))));
    QVERIFY(picture.save(dir.filePath(QStringLiteral("state/p.png"))));
    DocumentFile::ReadOptions options;
    options.folder = dir.filePath(QStringLiteral("state"));
    for (const char* name : {"p.png", "../p.png", "/tmp/p.png", ".p.png", ""}) {
        QJsonObject o = SampleJson();
        // CanvasField returns an edit, which is applied to the object at once by the second pair
        // of parentheses.
        CanvasField("underlay",
                    QJsonObject{{QLatin1String("file"), QString::fromLatin1(name)}, {QLatin1String("kept"), true}})(o);
        const std::optional<DrawingDocument> d = DocumentFile::Read(Bytes(o), nullptr, options);
        QCOMPARE(bool(d), std::strcmp(name, "p.png") == 0);
        if (d)
            QCOMPARE(d->shadow.Underlay(), picture);
    }
}

void TestDocumentFile::hostileIsRefused()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArray, raw);
    QJsonObject o = SampleJson();
    // The untouched sample must be readable first. Otherwise every row would be refused for some
    // other reason and the test would still pass.
    QVERIFY(DocumentFile::Read(Bytes(o)));
    edit(o);
    QString error;
    // Rows with raw bytes carry an edit that does nothing, and their bytes take the place of the
    // edited sample.
    QVERIFY(!DocumentFile::Read(raw.isEmpty() ? Bytes(o) : raw, &error));
    QVERIFY(!error.isEmpty());
}

// One row per value: each control's own range, exactly, and the sentence the user reads.
void TestDocumentFile::valueBeyondItsControlIsRefused_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("reason"); // empty: within the range, read
    // Rows with this empty reason sit on or inside a limit and must be read, which catches a range
    // that is one too narrow.
    const QString none;
    QTest::newRow("graphic level bar 0") << SettingsField("graphicLevelBar", 0)
                                         << "the graphic level bar 0 is outside 1 to 16";
    QTest::newRow("graphic level bar 16") << SettingsField("graphicLevelBar", 16) << none;
    QTest::newRow("graphic level bar 17") << SettingsField("graphicLevelBar", 17)
                                          << "the graphic level bar 17 is outside 1 to 16";
    // Beyond a 32-bit integer, and the message must still show the value in full, neither wrapped
    // nor in exponent form.
    QTest::newRow("first radius 1e12") << SettingsField("firstRadius", 1e12)
                                       << "the first radius 1000000000000 is outside 1 to 150";
    QTest::newRow("first radius 150") << SettingsField("firstRadius", 150) << none;
    QTest::newRow("first radius 0") << SettingsField("firstRadius", 0) << "the first radius 0 is outside 1 to 150";
    QTest::newRow("second radius -81") << SettingsField("secondRadius", -81)
                                       << "the second radius -81 is outside -80 to 80";
    QTest::newRow("second radius 0") << SettingsField("secondRadius", 0) << none;
    QTest::newRow("inner offset 31") << SettingsField("innerOffset", 31) << "the inner offset 31 is outside 0 to 30";
    QTest::newRow("inner offset 2.5") << SettingsField("innerOffset", 2.5)
                                      << "the inner offset 2.5 is not a whole number";
    // The pen width is stored as the text of its input field, so the range applies to the number
    // in that text. An empty text is accepted, while a JSON number is refused for its type.
    QTest::newRow("pen width \"99\"") << SettingsField("penWidth", "99") << "the pen width 99 is outside 1 to 9";
    QTest::newRow("pen width \"0\"") << SettingsField("penWidth", "0") << "the pen width 0 is outside 1 to 9";
    QTest::newRow("pen width \"9\"") << SettingsField("penWidth", "9") << none;
    QTest::newRow("pen width empty") << SettingsField("penWidth", "") << none;
    QTest::newRow("pen width as a number") << SettingsField("penWidth", 5) << "the pen width 5 is not a text";
    QTest::newRow("pen colour beyond 24 bits") << SettingsField("penColor", 0x1000000)
                                               << "the pen colour 16777216 is outside 0 to 16777215";
    QTest::newRow("background colour -1") << SettingsField("backgroundColor", -1)
                                          << "the background colour -1 is outside 0 to 16777215";
    QTest::newRow("centre beyond the largest canvas")
        << SettingsField("centre", QJsonArray{40000, 0}) << "the centre 40000 is outside -32768 to 32768";
    QTest::newRow("scale mode 8") << SettingsField("scaleMode", 8) << "the scale mode 8 is outside 0 to 7";
    QTest::newRow("settings missing") << Edit([](QJsonObject& o) { o.remove(QLatin1String("settings")); })
                                      << "the block of settings is missing";
    QTest::newRow("canvas background") << CanvasField("background", 0x1000000)
                                       << "the canvas's background colour 16777216 is outside 0 to 16777215";
    // The side is reported before the pixel count. The product, 10,000,000,000, would not fit in
    // 32 bits, so the sides have to be limited before they are multiplied.
    QTest::newRow("canvas 100000 square") << CanvasField("size", QJsonArray{100000, 100000})
                                          << "the canvas size 100000 is outside 1 to 32768";
    QTest::newRow("canvas over the pixel limit") << CanvasField("size", QJsonArray{32768, 32768})
                                                 << "the canvas 32768 × 32768 has more than 16777216 pixels";
    QTest::newRow("run's first radius 151") << RunField("firstRadius", 151)
                                            << "a run's first radius 151 is outside 1 to 150";
    QTest::newRow("run's second radius 81") << RunField("secondRadius", 81)
                                            << "a run's second radius 81 is outside -80 to 80";
    QTest::newRow("run's inner offset -1") << RunField("innerOffset", -1)
                                           << "a run's inner offset -1 is outside 0 to 30";
    QTest::newRow("run's pen colour as text") << RunField("penColor", "red") << "a run's pen colour red is not a number";
    QTest::newRow("run's step") << RunField("angleStep", 0.5)
                                << "a run's angle step 0.5 is not the step of a graphic level";
    // Turns have the same pen range as the settings, 1 to 9. The row with 9 below shows that the
    // upper limit itself is read.
    QTest::newRow("turn's pen width 10") << FirstTurn(QJsonArray{1, 30, 20, 10})
                                         << "a turn's pen width 10 is outside 1 to 9";
    QTest::newRow("turn's pen width 9") << FirstTurn(QJsonArray{1, 30, 20, 9}) << none;
    QTest::newRow("turn's centre far away") << FirstTurn(QJsonArray{1, 1e9, 20, 1})
                                            << "a turn's centre 1000000000 is outside -32768 to 32768";
    QTest::newRow("turn beyond the curve's") << FirstTurn(QJsonArray{17, 30, 20, 1})
                                             << "a turn's number 17 is outside 1 to 16";
}

void TestDocumentFile::valueBeyondItsControlIsRefused()
{
    QFETCH(Edit, edit);
    QFETCH(QString, reason);
    QJsonObject o = SampleJson();
    edit(o);
    QString error;
    DocumentFile::ReadOptions options;
    options.name = QStringLiteral("x.gyrano");
    const std::optional<DrawingDocument> d = DocumentFile::Read(Bytes(o), &error, options);
    // One comparison covers both kinds of row: a document must come back exactly when the row
    // gives no reason.
    QCOMPARE(bool(d), reason.isEmpty());
    // The whole sentence is compared, so changing any wording in the reader means changing these
    // rows as well.
    if (!d)
        QCOMPARE(error, QStringLiteral("x.gyrano is damaged: ") + reason + QLatin1Char('.'));
}

void TestDocumentFile::refusalNamesTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // written as the file; null: no file at all
    QTest::addColumn<QString>("message"); // %1 is the file's name, %2 its path
    const QJsonObject sample = SampleJson();
    // Capturing by reference is fine here, since the lambda is used only within this function.
    // Each call edits its own copy, so the rows do not affect one another.
    auto with = [&](const Edit& edit) {
        QJsonObject o = sample;
        edit(o);
        return Bytes(o);
    };
    QTest::newRow("a later version") << with([](QJsonObject& o) { o.insert(QLatin1String("version"), 3); })
                                     << "%1 was made by a later version of Tesmar Gyrano.";
    QTest::newRow("another format") << with([](QJsonObject& o) { o.insert(QLatin1String("format"), "x"); })
                                    << "%1 is not a Tesmar Gyrano drawing.";
    // This text is correct up to the point where it stops, which is reported as an early end. The
    // next row has a syntax error before its end and is not recognised as a drawing at all.
    QTest::newRow("cut short") << QByteArray("{\"format\": \"tesmar-gyrano-drawing\", [")
                               << "%1 is damaged: it ends early.";
    QTest::newRow("bad JSON") << QByteArray("{\"size\": [1, 2], ]") << "%1 is not a Tesmar Gyrano drawing.";
    // An empty QByteArray made from a literal is not null, so a file of zero bytes is written. The
    // default-constructed one in the last row is null and means no file.
    QTest::newRow("empty") << QByteArray("") << "%1 is not a Tesmar Gyrano drawing.";
    QTest::newRow("first radius 1e12") << with(SettingsField("firstRadius", 1e12))
                                       << "%1 is damaged: the first radius 1000000000000 is outside 1 to 150.";
    QTest::newRow("missing") << QByteArray() << "Cannot open %2: No such file or directory";
}

// Load names the file as the user knows it; a missing file says so, as for pictures.
void TestDocumentFile::refusalNamesTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.gyrano"));
    // The inner scope closes the file before Load opens it, so the bytes are flushed to disk by
    // then.
    if (!bytes.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString error;
    QVERIFY(!DocumentFile::Load(path, &error));
    // A damaged or foreign file is named by its file name alone, while one that cannot be opened
    // is shown with its full path.
    QCOMPARE(error, message.replace(QLatin1String("%1"), QLatin1String("x.gyrano")).replace(QLatin1String("%2"), path));
}

void TestDocumentFile::hugeListsAreRefusedQuickly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QJsonObject sample = SampleJson();
    // The sample without its closing brace, so that a second runs key can be appended as text
    // before the object is closed again.
    const QByteArray head = Bytes(sample).chopped(1);
    const QByteArray run = Bytes(sample.value(QLatin1String("runs")).toArray().at(0).toObject());
    QJsonObject one = sample.value(QLatin1String("runs")).toArray().at(0).toObject();
    // The run without its turns, also left open, lets the rows below attach turn lists of their
    // own length.
    one.remove(QLatin1String("turns"));
    const QByteArray runHead = Bytes(one).chopped(1);
    // Later keys replace earlier ones: the lists below are what the reader sees.
    QTest::newRow("millions of values") << head + ",\"runs\":" + ManyOf(run, 150000) + "}";
    QTest::newRow("more runs than allowed") << head + ",\"runs\":" + ManyOf(run, int(DocumentFile::kMaxRuns) + 1) + "}";
    QTest::newRow("more turns than allowed") << head + ",\"runs\":[" + runHead + ",\"turns\":"
                                                    + ManyOf("[1,30,20,1]", int(DocumentFile::kMaxTurns) + 1) + "}]}";
    // 200 runs of 1000 turns make 200,000 turns. The count of points has to be summed over all
    // runs, since each list taken alone is modest.
    QTest::newRow("turns within the count, points beyond")
        << head + ",\"runs\":" + ManyOf(runHead + ",\"turns\":" + ManyOf("[1,30,20,1]", 1000) + "}", 200) + "}";
    // One byte over the file limit and filled with blanks, so the size alone must be enough to
    // refuse it.
    QTest::newRow("too large") << QByteArray(DocumentFile::kMaxFileBytes + 1, ' ');

    // Within every count, but more to rebuild than anyone could have drawn.
    QJsonObject large = sample;
    // 4096 x 4096 is 2^24 pixels, exactly the limit, so the canvas itself is acceptable.
    CanvasField("size", QJsonArray{4096, 4096})(large);
    QJsonObject cropped = one;
    // A clip of 4000 x 4000 covers 16 million pixels, and 20,000 of them cover 320 billion,
    // although each run has just one turn.
    cropped.insert(QLatin1String("clip"), QJsonArray{4000, 4000});
    cropped.insert(QLatin1String("turns"), QJsonArray{QJsonArray{1, 30, 20, 1}});
    QTest::newRow("20,000 cropped runs on a 4096 x 4096 canvas")
        << Bytes(large).chopped(1) + ",\"runs\":" + ManyOf(Bytes(cropped), 20000) + "}";
    // Finds the pen-mode step with the most points per turn among the 16 graphic levels, so that
    // the point limit is reached with as few turns as possible.
    float step = 0;
    for (int level = 1; level <= 16; ++level) {
        const float s = CurveAngleStep(float(level), kPenDivisor);
        if (step == 0 || CurvePointsPerTurn(s) > CurvePointsPerTurn(step))
            step = s;
    }
    QJsonObject wide = one;
    // The mode has to agree with the divisor used for the step above, or the run would be refused
    // for its angle step.
    wide.insert(QLatin1String("penMode"), true);
    wide.insert(QLatin1String("angleStep"), double(step));
    // The conversion drops the fraction, so the turns times the points of each stay within
    // kMaxPoints and do not pass it.
    const int turns = int(DocumentFile::kMaxPoints / CurvePointsPerTurn(step));
    QTest::newRow("a run of 2^27 points at pen width 32")
        << head + ",\"runs\":[" + Bytes(wide).chopped(1) + ",\"turns\":" + ManyOf("[1,30,20,32]", turns) + "}]}";
}

// Refused before any drawing, in a time nobody waits for (CPU time, with a wide margin
// for sanitizer builds).
void TestDocumentFile::hugeListsAreRefusedQuickly()
{
    QFETCH(QByteArray, bytes);
    // The clock starts after the row's bytes have been fetched, so building the large text does
    // not count towards the time.
    const std::clock_t start = std::clock();
    QVERIFY(!DocumentFile::Read(bytes));
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    QVERIFY2(seconds < 5, qPrintable(QString::number(seconds)));
}

// Supplies main for this test program. The include after it brings in the meta-object code, which
// is needed here because the class is declared in a source file and not in a header.
QTEST_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"
