// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "SvgDocument.h"

#include "export/PngBands.h"
#include "export/VectorExport.h"
#include "document/VectorShadow.h"

#include <QtTest>

#include <atomic>

#include <functional>

namespace {

// The values are given by position, so they must stay in step with the field order of RunRecord.
const RunRecord kDefaultRun{50, 32, 10, CurveAngleStep(12, kPixelDivisor), false, 0};

// A shadow of a 100 x 80 canvas with a picture and one run of two turns.
VectorShadow Drawn()
{
    VectorShadow s;
    // The canvas gets its size before the picture and the run arrive. The picture has the same 100
    // x 80, so in the rows below any smaller clip or underlay comes from the step and not from
    // this setup.
    s.Resize(QSize(100, 80));
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(0xFF3060C0);
    s.SetPicture(picture);
    // The run is opened before its turns, so both land in one group. That is the {2} which the
    // table expects for an untouched shadow.
    s.RunStarted(kDefaultRun);
    s.TurnDrawn(1, 50, 40, 1);
    s.TurnDrawn(2, 50, 40, 1);
    return s;
}

using Step = std::function<void(VectorShadow&)>;

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once per row of it. A renamed slot must therefore be renamed together with its
// partner.
class TestVectorShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsCommands_data();
    void followsCommands();
    void pixelVertexText_data();
    void pixelVertexText();
    void penVertexText_data();
    void penVertexText();
    void choices_data();
    void choices();
    void largestPngScale_data();
    void largestPngScale();
    void choiceForName_data();
    void choiceForName();
    void emptyCanvasIsRefused();
    void progressOfEachFormat_data();
    void progressOfEachFormat();
    void pngBandsReadBack_data();
    void pngBandsReadBack();
    void pngBandsStopWithinABand_data();
    void pngBandsStopWithinABand();
};

