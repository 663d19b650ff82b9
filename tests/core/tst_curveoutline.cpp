// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/CurveOutline.h"
#include "core/TurnOffsetRing.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>

namespace {

// Checks the outline that is computed apart from the drawing itself: its pixels, how it is
// abandoned, which request gets delivered, and its colour. The tests start from one costly curve,
// 80 turns at the finest level, so that there is time to interrupt it or to replace a request.
// ComputeOutline is called directly where the image or the stop function matters, and
// OutlineComputer through its signal where the order of requests does. The curve reaches 229 + 110
// = 339 pixels from a centre at 400, so it fits the 800-pixel canvas.
OutlineSettings Largest()
{
    OutlineSettings s;
    s.firstRadius = 149;
    s.secondRadius = 80;
    s.innerOffset = 30;
    s.graphicLevel = 1;
    s.penWidth = 1;
    s.centreX = 400;
    s.centreY = 400;
    s.canvasWidth = 800;
    s.canvasHeight = 800;
    s.colour = qRgb(0, 0xE5, 0xFF);
    return s;
}

} // namespace

class TestCurveOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { TurnOffsetRing::SetWorkersForRun(-1); }
    void workersChangeNoPixel_data();
    void workersChangeNoPixel();
    void abandonedBetweenTurns();
    void newestRequestIsTheOneDelivered();
    void continuousInputIsNeverStarved();
    void placedOutlineIsTheComputedOne_data();
    void placedOutlineIsTheComputedOne();
    void pointerMotionPlacesExactOutlines();
    void tiesRoundToEvenAboutEachCentre();
    void colourStandsApart_data();
    void colourStandsApart();
};

void TestCurveOutline::workersChangeNoPixel_data()
{
    QTest::addColumn<int>("pen");
    QTest::newRow("pixels") << 1;
    QTest::newRow("pen 6") << 6;
}

void TestCurveOutline::workersChangeNoPixel()
{
    QFETCH(int, pen);
    OutlineSettings s = Largest();
    s.penWidth = static_cast<int16_t>(pen);
    s.graphicLevel = 4;
    TurnOffsetRing::SetWorkersForRun(0);
    const auto alone = ComputeOutline(s, {});
    TurnOffsetRing::SetWorkersForRun(2);
    const auto shared = ComputeOutline(s, {});
    QVERIFY(alone && shared);
    // The image covers only part of the canvas, so equal images at different origins would still
    // be different outlines.
    QCOMPARE(shared->origin, alone->origin);
    QCOMPARE(shared->image, alone->image);
    // The whole curve lies inside the part of the canvas the image covers, none of it on its edge.
    const QImage& image = alone->image;
    for (int x = 0; x < image.width(); ++x)
        QVERIFY(qAlpha(image.pixel(x, 0)) == 0 && qAlpha(image.pixel(x, image.height() - 1)) == 0);
    for (int y = 0; y < image.height(); ++y)
        QVERIFY(qAlpha(image.pixel(0, y)) == 0 && qAlpha(image.pixel(image.width() - 1, y)) == 0);
}

void TestCurveOutline::abandonedBetweenTurns()
{
    int asked = 0;
    // The first three answers let it go on and the fourth stops it, which must give no outline
    // rather than a partial one.
    const auto outline = ComputeOutline(Largest(), [&] { return ++asked > 3; });
    QVERIFY(!outline);
    // Asked before each turn: it stopped at the fourth of 80.
    QCOMPARE(asked, 4);
}

void TestCurveOutline::newestRequestIsTheOneDelivered()
{
    OutlineComputer computer;
    QSignalSpy ready(&computer, &OutlineComputer::Ready);
    OutlineSettings s = Largest();
    for (int d = 30; d >= 0; --d) {
        s.innerOffset = static_cast<int16_t>(d);
        computer.Request(s);
    }
    QVERIFY(computer.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!computer.Busy(), 60000);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).value<CurveOutline>().settings, s);

    // Cancelled, nothing arrives.
    s.innerOffset = 12;
    computer.Request(s);
    computer.Cancel();
    QVERIFY(!computer.Busy());
    // Once the worker is idle, whatever it handed over waits in the event queue.
    computer.CancelAndWait();
    QCoreApplication::sendPostedEvents(&computer);
    QCOMPARE(ready.count(), 1);
}

void TestCurveOutline::continuousInputIsNeverStarved()
{
    OutlineComputer computer;
    QList<CurveOutline> delivered;
    connect(&computer, &OutlineComputer::Ready, this, [&](const CurveOutline& o) { delivered << o; });
    // A bar dragged on and on: one change per event, each while an outline is computed.
    QList<OutlineSettings> passed;
    OutlineSettings s = Largest();
    for (int step = 0; step < 60; ++step) {
        s.innerOffset = static_cast<int16_t>(30 - step % 31);
        s.centreX = 400 + step;
        passed << s;
        computer.Request(s);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!computer.Busy(), 60000);
    // Something was shown before the input stopped, and the last shown is the final settings.
    QVERIFY2(delivered.size() >= 2, qPrintable(QString::number(delivered.size())));
    QCOMPARE(delivered.last().settings, passed.last());
    // Each shown is the exact outline of settings passed through, in the order they came.
    qsizetype from = 0;
    for (const CurveOutline& o : delivered) {
        qsizetype at = from;
        while (at < passed.size() && passed[at] != o.settings)
            ++at;
        QVERIFY(at < passed.size());
        from = at + 1;
        const auto exact = ComputeOutline(o.settings, {});
        QVERIFY(exact);
        QCOMPARE(o.origin, exact->origin);
        QCOMPARE(o.image, exact->image);
    }
}

