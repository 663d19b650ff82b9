// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/CurveGeometry.h"
#include "core/CurveOutline.h"
#include "core/TurnOffsetRing.h"
#include "core/mdlGyrano.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// A main window reduced to what a run touches, recording what it is told.
class FakeHost : public DrawingHost
{
public:
    // Both surfaces start with the same geometry and in pixel units, so a point has the same
    // coordinates on each. The second argument is the border: two pixels on each side, which
    // leaves 461 by 269 pixels to draw on.
    FakeHost()
        : pic(QStringLiteral("Pic"), 2)
        , pic1(QStringLiteral("Pic1"), 2)
    {
        for (PictureSurface* s : {&pic, &pic1}) {
            s->SetGeometryPixels(QRect(0, 0, 465, 273));
            s->SetScaleMode(PictureSurface::kScalePixels);
        }
    }

    PictureSurface& Pic() override { return pic; }
    PictureSurface& Pic1() override { return pic1; }
    RunInputs ReadRunInputs() override { return inputs; }
    void NewValue(int32_t value) override { progress << value; }
    void SetMousePointer(int16_t pointer) override { pointers << pointer; }
    void SetStartCaption(const QString& c) override { caption = c; }
    void ClearProgress() override { ++progressCleared; }
    void SetDrawingTimeText(const QString& text) override { status = text; }
    void Paint() override { ++paints; }
    void PumpEvents() override
    {
        ++pumps;
        // The callback gets the number of the pump, starting at 1. A run pumps once after each
        // turn, so a test can use it to change something exactly between turn n and turn n + 1.
        if (onPump)
            onPump(pumps);
    }

    // A run at this pen width on both surfaces, in the mode that width takes.
    void Draw(int width)
    {
        pic.SetDrawWidth(static_cast<int16_t>(width));
        pic1.SetDrawWidth(static_cast<int16_t>(width));
        // Width 1 plots single pixels with the finer angle step, and larger widths plot dots with
        // the pen step. EveryPoint makes the same choice, which lets their images be compared.
        if (width == 1)
            mdlGyrano::DrawCurvePixels(*this);
        else
            mdlGyrano::DrawCurvePen(*this);
    }

    PictureSurface pic;
    PictureSurface pic1;
    // In order: first radius, second radius, inner offset and pen colour. These defaults give 16
    // turns in black.
    RunInputs inputs{50, 32, 10, 0};
    QList<int32_t> progress;
    QList<int16_t> pointers;
    // Starts as the caption of a run in progress, so that finding "Start" afterwards proves the
    // run set it.
    QString caption = QStringLiteral("Stop");
    QString status;
    int progressCleared = 0;
    int paints = 0;
    int pumps = 0;
    std::function<void(int)> onPump;
};

// The mask drops the alpha byte, so just the colour decides whether a pixel counts as drawn.
int CountNonWhite(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

// Every point of every turn plotted as the run would, one dot per point, none
// skipped; the centre and the pen width may change before any turn.
QImage EveryPoint(const RunInputs& in, float level, std::function<QPoint(int)> centre, std::function<int(int)> width,
                  int16_t from = 1, int16_t to = INT16_MAX)
{
    PictureSurface s(QStringLiteral("expected"), 2);
    s.SetGeometryPixels(QRect(0, 0, 465, 273));
    s.SetScaleMode(PictureSurface::kScalePixels);
    // A second radius of 0 is drawn as 10, as in the run. The turn count below must use the
    // replaced value too, since it divides by the radius.
    const int16_t r = in.secondRadius == 0 ? int16_t{10} : in.secondRadius;
    // The mode and its angle step are settled by the width at turn 1 and kept, even if the width
    // changes later.
    const bool pen = width(1) > 1;
    const float step = CurveAngleStep(level, pen ? kPenDivisor : kPixelDivisor);
    const auto n = static_cast<int16_t>(CurveTurnCount(in.firstRadius, r));
    // Both ends are included. With the default upper end the curve's own number of turns is the
    // limit; from = 1, to = 2 gives the canvas as it stands after the second turn.
    for (int16_t i = from; i <= std::min(n, to); ++i) {
        // Width and centre are asked for anew before each turn, which is also when the run takes
        // up changes.
        s.SetDrawWidth(static_cast<int16_t>(width(i)));
        const QPoint c = centre(i);
        ForEachTurnParameter(i, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, in.firstRadius, r, static_cast<float>(in.innerOffset));
            // A pen's dot centre is narrowed to float before it reaches the surface, while a pixel
            // is rounded from the double. Using one path for both could move dots that lie near
            // half a pixel.
            if (pen)
                s.PSet(static_cast<float>(c.x() + p.x), static_cast<float>(c.y() + p.y), in.penColor);
            else
                s.SetPixelV(RoundToPixel(c.x() + p.x), RoundToPixel(c.y() + p.y), in.penColor);
        });
    }
    return s.PersistentImage();
}