void TestVectorShadow::followsCommands_data()
{
    QTest::addColumn<Step>("step");
    // One entry per run, holding its number of turns. An empty list means that no run is left.
    QTest::addColumn<QList<int>>("turnsPerRun");
    // Compared only when a run is left, so the QSize() in rows without runs is just a filler.
    QTest::addColumn<QSize>("firstClip");
    QTest::addColumn<QSize>("underlay"); // (0, 0): none
    // Compared only when there is an underlay; the false in rows without a picture is not checked.
    QTest::addColumn<bool>("kept");
    // Six hex digits keep the literal an int, as the column demands. An eight-digit colour with
    // its alpha, such as 0xFF00FF00, would be unsigned and not match the column's type.
    QTest::addColumn<int>("backColor");

    const QSize full(100, 80);
    // The lambda is wrapped in Step because Qt Test checks the type of streamed data against the
    // column, and a bare lambda has a type of its own.
    QTest::newRow("as drawn") << Step([](VectorShadow&) {}) << QList<int>{2} << full << full << true << 0xFFFFFF;
    QTest::newRow("cls keeps the loaded picture")
        << Step([](VectorShadow& s) { s.Cls(); }) << QList<int>{} << QSize() << full << true << 0xFFFFFF;
    QTest::newRow("background colour erases all") << Step([](VectorShadow& s) { s.SetBackColor(0x00FF00); })
                                                  << QList<int>{} << QSize() << QSize() << false << 0x00FF00;
    QTest::newRow("new clears all") << Step([](VectorShadow& s) { s.SetPicture(QImage()); }) << QList<int>{} << QSize()
                                    << QSize() << false << 0xFFFFFF;
    // The clip is the overlap of old and new size: 100 x 80 cut by 60 x 90 leaves 60 x 80. Growing
    // to 200 x 200 afterwards must not widen it again.
    QTest::newRow("crop, then grow: what was cut stays cut") << Step([](VectorShadow& s) {
        s.Resize(QSize(60, 90));
        s.Resize(QSize(200, 200));
    }) << QList<int>{2} << QSize(60, 80) << QSize(60, 80) << true
                                                             << 0xFFFFFF;
    // With no width left, the run is removed rather than kept with an empty clip, and the second
    // Resize does not bring it back.
    QTest::newRow("crop to nothing drops the run and the picture") << Step([](VectorShadow& s) {
        s.Resize(QSize(0, 80));
        s.Resize(QSize(100, 80));
    }) << QList<int>{} << QSize() << QSize() << true << 0xFFFFFF;
    // No RunStarted comes between, yet the turn forms a second group: {2, 1}. The first group
    // keeps the clip it had before the canvas grew.
    QTest::newRow("a turn after a change opens a new group") << Step([](VectorShadow& s) {
        s.Resize(QSize(120, 80));
        s.TurnDrawn(3, 10, 10, 1);
    }) << QList<int>{2, 1} << full << full << true << 0xFFFFFF;
    QTest::newRow("a turn after cls starts afresh") << Step([](VectorShadow& s) {
        s.Cls();
        s.TurnDrawn(3, 10, 10, 1);
    }) << QList<int>{1} << full << full << true << 0xFFFFFF;
    // Resize to the present size must count as no change, or this would give {2, 1} as in the row
    // where the canvas grows.
    QTest::newRow("a move without resizing keeps the group") << Step([](VectorShadow& s) {
        s.Resize(QSize(100, 80));
        s.TurnDrawn(3, 10, 10, 1);
    }) << QList<int>{3} << full << full << true << 0xFFFFFF;
    // The snapshot is a copy taken before the colour change wipes the shadow. Restore brings back
    // run, picture and white background, but the picture is no longer marked as kept.
    QTest::newRow("restore paints the picture like a drawing") << Step([](VectorShadow& s) {
        const VectorShadow snapshot = s;
        s.SetBackColor(0x0000FF);
        s.Restore(snapshot);
    }) << QList<int>{2} << full << full << false << 0xFFFFFF;
    // The counterpart of the first cls row: the same Cls now removes the picture too, because
    // Restore cleared its kept mark.
    QTest::newRow("cls after restore erases the picture") << Step([](VectorShadow& s) {
        const VectorShadow snapshot = s;
        s.Restore(snapshot);
        s.Cls();
    }) << QList<int>{} << QSize() << QSize() << false << 0xFFFFFF;
    // Restore crops to the canvas as it is now, not as it was when the snapshot was taken. The
    // later Resize to 100 x 80 shows that the cut is lasting.
    QTest::newRow("restore onto a smaller canvas crops") << Step([](VectorShadow& s) {
        const VectorShadow snapshot = s;
        s.Resize(QSize(30, 20));
        s.Restore(snapshot);
        s.Resize(QSize(100, 80));
    }) << QList<int>{2} << QSize(30, 20) << QSize(30, 20) << false
                                                         << 0xFFFFFF;
}

void TestVectorShadow::followsCommands()
{
    QFETCH(Step, step);
    QFETCH(QList<int>, turnsPerRun);
    QFETCH(QSize, firstClip);
    QFETCH(QSize, underlay);
    QFETCH(bool, kept);
    QFETCH(int, backColor);

    // Every row starts from a new shadow, so no step sees what another one did.
    VectorShadow s = Drawn();
    step(s);
    QList<int> turns;
    for (const ShadowRun& r : s.Runs())
        turns << static_cast<int>(r.turns.size());
    QCOMPARE(turns, turnsPerRun);
    if (!s.Runs().empty())
        QCOMPARE(s.Runs().front().clip, firstClip);
    // A null QImage reports its size as (0, 0), while the QSize() in the table is (-1, -1).
    // Without this mapping, the rows without a picture would fail.
    QCOMPARE(s.Underlay().size(), underlay.isEmpty() ? QSize(0, 0) : underlay);
    if (!s.Underlay().isNull())
        QCOMPARE(s.UnderlayKept(), kept);
    QCOMPARE(s.BackColor(), backColor);
}