void TestCurveOutline::placedOutlineIsTheComputedOne_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("d");
    QTest::addColumn<float>("level");
    QTest::newRow("largest run") << 149 << 80 << 30 << 1.0f;
    QTest::newRow("negative r, coarse") << 120 << -45 << 60 << 8.0f;
    QTest::newRow("r of 0 drawn as 10") << 90 << 0 << 5 << 2.0f;
    QTest::newRow("d of 0") << 100 << 50 << 0 << 1.0f;
}

// Placed about every centre, including centres of both parities, on the canvas's edges,
// half off it and wholly off it, the outline is the one computed there point by point.
void TestCurveOutline::placedOutlineIsTheComputedOne()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(int, d);
    QFETCH(float, level);
    OutlineSettings s = Largest();
    s.firstRadius = static_cast<int16_t>(R);
    s.secondRadius = static_cast<int16_t>(r);
    s.innerOffset = static_cast<int16_t>(d);
    s.graphicLevel = level;
    const auto shape = ComputeOutlineShape(s, {});
    QVERIFY(shape);
    const QPoint centres[] = {{400, 400}, {401, 400}, {400, 401}, {0, 0},     {799, 799},
                              {-150, 400}, {400, 950}, {5000, 5000}, {-3, 797}, {123, 456}};
    for (const QPoint c : centres) {
        OutlineSettings at = s;
        at.centreX = c.x();
        at.centreY = c.y();
        QVERIFY(shape->Fits(at));
        const auto exact = ComputeOutline(at, {});
        QVERIFY(exact);
        const CurveOutline placed = PlaceOutline(*shape, at);
        QCOMPARE(placed.settings, at);
        QCOMPARE(placed.origin, exact->origin);
        QCOMPARE(placed.image.isNull(), exact->image.isNull());
        QCOMPARE(placed.image, exact->image);
    }
    // Another pen or another curve is computed afresh.
    OutlineSettings pen = s;
    pen.penWidth = 3;
    QVERIFY(!shape->Fits(pen));
    OutlineSettings other = s;
    other.innerOffset = static_cast<int16_t>(d + 1);
    QVERIFY(!shape->Fits(other));
}

// The pointer moved on and on in New position mode: each outline shown is that of a
// centre passed through, placed exactly, and the last is that of the last centre.
void TestCurveOutline::pointerMotionPlacesExactOutlines()
{
    OutlineComputer computer;
    QList<CurveOutline> delivered;
    connect(&computer, &OutlineComputer::Ready, this, [&](const CurveOutline& o) { delivered << o; });
    QList<OutlineSettings> passed;
    OutlineSettings s = Largest();
    for (int step = 0; step < 80; ++step) {
        s.centreX = 30 + 11 * step;
        s.centreY = 400 + (step % 7) * 3 - step;
        passed << s;
        computer.Request(s);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!computer.Busy(), 60000);
    QVERIFY(!delivered.isEmpty());
    QCOMPARE(delivered.last().settings, passed.last());
    for (const CurveOutline& o : delivered) {
        QVERIFY(passed.contains(o.settings));
        const auto exact = ComputeOutline(o.settings, {});
        QVERIFY(exact);
        QCOMPARE(o.origin, exact->origin);
        QCOMPARE(o.image, exact->image);
    }
}

// A point half a pixel right of the centre lands on the even pixel of each centre: not
// one shifted copy of the pixel it lands on about another centre.
void TestCurveOutline::tiesRoundToEvenAboutEachCentre()
{
    OutlineShape shape;
    shape.settings = Largest();
    shape.reach = 2;
    shape.mask.assign(25, 0);
    shape.nearHalf = {{0.5, 0.0}};
    for (const int cx : {10, 11}) {
        OutlineSettings at = Largest();
        at.centreX = cx;
        at.centreY = 10;
        const CurveOutline placed = PlaceOutline(shape, at);
        QCOMPARE(placed.origin, QPoint(cx - 2, 8));
        const int inked = cx % 2 == 0 ? cx : cx + 1;
        for (int x = 0; x < placed.image.width(); ++x)
            QCOMPARE(qAlpha(placed.image.pixel(x, 2)) != 0, placed.origin.x() + x == inked);
    }
}

void TestCurveOutline::colourStandsApart_data()
{
    QTest::addColumn<OleColor>("pen");
    QTest::addColumn<OleColor>("background");
    QTest::newRow("black on white") << OleColor{0} << OleColor{0xFFFFFF};
    QTest::newRow("white on black") << OleColor{0xFFFFFF} << OleColor{0};
    QTest::newRow("a pen of the first choice") << OleColor{0xFFE500} << OleColor{0xFFFFFF};
    QTest::newRow("green on pink") << OleColor{0x6BFF7C} << OleColor{0xE68CFF};
    QTest::newRow("orange on grey") << OleColor{0x3DB3FF} << OleColor{0x808080};
}

// The distance is the sum of the three channel differences, at most 765. Both colours go through
// OleToRgb first because an OleColor keeps red in its lowest byte. From black, the colour in
// Largest() is 229 + 255 = 484 away.
void TestCurveOutline::colourStandsApart()
{
    QFETCH(OleColor, pen);
    QFETCH(OleColor, background);
    const QRgb c = OutlineColour(pen, background);
    const auto far = [c](OleColor other) {
        const QRgb o = OleToRgb(other);
        return std::abs(qRed(c) - qRed(o)) + std::abs(qGreen(c) - qGreen(o)) + std::abs(qBlue(c) - qBlue(o)) >= 150;
    };
    QVERIFY(far(pen));
    QVERIFY(far(background));
    // Light: brighter than mid-grey.
    QVERIFY(qGray(c) > 128);
}

QTEST_MAIN(TestCurveOutline)
#include "tst_curveoutline.moc"