// The smallest rectangle holding every pixel that is not white; empty if there is none.
QRect NonWhiteArea(const QImage& image)
{
    // Uniting with a null rectangle gives the other one, so the first pixel found starts the area
    // and a white image leaves it empty.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

// Runs the real drawing code against FakeHost and looks at the pixels left on its surfaces and at
// what the host was told. The settings that are not in RunInputs live in the global App(), so init
// resets them before each case. Changes made while a run is under way go through onPump, between
// turns. The expected images are mostly plotted afresh by EveryPoint, point by point and without
// workers.
class TestDrawingRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void progressFigures_data();
    void progressFigures();
    void defaultRunDrawsBothSurfaces();
    void stopAfterThirdTurn();
    void elapsedTime_data();
    void elapsedTime();
    void penModeDrawsRoundDots();
    void offCanvasPointsAreClipped();
    void canvasShrinkingBetweenTurns();
    void copyTakenBetweenTurnsIsKept();
    void centreMovedBetweenTurns();
    void workersDrawTheSamePoints_data();
    void workersDrawTheSamePoints();
    void noWorkerOutlivesAStoppedRun();
    void ringHandsOutEveryTurnAsComputedHere_data();
    void ringHandsOutEveryTurnAsComputedHere();
    void imageSharedBetweenTurns();
    void eachTurnShowsWhatItDrew_data();
    void eachTurnShowsWhatItDrew();
    void surfacesThatDiffer_data();
    void surfacesThatDiffer();
    void outlineIsWhatTheRunDraws_data();
    void outlineIsWhatTheRunDraws();
};

void TestDrawingRun::init()
{
    // The state is global and survives a case, so a moved centre or a pending stop request would
    // otherwise leak into the next one. The centre is near the middle of the surfaces.
    App() = ApplicationState{};
    App().CenterX = 232;
    App().CenterY = 136;
    App().GraphicLevel = 12;
}

void TestDrawingRun::cleanup()
{
    // Done here rather than at the end of the cases, because cleanup runs after a failed case as
    // well. A leftover clock source would refer to local variables that no longer exist.
    Clock::SetTimeOfDaySource({});
    TurnOffsetRing::SetWorkersForRun(-1);
}

void TestDrawingRun::progressFigures_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<QList<int>>("figures");
    // Percentages are rounded with ties to even: 2 of 16 turns is 12.5 and shows 12, while 6 of 16
    // is 37.5 and shows 38.
    QTest::newRow("16 turns") << 50 << 32 << QList<int>{6, 12, 19, 25, 31, 38, 44, 50, 56, 62, 69, 75, 81, 88, 94, 100};
    QTest::newRow("8 turns") << 50 << 16 << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
    QTest::newRow("one turn") << 50 << 25 << QList<int>{100};
    QTest::newRow("a single point") << 50 << -50 << QList<int>{100};
    // An empty list stands for a check of the length and both ends only: 80 figures, from 1.25
    // shown as 1 up to 100.
    QTest::newRow("80 turns, no overflow") << 149 << 80 << QList<int>{};
}

void TestDrawingRun::progressFigures()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(QList<int>, figures);
    // The coarsest level used in these tables keeps the rows quick; the number of turns, and so
    // the figures, does not depend on it.
    App().GraphicLevel = 16;
    FakeHost host;
    host.inputs = {static_cast<int16_t>(R), static_cast<int16_t>(r), 10, 0};
    mdlGyrano::DrawCurvePixels(host);
    if (figures.isEmpty()) {
        QCOMPARE(host.progress.size(), 80);
        QCOMPARE(host.progress.first(), 1);
        QCOMPARE(host.progress.last(), 100);
    } else {
        QCOMPARE(host.progress, figures);
    }
    // Events are pumped once for each figure reported, and the other cases rely on this when they
    // take a pump number as a turn number.
    QCOMPARE(host.pumps, host.progress.size());
    // With R + r = 0 the centre of the rolling circle stands still and every point of the turn
    // falls on one pixel.
    if (R + r == 0)
        QCOMPARE(CountNonWhite(host.pic1.PersistentImage()), 1);
}