void TestVectorShadow::pixelVertexText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 353.0 << "353";
    QTest::newRow("three decimals") << 352.80292367 << "352.803";
    QTest::newRow("a half stays a half") << 100.5 << "100.5";
    // Three decimals would give 101.5, a tie that can round to another pixel than 101.49999 does,
    // so the short form is not allowed here.
    QTest::newRow("just below a half needs its digits") << 101.49999 << "101.49999";
    // The same from the other side: shortened to 100.5 it would become a tie, and where ties go to
    // even that is pixel 100 instead of 101.
    QTest::newRow("just above a half needs its digits") << 100.50004 << "100.50004";
    QTest::newRow("no negative zero") << -0.0001 << "0";
    QTest::newRow("negative") << -12.25 << "-12.25";
    QTest::newRow("rounds up to a whole") << 2.9996 << "3";
    QTest::newRow("one decimal left") << 7.1000001 << "7.1";
    // 0.0625 is exact in binary, so this is a true tie between -0.062 and -0.063, and the even
    // last digit wins.
    QTest::newRow("a tie of thousandths goes to even") << -0.0625 << "-0.062";
    // Doubles of this size lie 1/512 apart. The nearest one to .567 is 290/512 = .56640625, hence
    // .566 in the text.
    QTest::newRow("far from the canvas") << 12345678901234.567 << "12345678901234.566";
}

void TestVectorShadow::pixelVertexText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString written = VectorExport::PixelVertexText(value);
    QCOMPARE(written, text);
    // The rule behind the table: however short the text is, reading it back must give the same
    // pixel as the value itself.
    QCOMPARE(RoundToPixel(ParseDouble(written.toLatin1())), RoundToPixel(value));
}

void TestVectorShadow::penVertexText_data()
{
    QTest::addColumn<float>("value");
    QTest::newRow("first dot x") << 352.80292f;
    QTest::newRow("first dot y") << 152.07271f;
    // A value this small is commonly printed with an exponent, which the test forbids.
    QTest::newRow("tiny") << 1.0e-6f;
    QTest::newRow("negative") << -3.14159274f;
}

void TestVectorShadow::penVertexText()
{
    QFETCH(float, value);
    const QString written = VectorExport::PenVertexText(value);
    QVERIFY(!written.contains(QLatin1Char('e')));
    // QCOMPARE on floats allows a small relative difference, so this checks the value read back
    // and not its bits.
    QCOMPARE(ParseFloat(written.toLatin1()), value);
}

void TestVectorShadow::choices_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QStringList>("descriptions");
    const QStringList vectors{"SVG drawing (*.svg)", "PDF document (*.pdf)", "PNG picture x1 (*.png)"};
    QTest::newRow("default canvas") << QSize(
        461,
        269) << vectors + QStringList{"PNG picture x2 (*.png)", "PNG picture x4 (*.png)", "PNG picture x8 (*.png)"};
    // The list is the same for every canvas; a scale that does not fit says so when chosen.
    QTest::newRow("largest resize: x8 would take 1 GiB")
        << QSize(2000, 2000) << vectors + QStringList{"PNG picture x2 (*.png)", "PNG picture x4 (*.png)", "PNG picture x8 (*.png)"};
    QTest::newRow("a large photograph") << QSize(8000, 6000) << vectors + QStringList{"PNG picture x2 (*.png)", "PNG picture x4 (*.png)", "PNG picture x8 (*.png)"};
}

void TestVectorShadow::choices()
{
    QFETCH(QSize, canvas);
    QFETCH(QStringList, descriptions);
    QStringList got;
    for (const VectorExport::Choice& c : VectorExport::Choices(canvas))
        got << c.description;
    QCOMPARE(got, descriptions);
    // The filter string alternates description and pattern, split by bars. Fields 0 to 3 are thus
    // the first two entries.
    QCOMPARE(VectorExport::Filter(VectorExport::Choices(QSize(1, 1))).section(QLatin1Char('|'), 0, 3),
             QStringLiteral("SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf"));
}

void TestVectorShadow::largestPngScale_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("scale");
    QTest::newRow("default canvas") << QSize(461, 269) << 8;
    // At x4 the picture has 8000 x 8000 = 64,000,000 pixels, just under the 67,108,864 of the next
    // row; x8 would need 256,000,000.
    QTest::newRow("largest resize: x8 would take 1 GiB") << QSize(2000, 2000) << 4;
    // 8192 x 8192 = 67,108,864 pixels must still fit, so the limit itself is included.
    QTest::newRow("exactly the budget at x2") << QSize(4096, 4096) << 2;
    QTest::newRow("a large photograph: its own size only") << QSize(8000, 6000) << 1;
}

void TestVectorShadow::largestPngScale()
{
    QFETCH(QSize, canvas);
    QFETCH(int, scale);
    QCOMPARE(VectorExport::LargestPngScale(canvas), scale);
    // Both functions must agree: for a largest scale of 4, the scales 1, 2 and 4 fit and 8 does
    // not.
    for (int s : {1, 2, 4, 8})
        QCOMPARE(VectorExport::PngScaleFits(canvas, s), s <= scale);
}

void TestVectorShadow::choiceForName_data()
{
    // Counted from 1, in the order of the list from Choices: 1 is SVG, 2 is PDF, and 3 to 6 are
    // PNG at x1, x2, x4 and x8.
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("scale");
    QTest::newRow("no extension takes the entry's") << 4 << "a"
                                                    << "a.png" << 2;
    QTest::newRow("the entry's extension in capitals") << 1 << "a.SVG"
                                                       << "a.SVG" << 1;
    QTest::newRow("another format's extension wins") << 1 << "a.pdf"
                                                     << "a.pdf" << 1;
    QTest::newRow("a png entry keeps its scale") << 6 << "a.png"
                                                 << "a.png" << 8;
    QTest::newRow("png typed under svg: its own size") << 1 << "a.png"
                                                       << "a.png" << 1;
    // The suffix is added after the unknown one instead of replacing it, so the name the user
    // typed stays whole.
    QTest::newRow("an unknown extension gets one") << 2 << "a.bmp"
                                                   << "a.bmp.pdf" << 1;
    QTest::newRow("an entry out of range is the first") << 9 << "a"
                                                        << "a.svg" << 1;
}

void TestVectorShadow::choiceForName()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, scale);
    const QList<VectorExport::Choice> choices = VectorExport::Choices(QSize(461, 269));
    // ChoiceFor returns a position counted from 0, unlike the filter index. The reference points
    // into the local list, which has to outlive it.
    const VectorExport::Choice& c = choices.at(VectorExport::ChoiceFor(choices, filterIndex, name));
    QCOMPARE(VectorExport::WithSuffix(name, c), path);
    QCOMPARE(c.scale, scale);
}