void TestDrawingRun::defaultRunDrawsBothSurfaces()
{
    FakeHost host;
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(host.pic.PersistentImage(), host.pic1.PersistentImage());
    // The first two points of the curve, (352.8029, 152.0727) and (352.6664, 152.6659), round to
    // these two pixels.
    QCOMPARE(host.pic1.Point(353, 152), 0);
    QCOMPARE(host.pic1.Point(353, 153), 0);
    QCOMPARE(App().AngleStep, CurveAngleStep(12, kPixelDivisor));
    QCOMPARE(host.caption, QStringLiteral("Start"));
    // The whole list is compared, so the hourglass must be set once, and the default pointer put
    // back once after it.
    QCOMPARE(host.pointers, (QList<int16_t>{mdlGyrano::kPointerHourglass, mdlGyrano::kPointerDefault}));
    QCOMPARE(host.paints, 1);
    QVERIFY(host.pic.AutoRedraw());
    // The plotted pixels span x 108..356 and y 12..260.
    const QImage& image = host.pic1.PersistentImage();
    QRect span;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                span |= QRect(x, y, 1, 1);
    QCOMPARE(span, QRect(QPoint(108, 12), QPoint(356, 260)));
}

void TestDrawingRun::stopAfterThirdTurn()
{
    FakeHost host;
    // The request arrives while the third turn's events are handled. That turn is already drawn
    // and reported, so the figures end at 19 and no fourth turn is begun.
    host.onPump = [](int pump) {
        if (pump == 3)
            App().StopRequested = kTrue;
    };
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(host.progress, (QList<int>{6, 12, 19}));
    // The run takes the request back itself; left set, it would still be there for the next run.
    QCOMPARE(App().StopRequested, kFalse);
    QCOMPARE(host.caption, QStringLiteral("Start"));
    QCOMPARE(host.progressCleared, 1);
    QVERIFY(host.status.startsWith(QStringLiteral("Time of drawing: ")));
    QVERIFY(host.status.endsWith(QStringLiteral(" seconds")));

    // Exactly turns 1..3 are on the canvas.
    PictureSurface expected(QStringLiteral("expected"), 2);
    expected.SetGeometryPixels(QRect(0, 0, 465, 273));
    expected.PrepareDirectWrite();
    const float step = CurveAngleStep(12, kPixelDivisor);
    // The expected canvas is built here from the points of turns 1 to 3, so a part of turn 4, or a
    // missing part of turn 3, shows as a difference.
    for (int16_t i = 1; i <= 3; ++i)
        ForEachTurnParameter(i, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, 50, 32, 10);
            expected.SetPixelV(RoundToPixel(232 + p.x), RoundToPixel(136 + p.y), 0);
        });
    QCOMPARE(host.pic1.PersistentImage(), expected.PersistentImage());
}

void TestDrawingRun::elapsedTime_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("same second") << 3600 << 3600 << QStringLiteral("Time of drawing: 0 seconds");
    QTest::newRow("a boundary inside") << 3600 << 3601 << QStringLiteral("Time of drawing: 1 seconds");
    // The clock gives seconds of the day and starts again at midnight: 10 - 86390 is negative, and
    // adding the 86400 seconds of a day gives 20.
    QTest::newRow("across midnight") << 86390 << 10 << QStringLiteral("Time of drawing: 20 seconds");
}

void TestDrawingRun::elapsedTime()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    int reads = 0;
    // The first reading is the start and any later one is the end, so the case does not depend on
    // how often the run reads the clock after starting.
    Clock::SetTimeOfDaySource([&] { return reads++ == 0 ? start : end; });
    FakeHost host;
    host.inputs = {50, 25, 10, 0};
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(host.status, text);
}

void TestDrawingRun::penModeDrawsRoundDots()
{
    FakeHost host;
    host.inputs = {50, 25, 10, 0x0000FF};
    host.pic.SetDrawWidth(5);
    host.pic1.SetDrawWidth(5);
    mdlGyrano::DrawCurvePen(host);
    QCOMPARE(App().AngleStep, CurveAngleStep(12, kPenDivisor));
    QCOMPARE(host.pic.PersistentImage(), host.pic1.PersistentImage());
    // The first dot is centred on (CenterX + 40, CenterY), red, and round: its corners stay white.
    QCOMPARE(host.pic1.Point(272, 136), 0x0000FF);
    // Two pixels from the centre is still inside a dot five pixels wide, whose radius is 2.5;
    // three pixels to the right, checked below, is outside.
    QCOMPARE(host.pic1.Point(274, 136), 0x0000FF);
    QCOMPARE(host.pic1.Point(272, 138), 0x0000FF);
    QCOMPARE(host.pic1.Point(275, 136), 0xFFFFFF);
}

void TestDrawingRun::offCanvasPointsAreClipped()
{
    FakeHost host;
    // The curve reaches at most 82 + 42 = 124 pixels from its centre, so about (-500, 100000) no
    // point comes near the canvas and it must stay white.
    App().CenterX = -500;
    App().CenterY = 100000;
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(CountNonWhite(host.pic1.PersistentImage()), 0);
    // With the centre in the corner, part of the curve is on the canvas and wide dots are cut by
    // its edges. The run must neither write outside the image nor drop the visible part.
    App().CenterX = 0;
    App().CenterY = 0;
    host.pic.SetDrawWidth(9);
    host.pic1.SetDrawWidth(9);
    mdlGyrano::DrawCurvePen(host);
    QVERIFY(CountNonWhite(host.pic1.PersistentImage()) > 0);
}

void TestDrawingRun::canvasShrinkingBetweenTurns()
{
    FakeHost host;
    host.onPump = [&host](int pump) {
        // Between turns the canvas is made tiny, then replaced, then grown again.
        if (pump == 1) {
            // The image is replaced while the run is in progress, so a size or a pixel pointer
            // kept from the turn before would lead outside the new one.
            host.pic.SetGeometryPixels(QRect(0, 0, 10, 10));
            host.pic1.SetGeometryPixels(QRect(0, 0, 10, 10));
        } else if (pump == 2) {
            host.pic1.SetPicture(QImage(3, 3, QImage::Format_RGB32));
        } else if (pump == 3) {
            // Holding a copy makes the image shared at the moment it grows, so the surface cannot
            // simply go on using the memory it had.
            const QImage shared = host.pic1.PersistentImage();
            host.pic1.SetGeometryPixels(QRect(0, 0, 800, 600));
            Q_UNUSED(shared);
        }
    };
    mdlGyrano::DrawCurvePixels(host);
    // What counts is that all 16 turns are gone through; the pixels are not compared, since the
    // canvas was replaced on the way.
    QCOMPARE(host.progress.size(), 16);
}

// A copy shares the pixels until either side writes: the run must not write into it.
void TestDrawingRun::copyTakenBetweenTurnsIsKept()
{
    FakeHost host;
    QImage held[2];
    QImage expected[2];
    host.onPump = [&](int pump) {
        if (pump != 1)
            return;
        // Assigning a QImage shares its pixels, and copy() below makes separate ones. Should the
        // run write into the shared memory, held would change and expected would not.
        held[0] = host.pic.PersistentImage();
        held[1] = host.pic1.PersistentImage();
        expected[0] = held[0].copy();
        expected[1] = held[1].copy();
    };
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(held[0], expected[0]);
    QCOMPARE(held[1], expected[1]);
    // Shows that drawing did go on after the copy was taken; otherwise the comparisons above would
    // prove nothing.
    QVERIFY(host.pic1.PersistentImage() != held[1]);
}

void TestDrawingRun::centreMovedBetweenTurns()
{
    FakeHost host;
    host.inputs = {50, 16, 10, 0};
    host.onPump = [](int pump) {
        // With 50/16 there are 8 turns and the curve reaches 92 pixels from its centre: about 232
        // it stays right of x = 140, and about 100 it goes down to x = 8. A black pixel left of
        // 100 can only come from turns 5 to 8.
        if (pump == 4)
            App().CenterX = 100;
    };
    mdlGyrano::DrawCurvePixels(host);
    // Later turns are drawn about the new centre: something lies left of the old curve.
    bool leftOfOld = false;
    for (int y = 0; y < 273 && !leftOfOld; ++y)
        for (int x = 0; x < 100 && !leftOfOld; ++x)
            leftOfOld = host.pic1.Point(x, y) == 0;
    QVERIFY(leftOfOld);
}