void TestVectorShadow::emptyCanvasIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.svg"));
    VectorShadow s;
    s.Resize(QSize(0, 40));
    QString why;
    // Choices must offer entries even for an empty canvas, since first() needs one; the refusal
    // comes from Export.
    QVERIFY(!VectorExport::Export(s, VectorExport::Choices(s.Size()).first(), path, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestVectorShadow::progressOfEachFormat_data()
{
    QTest::addColumn<int>("index");
    // The canvas size matches the one in the test body, so an index stands for the same entry in
    // both places.
    const QList<VectorExport::Choice> choices = VectorExport::Choices(QSize(461, 269));
    for (int i = 0; i < choices.size(); ++i)
        QTest::newRow(qPrintable(choices[i].description)) << i;
}

void TestVectorShadow::progressOfEachFormat()
{
    QFETCH(int, index);
    VectorShadow s;
    s.Resize(QSize(461, 269));
    s.RunStarted({149, 80, 30, CurveAngleStep(16, kPixelDivisor), false, 0});
    for (int16_t turn = 1; turn <= 5; ++turn)
        s.TurnDrawn(turn, 232, 136, 1);
    const VectorExport::Choice choice = VectorExport::Choices(s.Size()).at(index);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out") + choice.suffix);

    // Every step of the work is counted.
    VectorExport::Progress done;
    // The reason is passed as null here, so Export has to accept callers that do not want one.
    QVERIFY(VectorExport::Export(s, choice, path, nullptr, &done));
    QCOMPARE(done.Permille(), 1000);
    // The total counts them all, the PNG's packing bands too: the bar ends with the work.
    QCOMPARE(done.Done(), done.Total());

    // Cancelled, the export writes nothing and says why.
    QVERIFY(QFile::remove(path));
    VectorExport::Progress cancelled;
    // Cancelled before the export starts, so the outcome does not depend on timing.
    cancelled.Cancel();
    QString why;
    QVERIFY(!VectorExport::Export(s, choice, path, &why, &cancelled));
    QVERIFY(why.contains(QStringLiteral("cancelled")));
    QVERIFY(!QFile::exists(path));
}

void TestVectorShadow::pngBandsReadBack_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("one row") << QSize(5, 1);
    QTest::newRow("one band") << QSize(3, 7);
    // Many bands, rows of odd lengths: every band must join the one before it.
    QTest::newRow("many bands") << QSize(37, 1001);
}

void TestVectorShadow::pngBandsReadBack()
{
    QFETCH(QSize, size);
    // Noise beside flat rows, so that every filter gets chosen somewhere.
    QImage picture(size, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Rows 0, 3, 6 and so on are flat, the others noise. The shift drops the low bits,
            // which vary least in such a generator, and leaves the top byte free for full alpha.
            picture.setPixel(x, y, y % 3 == 0 ? qRgb(250, 250, 250) : (seed >> 8) | 0xFF000000u);
        }
    const QByteArray png = EncodePngInBands(picture, [] { return false; });
    QImage back;
    QVERIFY(back.loadFromData(png, "PNG"));
    // The reader may pick another pixel format, and QImage's comparison fails when formats differ,
    // so the result is converted first.
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), picture);
    QVERIFY(EncodePngInBands(picture, [] { return true; }).isEmpty());
}

void TestVectorShadow::pngBandsStopWithinABand_data()
{
    // Call 1 comes before the band, calls 2 to 17 belong to its 16 rows, and call 18 falls between
    // the pieces. A change in how often the encoder asks shifts these numbers.
    QTest::addColumn<int>("stopAtCall"); // stop() holds from this call on
    // One band of 16 rows, whose filtered rows need two pieces of deflate: ParallelFor asks
    // once before the band, each row once, then once between the pieces.
    QTest::newRow("while the rows are filtered") << 2;
    QTest::newRow("at the last row") << 17;
    QTest::newRow("between the pieces of deflate") << 18;
}

// A Cancel is seen within the band in progress, not only before the next one: the band
// is given up and never counted as done.
void TestVectorShadow::pngBandsStopWithinABand()
{
    QFETCH(int, stopAtCall);
    // Very wide and only 16 rows high: plenty of bytes to pack, yet still a single band.
    QImage picture(30000, 16, QImage::Format_RGB32);
    picture.fill(0xFF336699);
    // Guards the assumption behind the call numbers: if bands became shorter, the test would fail
    // here first.
    QCOMPARE(PngBandCount(picture.height()), 1);
    // Atomic because rows may be filtered on several threads, each asking whether to stop. The
    // count only rises, so once the stop holds it holds for all later calls.
    std::atomic<int> calls{0};
    int bandsDone = 0;
    const QByteArray png = EncodePngInBands(
        picture, [&] { return ++calls >= stopAtCall; }, [&] { ++bandsDone; });
    QVERIFY(png.isEmpty());
    QCOMPARE(bandsDone, 0);
}

// No window is needed, so the test runs without a GUI application. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestVectorShadow)
#include "tst_vectorshadow.moc"