void TestDrawingRun::workersDrawTheSamePoints_data()
{
    // Zero workers means the points are computed on the calling thread. The image must not depend
    // on the number.
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("width");
    QTest::newRow("pixels, computed on this thread") << 0 << 1;
    QTest::newRow("pixels, one worker") << 1 << 1;
    QTest::newRow("pixels, two workers") << 2 << 1;
    QTest::newRow("pixels, three workers") << 3 << 1;
    QTest::newRow("pixels, six workers") << 6 << 1;
    QTest::newRow("pen, computed on this thread") << 0 << 5;
    QTest::newRow("pen, one worker") << 1 << 5;
    QTest::newRow("pen, two workers") << 2 << 5;
    QTest::newRow("pen, three workers") << 3 << 5;
    QTest::newRow("pen, six workers") << 6 << 5;
}

void TestDrawingRun::workersDrawTheSamePoints()
{
    QFETCH(int, workers);
    QFETCH(int, width);
    TurnOffsetRing::SetWorkersForRun(workers);
    App().GraphicLevel = 4;
    FakeHost host;
    host.inputs = {50, 32, 10, 0x00FF00};
    // Between turns the centre moves and the pen grows.
    host.onPump = [&](int pump) {
        // A change made in pump 5 takes effect from turn 6. Offsets computed ahead by the workers
        // must therefore not have the centre in them.
        if (pump == 5)
            App().CenterX = 200;
        // The pen grows in pen mode only: at width 1 the run plots single pixels and the expected
        // image keeps to width 1.
        if (pump == 9 && width > 1) {
            host.pic.SetDrawWidth(9);
            host.pic1.SetDrawWidth(9);
        }
    };
    host.Draw(width);
    // The same schedule as in the callback, written in turns: the old centre up to turn 5 and the
    // old width up to turn 9.
    const QImage expected = EveryPoint(
        host.inputs, 4, [](int turn) { return QPoint(turn <= 5 ? 232 : 200, 136); },
        [width](int turn) { return turn <= 9 ? width : 9; });
    QCOMPARE(host.progress.size(), 16);
    QCOMPARE(host.pic1.PersistentImage(), expected);
    QCOMPARE(host.pic.PersistentImage(), expected);
}

void TestDrawingRun::noWorkerOutlivesAStoppedRun()
{
    TurnOffsetRing::SetWorkersForRun(2);
    App().GraphicLevel = 16;
    FakeHost host;
    // 80 turns at this size leave the workers plenty to do when the run is stopped after the
    // third.
    host.inputs = {149, 80, 30, 0};
    int workersDuringRun = 0;
    host.onPump = [&](int pump) {
        if (pump == 3) {
            // The number is only stored here and compared after the run, because a failing
            // QCOMPARE inside the callback would return from the callback and not from the test.
            workersDuringRun = TurnOffsetRing::LiveWorkers();
            App().StopRequested = kTrue;
        }
    };
    mdlGyrano::DrawCurvePixels(host);
    QCOMPARE(workersDuringRun, 2);
    QCOMPARE(host.progress.size(), 3);
    // Checked straight after the run returns, so the workers must have ended by then and not at
    // some later time.
    QCOMPARE(TurnOffsetRing::LiveWorkers(), 0);
}

void TestDrawingRun::ringHandsOutEveryTurnAsComputedHere_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("slowCaller"); // asks for each turn only once the workers have it
    QTest::newRow("one worker, a caller as fast as it can") << 1 << false;
    QTest::newRow("three workers, a caller as fast as it can") << 3 << false;
    QTest::newRow("more workers than turns in the ring") << 12 << false;
    QTest::newRow("one worker, a slow caller") << 1 << true;
    QTest::newRow("six workers, a slow caller") << 6 << true;
}

void TestDrawingRun::ringHandsOutEveryTurnAsComputedHere()
{
    QFETCH(int, workers);
    QFETCH(bool, slowCaller);
    const TurnInputs inputs{149, 80, 30, CurveAngleStep(8, kPixelDivisor), 80};
    TurnOffsetRing ring(inputs, workers);
    QVERIFY(ring.Running());
    TurnOffsets expected;
    for (int16_t turn = 1; turn <= inputs.turns; ++turn) {
        // The reference is computed on this thread into its own buffer, which is used again for
        // each turn.
        ComputeTurnOffsets(inputs, turn, expected);
        // Waiting until the turn is ready gives the workers every chance to finish it first;
        // yielding leaves them the processor meanwhile.
        while (slowCaller && !ring.Ready(turn))
            QThread::yieldCurrentThread();
        const TurnPoints got = ring.Acquire(turn);
        // The sizes are compared first: std::equal takes its length from the first range alone and
        // would read past the end of a shorter expected one.
        QCOMPARE(got.size(), expected.size());
        // Coordinates must be equal to the last bit. A tolerance would let a worker compute in
        // another way and now and then round to another pixel.
        const bool same = std::equal(got.begin(), got.end(), expected.begin(),
                                     [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; });
        QVERIFY2(same, qPrintable(QStringLiteral("turn %1").arg(turn)));
        // Turns are acquired in order and given back after they have been compared; the points are
        // not read again once released.
        ring.Release(turn);
    }
    // A caller slower than its workers finds each turn ready when it asks, and computes
    // nothing itself.
    if (slowCaller)
        QCOMPARE(ring.OwnChunks(), 0);
}

void TestDrawingRun::imageSharedBetweenTurns()
{
    // A copy of the image taken and the surface cleared between turns: later turns
    // go onto the surface, never into the copy.
    FakeHost host;
    QImage held;
    host.onPump = [&](int pump) {
        // By the second pump the surface holds turns 1 and 2. The copy must keep just those, and
        // the cleared surface must end with turns 3 to 16 and nothing older.
        if (pump == 2) {
            held = host.pic1.PersistentImage();
            host.pic1.Cls();
        }
    };
    mdlGyrano::DrawCurvePixels(host);
    const auto centre = [](int) { return QPoint(232, 136); };
    const auto width = [](int) { return 1; };
    QCOMPARE(held, EveryPoint(host.inputs, 12, centre, width, 1, 2));
    QCOMPARE(host.pic1.PersistentImage(), EveryPoint(host.inputs, 12, centre, width, 3));
}

void TestDrawingRun::eachTurnShowsWhatItDrew_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("pixels, inside") << 1 << QPoint(232, 136);
    QTest::newRow("pixels, partly off the canvas") << 1 << QPoint(20, 250);
    QTest::newRow("pen, inside") << 9 << QPoint(232, 136);
    QTest::newRow("pen, partly off the canvas") << 9 << QPoint(20, 250);
    QTest::newRow("pen, dots cut at every edge") << 9 << QPoint(0, 0);
}

// What each turn sets is shown at that turn's refresh: no less, and no more.
void TestDrawingRun::eachTurnShowsWhatItDrew()
{
    QFETCH(int, width);
    QFETCH(QPoint, centre);
    App().GraphicLevel = 4;
    App().CenterX = centre.x();
    App().CenterY = centre.y();
    FakeHost host;
    host.inputs = {50, 32, 10, 0x0000FF};
    QList<QRect> shown;
    QList<QRect> shown1;
    // The signal carries the area to be shown, so each list records what was announced, in order.
    connect(&host.pic, &PictureSurface::Changed, this, [&](const QRect& area) { shown << area; });
    connect(&host.pic1, &PictureSurface::Changed, this, [&](const QRect& area) { shown1 << area; });
    host.Draw(width);
    // The run leaves Pic1 with changes that have not been shown. This refresh brings them out, as
    // one area.
    host.pic1.Refresh();

    QList<QRect> expected;
    const auto at = [centre](int) { return centre; };
    const auto pen = [width](int) { return width; };
    // Each turn is plotted alone on an empty canvas, so its area includes pixels that earlier
    // turns had already set. A turn wholly off the canvas has no area and is expected to announce
    // nothing.
    for (int16_t turn = 1; turn <= 16; ++turn)
        if (const QRect area = NonWhiteArea(EveryPoint(host.inputs, 4, at, pen, turn, turn)); !area.isEmpty())
            expected << area;
    QVERIFY(!expected.isEmpty());
    QCOMPARE(shown, expected);
    // Pic1 is not refreshed during the run: it shows everything at once afterwards.
    QCOMPARE(shown1, QList<QRect>{NonWhiteArea(host.pic1.PersistentImage())});
}

// Pic1 smaller than Pic, then in other scale units: each gets its own clipping and
// its own dot centres.
void TestDrawingRun::surfacesThatDiffer_data()
{
    // The same choice of workers and widths, since clipping for two different surfaces must hold
    // whichever thread computes the points.
    workersDrawTheSamePoints_data();
}

void TestDrawingRun::surfacesThatDiffer()
{
    QFETCH(int, workers);
    QFETCH(int, width);
    TurnOffsetRing::SetWorkersForRun(workers);
    App().GraphicLevel = 4;
    FakeHost host;
    host.inputs = {50, 32, 10, 0x00FF00};
    // Four pixels of each dimension go to the border, so the drawing area is 300 by 200 and must
    // equal the top left part of the larger canvas.
    host.pic1.SetGeometryPixels(QRect(0, 0, 304, 204));
    const auto centre = [](int) { return QPoint(232, 136); };
    const auto pen = [width](int) { return width; };
    const QImage whole = EveryPoint(host.inputs, 4, centre, pen);
    host.Draw(width);
    QCOMPARE(host.pic.PersistentImage(), whole);
    QCOMPARE(host.pic1.PersistentImage(), whole.copy(0, 0, 300, 200));
    // The scale part that follows concerns dots alone, so the pixel rows end here.
    if (width == 1)
        return;

    // Twice the scale units per pixel: the dots on Pic1 are centred at half the coordinates.
    host.pic.Cls();
    host.pic1.SetGeometryPixels(host.pic.GeometryPixels());
    host.pic1.Cls();
    // Two units per pixel: x = 232 now lies at pixel 116. Each surface has to turn the coordinates
    // into its own pixels, so dot positions worked out for Pic cannot be used again for Pic1.
    host.pic1.SetScaleWidth(2.0f * static_cast<float>(host.pic1.InnerWidthPixels()));
    host.pic1.SetScaleHeight(2.0f * static_cast<float>(host.pic1.InnerHeightPixels()));
    mdlGyrano::DrawCurvePen(host);
    QCOMPARE(host.pic.PersistentImage(), whole);
    // Makes sure the changed scale had an effect before the exact comparison below.
    QVERIFY(host.pic1.PersistentImage() != whole);
    PictureSurface expected(QStringLiteral("expected"), 2);
    expected.SetGeometryPixels(host.pic.GeometryPixels());
    // The expected surface is given the very same scale and width, so PSet converts each point as
    // Pic1 should.
    expected.SetScaleWidth(host.pic1.ScaleWidth());
    expected.SetScaleHeight(host.pic1.ScaleHeight());
    expected.SetDrawWidth(static_cast<int16_t>(width));
    const float step = CurveAngleStep(4, kPenDivisor);
    for (int16_t i = 1; i <= 16; ++i)
        ForEachTurnParameter(i, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, 50, 32, 10);
            expected.PSet(static_cast<float>(232 + p.x), static_cast<float>(136 + p.y), 0x00FF00);
        });
    QCOMPARE(host.pic1.PersistentImage(), expected.PersistentImage());
}

void TestDrawingRun::outlineIsWhatTheRunDraws_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QSize>("shown"); // what Pic shows of the canvas Pic1 holds; empty: all of it
    QTest::addColumn<int>("workers");
    // A default QSize counts as empty, which the test reads as both surfaces having the same size.
    const QSize whole;
    QTest::newRow("pixels") << 50 << 32 << 10 << 4 << 1 << QPoint(232, 136) << whole << -1;
    QTest::newRow("pixels, no workers") << 50 << 32 << 10 << 4 << 1 << QPoint(232, 136) << whole << 0;
    QTest::newRow("pen 5") << 70 << 25 << 5 << 12 << 5 << QPoint(232, 136) << whole << -1;
    QTest::newRow("pen 4, no workers") << 70 << 25 << 5 << 12 << 4 << QPoint(232, 136) << whole << 0;
    QTest::newRow("r = 0 draws as 10") << 50 << 0 << 10 << 8 << 1 << QPoint(232, 136) << whole << -1;
    QTest::newRow("r = 0, pen 3") << 50 << 0 << 10 << 8 << 3 << QPoint(232, 136) << whole << -1;
    QTest::newRow("rolling inside") << 120 << -50 << 25 << 8 << 1 << QPoint(200, 120) << whole << -1;
    QTest::newRow("rolling inside, pen 9") << 149 << -61 << 30 << 14 << 9 << QPoint(3, 266) << whole << -1;
    QTest::newRow("centre off the canvas") << 60 << 45 << 0 << 16 << 1 << QPoint(-70, 130) << whole << -1;
    QTest::newRow("centre off the canvas, pen 4") << 60 << 45 << 0 << 16 << 4 << QPoint(500, -20) << whole << -1;
    QTest::newRow("partly shown") << 149 << 80 << 30 << 12 << 1 << QPoint(232, 136) << QSize(300, 200) << -1;
    QTest::newRow("partly shown, pen 6") << 149 << 80 << 30 << 12 << 6 << QPoint(400, 250) << QSize(300, 200) << -1;
    QTest::newRow("partly shown, pen 2, no workers")
        << 90 << -35 << 12 << 10 << 2 << QPoint(280, 100) << QSize(301, 150) << 0;
}

// The outline promises the pixels the next run sets on the canvas, for every setting.
void TestDrawingRun::outlineIsWhatTheRunDraws()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(int, d);
    QFETCH(int, level);
    QFETCH(int, width);
    QFETCH(QPoint, centre);
    QFETCH(QSize, shown);
    QFETCH(int, workers);
    TurnOffsetRing::SetWorkersForRun(workers);
    FakeHost host;
    // The four pixels added are the border, so the inside of Pic is exactly the size in the row.
    // Pic1 keeps its full size.
    if (!shown.isEmpty())
        host.pic.SetGeometryPixels(QRect(QPoint(0, 0), shown + QSize(4, 4)));
    // Checks the fixture itself: the two canvases differ in size exactly in the rows that ask for
    // it.
    QCOMPARE(host.pic.PersistentImage().size() == host.pic1.PersistentImage().size(), shown.isEmpty());
    host.inputs = {static_cast<int16_t>(R), static_cast<int16_t>(r), static_cast<int16_t>(d), 0};
    App().GraphicLevel = static_cast<float>(level);
    App().CenterX = centre.x();
    App().CenterY = centre.y();
    const QImage canvas = host.pic1.PersistentImage();

    OutlineSettings s;
    s.firstRadius = static_cast<int16_t>(R);
    s.secondRadius = static_cast<int16_t>(r);
    s.innerOffset = static_cast<int16_t>(d);
    s.graphicLevel = static_cast<float>(level);
    s.penWidth = static_cast<int16_t>(width);
    s.centreX = centre.x();
    s.centreY = centre.y();
    // The size is taken from Pic1, which holds the whole canvas, so what Pic shows of it must not
    // cut the outline.
    s.canvasWidth = canvas.width();
    s.canvasHeight = canvas.height();
    s.colour = qRgb(0, 0xE5, 0xFF);
    // Computed from the settings alone before anything is drawn. The empty callback means that
    // nothing asks for it to be abandoned, so a result must come.
    const auto outline = ComputeOutline(s, {});
    QVERIFY(outline);

    host.Draw(width);
    const QImage drawn = host.pic1.PersistentImage();
    // An empty canvas is accepted only together with an empty outline; otherwise two failures to
    // draw would agree with each other.
    QVERIFY(CountNonWhite(drawn) > 0 || outline->image.isNull());
    // The outline image covers only a part of the canvas, and origin says where that part begins.
    // With origin (100, 50), the canvas pixel (103, 52) is the image pixel (3, 2).
    const QRect box(outline->origin, outline->image.size());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const bool set = (drawn.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            // The box is tested first because reading outside an image is not valid. A null image
            // gives an empty box, so nothing is promised then. Only alpha counts, so the outline's
            // colour need not match the pen's.
            const bool promised = box.contains(x, y) && qAlpha(outline->image.pixel(x - box.left(), y - box.top())) != 0;
            if (set != promised)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): the run %3 it, the outline %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(set ? QStringLiteral("set") : QStringLiteral("left"))
                                     .arg(promised ? QStringLiteral("promised it") : QStringLiteral("did not"))));
        }
}

QTEST_MAIN(TestDrawingRun)
#include "tst_drawingrun.moc"
