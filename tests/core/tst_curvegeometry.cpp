// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/CurveGeometry.h"
#include "core/PixelOffsets.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

// Checks the arithmetic that turns the curve's settings into points and pixels. The first cases
// pin the angle step, points per turn, number of turns, sample points and rounding to fixed
// figures, mostly walking a turn with ForEachTurnParameter, CurvePoint and RoundToPixel. The last
// two take CurvePoint as the reference and hold the offsets of PixelOffsets::Compute against it,
// once rounded straight to pixels and once passed through float as a pen's dot centre is. Those
// two share their rows and are skipped where PixelOffsets reports itself unavailable.
class TestCurveGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointsPerTurn_data();
    void pointsPerTurn();
    void turnCount_data();
    void turnCount();
    void firstPoints_data();
    void firstPoints();
    void pixelSpan_data();
    void pixelSpan();
    void curveCloses();
    void degenerateCurveIsOnePixel();
    void roundingHalvesToEven();
    void pixelOffsetsRoundAsCurvePoint_data();
    void pixelOffsetsRoundAsCurvePoint();
    // The same fixtures serve both tests. The float test does not fetch the halfPixels column.
    void floatCentresRoundAsCurvePoint_data() { pixelOffsetsRoundAsCurvePoint_data(); }
    void floatCentresRoundAsCurvePoint();
};

void TestCurveGeometry::pointsPerTurn_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("pixelStep");
    QTest::addColumn<int>("pixelPoints");
    QTest::addColumn<double>("penStep");
    QTest::addColumn<int>("penPoints");
    // The counts cannot be had by one rounding of 2 pi / step. At level 4 the pen step goes 1800
    // times into a turn and the count is 1801; at level 5 it goes 1440 times and the count is
    // 1440. A change in how the step or the loop is computed therefore shows up here as one point
    // more or less.
    const struct {
        int level;
        double pixelStep;
        int pixelPoints;
        double penStep;
        int penPoints;
    } rows[] = {
        {1, 0.00027270769351162016, 23038, 0.0008726646192371845, 7201},
        {2, 0.0005454153870232403, 11519, 0.001745329238474369, 3601},
        {3, 0.000818123109638691, 7680, 0.0026179938577115536, 2401},
        {4, 0.0010908307740464807, 5760, 0.003490658476948738, 1801},
        {5, 0.0013635384384542704, 4608, 0.004363323096185923, 1440},
        {6, 0.001636246219277382, 3841, 0.005235987715423107, 1200},
        {7, 0.0019089538836851716, 3292, 0.006108652334660292, 1029},
        {8, 0.0021816615480929613, 2881, 0.006981316953897476, 900},
        {9, 0.002454369328916073, 2561, 0.007853982038795948, 800},
        {10, 0.0027270768769085407, 2305, 0.008726646192371845, 721},
        {11, 0.0029997846577316523, 2095, 0.009599311277270317, 655},
        {12, 0.003272492438554764, 1920, 0.010471975430846214, 601},
        {13, 0.0035451999865472317, 1773, 0.011344640515744686, 554},
        {14, 0.003817907767370343, 1646, 0.012217304669320583, 515},
        {15, 0.004090615548193455, 1536, 0.013089969754219055, 480},
        {16, 0.004363323096185923, 1440, 0.013962633907794952, 450},
    };
    for (const auto& r : rows)
        QTest::addRow("HScroll1 = %d", r.level) << r.level << r.pixelStep << r.pixelPoints << r.penStep << r.penPoints;
}

void TestCurveGeometry::pointsPerTurn()
{
    QFETCH(int, level);
    QFETCH(double, pixelStep);
    QFETCH(int, pixelPoints);
    QFETCH(double, penStep);
    QFETCH(int, penPoints);
    const float pixel = CurveAngleStep(static_cast<float>(level), kPixelDivisor);
    const float pen = CurveAngleStep(static_cast<float>(level), kPenDivisor);
    // The float step is widened and compared as a double, where QCOMPARE allows a relative
    // difference of about 1e-12. A change in the last bit of the float is far larger than that, so
    // it fails.
    QCOMPARE(static_cast<double>(pixel), pixelStep);
    QCOMPARE(static_cast<double>(pen), penStep);
    QCOMPARE(CurvePointsPerTurn(pixel), pixelPoints);
    QCOMPARE(CurvePointsPerTurn(pen), penPoints);
}

void TestCurveGeometry::turnCount_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<double>("turns");
    // gcd(50, 32) is 2, so the curve closes after 32 / 2 = 16 turns. The sign of the second value
    // drops out, which is why the next row expects 16 as well.
    QTest::newRow("defaults 50/32") << 50 << 32 << 16.0;
    QTest::newRow("hypotrochoid 50/-32") << 50 << -32 << 16.0;
    // The replacement of 0 by 10 is not made here: the row passes 10 itself, and gcd(50, 10) = 10
    // gives one turn.
    QTest::newRow("r = 0 drawn as 10") << 50 << 10 << 1.0;
    QTest::newRow("|r| divides R") << 50 << 25 << 1.0;
    QTest::newRow("r = -R") << 50 << -50 << 1.0;
    // 149 and 80 share no divisor, so all 80 turns are needed before the curve meets its start.
    QTest::newRow("largest 149/80") << 149 << 80 << 80.0;
    QTest::newRow("R = 1, r = 80") << 1 << 80 << 80.0;
    QTest::newRow("R = 1, r = -80") << 1 << -80 << 80.0;
    QTest::newRow("r larger than R") << 30 << 45 << 3.0;
}

void TestCurveGeometry::turnCount()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(double, turns);
    QCOMPARE(CurveTurnCount(static_cast<int16_t>(R), static_cast<int16_t>(r)), turns);
    // The same as |r| / gcd(R, |r|) everywhere in the controls' range.
    QCOMPARE(turns, static_cast<double>(std::abs(r) / std::gcd(R, std::abs(r))));
}

void TestCurveGeometry::firstPoints_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // Coordinates are absolute, about the centre (232, 136), at level 12 and with an inner offset
    // of 10. The first offset of 50/32 is thus about (120.8029, 16.0727).
    QTest::newRow("pixels, first") << 50 << 32 << kPixelDivisor << 0 << 352.8029 << 152.0727;
    QTest::newRow("pixels, second") << 50 << 32 << kPixelDivisor << 1 << 352.6664 << 152.6659;
    QTest::newRow("pen, second") << 50 << 32 << kPenDivisor << 1 << 352.3532 << 153.9667;
    QTest::newRow("hypotrochoid, first") << 50 << -32 << kPixelDivisor << 0 << 229.6747 << 144.4190;
}

void TestCurveGeometry::firstPoints()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(double, divisor);
    QFETCH(int, index);
    QFETCH(double, x);
    QFETCH(double, y);
    const float step = CurveAngleStep(12, divisor);
    int i = 0;
    CurveOffset found{};
    // The whole turn is walked and just the point with the wanted index is kept. If the index were
    // never reached, found would stay at zero and the comparison with the expected point would
    // fail.
    ForEachTurnParameter(1, step, [&](double t) {
        if (i++ == index)
            found = CurvePoint(t, static_cast<int16_t>(R), static_cast<int16_t>(r), 10.0f);
    });
    // The expected figures have four decimals, so the tolerance is half a unit in the last of
    // them.
    QVERIFY(std::fabs(232 + found.x - x) < 5e-5);
    QVERIFY(std::fabs(136 + found.y - y) < 5e-5);
}

void TestCurveGeometry::pixelSpan_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<QRect>("span");
    QTest::addColumn<int>("total");
    // The total is 16 turns of 1920 points, the pixel count of level 12, giving 30720. The sign of
    // r changes the area covered but not the number of points.
    QTest::newRow("epitrochoid") << 32 << QRect(QPoint(108, 12), QPoint(356, 260)) << 30720;
    QTest::newRow("hypotrochoid") << -32 << QRect(QPoint(192, 96), QPoint(272, 176)) << 30720;
}

void TestCurveGeometry::pixelSpan()
{
    QFETCH(int, r);
    QFETCH(QRect, span);
    QFETCH(int, total);
    const auto rr = static_cast<int16_t>(r);
    const float step = CurveAngleStep(12, kPixelDivisor);
    const auto turns = static_cast<int16_t>(CurveTurnCount(50, rr));
    // The limits start at the opposite ends of the int range, so the first point sets all four of
    // them.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
    QPoint first;
    for (int16_t i = 1; i <= turns; ++i) {
        ForEachTurnParameter(i, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, 50, rr, 10.0f);
            const int px = RoundToPixel(232 + p.x);
            const int py = RoundToPixel(136 + p.y);
            // The first point is taken before the count goes up, in the first turn alone, because
            // count runs on across turns.
            if (count == 0)
                first = QPoint(px, py);
            ++count;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        });
    }
    QCOMPARE(count, total);
    // A QRect built from two points includes both, so the extremes found go in without adding one.
    QCOMPARE(QRect(QPoint(minX, minY), QPoint(maxX, maxY)), span);
    // These are the first points of firstPoints after rounding: (352.8029, 152.0727) becomes (353,
    // 152) and (229.6747, 144.4190) becomes (230, 144).
    QCOMPARE(first, r > 0 ? QPoint(353, 152) : QPoint(230, 144));
}

void TestCurveGeometry::curveCloses()
{
    // After all turns the parameter has run a whole number of periods of both circles.
    for (const auto& [R, r] : {std::pair{50, 32}, std::pair{149, 80}, std::pair{30, -45}, std::pair{1, 80}}) {
        const double turns = CurveTurnCount(static_cast<int16_t>(R), static_cast<int16_t>(r));
        const double start = 2 * CurvePi();
        // For 50/32 the parameter advances 16 periods, and at the ratio (50 + 32) / 32 that is 41
        // whole periods of the second angle, so both angles return to where they were. One turn
        // fewer would leave the second angle at 38.4375 periods and the curve open.
        const double end = start + turns * 2 * CurvePi();
        const CurveOffset a = CurvePoint(start, static_cast<int16_t>(R), static_cast<int16_t>(r), 10.0f);
        const CurveOffset b = CurvePoint(end, static_cast<int16_t>(R), static_cast<int16_t>(r), 10.0f);
        // Sines and cosines of large arguments do not come back bit for bit, so closing is judged
        // by distance: a millionth of a pixel is allowed.
        QVERIFY2(std::hypot(a.x - b.x, a.y - b.y) < 1e-6, qPrintable(QStringLiteral("%1/%2").arg(R).arg(r)));
    }
}

void TestCurveGeometry::degenerateCurveIsOnePixel()
{
    // r = -R: R + r = 0, every point of the one turn is (CenterX + 40, CenterY) for d = 10;
    // r = 0 drawn as 10 starts at (CenterX + 40, CenterY) too.
    for (int16_t r : {int16_t{-50}, int16_t{10}}) {
        const float step = CurveAngleStep(12, kPixelDivisor);
        // The set drops duplicates, so its size is the number of different pixels the turn
        // touches, however many points it has.
        QSet<std::pair<int, int>> pixels;
        bool first = true;
        QPoint start;
        ForEachTurnParameter(1, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, 50, r, 10.0f);
            const QPoint px(RoundToPixel(232 + p.x), RoundToPixel(136 + p.y));
            if (first)
                start = px;
            first = false;
            pixels.insert({px.x(), px.y()});
        });
        // 232 + 40 = 272 for both values of r. The check that the whole turn stays on one pixel
        // follows for -50 alone, since with 10 the curve moves on from its start.
        QCOMPARE(start, QPoint(272, 136));
        if (r == -50)
            QCOMPARE(pixels.size(), 1);
    }
}

void TestCurveGeometry::roundingHalvesToEven()
{
    // Ties go to the even neighbour: 100.5 falls to 100 while 101.5 rises to 102. Rounding halves
    // upwards would move the pixels of points that land exactly between two.
    QCOMPARE(RoundToPixel(100.5), 100);
    QCOMPARE(RoundToPixel(101.5), 102);
    QCOMPARE(RoundToPixel(-0.5), 0);
    QCOMPARE(RoundToPixel(352.8029), 353);
    // The same as lrint everywhere a centre and an offset can take a coordinate.
    for (const double v : {-2.5, -1.5, -0.49999999999999994, 0.49999999999999994, 2.5, 1e6 + 0.5, -2147483648.0,
                           2147483646.5, -123456.75})
        QCOMPARE(RoundToPixel(v), static_cast<int32_t>(std::lrint(v)));
}

void TestCurveGeometry::pixelOffsetsRoundAsCurvePoint_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<float>("d");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("halfPixels"); // the fixture holds offsets of exactly half a pixel
    QTest::newRow("the largest run") << 149 << 80 << 30.0f << 1 << false;
    QTest::newRow("hypotrochoid") << 50 << -16 << 10.0f << 4 << false;
    // cos 2pi and cos 5pi round to 1 and -1: x = 50 + 20.5 at every turn's first point.
    QTest::newRow("half a pixel at each turn's start") << 30 << 20 << 0.5f << 4 << true;
    QTest::newRow("half a pixel, rolling inside") << 100 << -60 << 0.5f << 8 << true;
    QTest::newRow("as far as the bound reaches") << 32000 << 1000 << 30000.5f << 16 << false;
}

// Whatever the last bits of the vector sine and cosine, every offset rounds to the same
// pixel as CurvePoint's about odd and even centres, near and far.
void TestCurveGeometry::pixelOffsetsRoundAsCurvePoint()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(float, d);
    QFETCH(int, level);
    QFETCH(bool, halfPixels);
    const auto R16 = static_cast<int16_t>(R);
    const auto r16 = static_cast<int16_t>(r);
    // Without a vector implementation there is nothing to compare, so the row is skipped rather
    // than passed.
    if (!PixelOffsets::Available(R16, r16, d))
        QSKIP("no vector sine and cosine on this machine");
    const std::vector<float> steps = TurnParameterSteps(CurveAngleStep(static_cast<float>(level), kPixelDivisor));
    const int count = static_cast<int>(steps.size());
    // Odd and even centres matter because a tie goes to the even pixel: an offset of 0.5 gives 0
    // about centre 0 but 2 about centre 1. The centres near 2^30 take precision from the sum and
    // still leave room for the largest offset within 32 bits.
    const int32_t centres[] = {0, 1, 232, -7, (1 << 30) + 1, -(1 << 30)};
    std::vector<CurveOffset> got(steps.size());
    int differ = 0;
    int halves = 0;
    for (int16_t turn = 1; turn <= 3; ++turn) {
        const double base = TurnParameterBase(turn);
        PixelOffsets::Compute(base, steps.data(), count, R16, r16, d, got.data());
        for (int k = 0; k < count; ++k) {
            // The parameter is formed as the turn's base plus a float step widened to double. The
            // reference must add the same two numbers, or it would differ for reasons unrelated to
            // the sine and cosine.
            const CurveOffset exact = CurvePoint(base + static_cast<double>(steps[k]), R16, r16, d);
            const CurveOffset& p = got[static_cast<size_t>(k)];
            // Counts coordinates whose fraction is exactly one half. trunc cuts towards zero and
            // fabs drops the sign, so 70.5 and -70.5 both count.
            for (const double v : {exact.x, exact.y})
                halves += std::fabs(v - std::trunc(v)) == 0.5;
            // Bit-identical offsets round alike about any centre, so the slower checks are kept
            // for points that differ.
            if (p.x == exact.x && p.y == exact.y)
                continue;
            ++differ;
            // Differing in the last bits is allowed; beyond 1e-9 the offset would be wrong, not
            // merely rounded otherwise.
            QVERIFY2(std::fabs(p.x - exact.x) < 1e-9 && std::fabs(p.y - exact.y) < 1e-9,
                     qPrintable(QStringLiteral("turn %1, point %2").arg(turn).arg(k)));
            for (const int32_t c : centres) {
                QCOMPARE(RoundToPixel(c + p.x), RoundToPixel(c + exact.x));
                QCOMPARE(RoundToPixel(c + p.y), RoundToPixel(c + exact.y));
            }
        }
    }
    // Confirms that the fixture has ties where its row says so, and has none where it does not.
    QCOMPARE(halves > 0, halfPixels);
    // Only a fixture whose offsets do differ shows anything.
    QVERIFY(differ > 0);

    // The vector results rarely differ just where a pixel is decided, so the rule is shown
    // with a margin wide enough to cover many that differ: each of those is CurvePoint's own.
    const double wide = 0.25;
    const double base = TurnParameterBase(2);
    // The buffer is filled again, now with an explicit margin, so the comparisons below no longer
    // concern the offsets of the loop above.
    PixelOffsets::Compute(base, steps.data(), count, R16, r16, d, got.data(), wide);
    int covered = 0;
    for (int k = 0; k < count; ++k) {
        const CurveOffset exact = CurvePoint(base + static_cast<double>(steps[k]), R16, r16, d);
        const CurveOffset& p = got[static_cast<size_t>(k)];
        // Distance of a coordinate from the nearest half: 70.3 is 0.3 from a whole number and so
        // 0.2 from 70.5, inside the margin of 0.25; 70.1 is 0.4 away and outside it.
        const auto fromHalf = [](double v) { return std::fabs(std::fabs(v - std::nearbyint(v)) - 0.5); };
        // One coordinate near a half is enough for the whole point to be exact. The 1e-9 leaves
        // out points on the very edge of the margin, where the vector result and the exact one may
        // fall on different sides.
        if (std::min(fromHalf(exact.x), fromHalf(exact.y)) < wide - 1e-9) {
            ++covered;
            QVERIFY2(p.x == exact.x && p.y == exact.y, qPrintable(QStringLiteral("point %1").arg(k)));
        }
    }
    // Guards against a loop that asserts nothing: more than a quarter of the points must have
    // fallen within the margin.
    QVERIFY(covered > count / 4);
}

// A pen's dot centre passes through float before it is rounded: about every centre the
// margin is proven for, the vector offsets give CurvePoint's dot centres, and the centres
// beyond it are refused.
void TestCurveGeometry::floatCentresRoundAsCurvePoint()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(float, d);
    QFETCH(int, level);
    const auto R16 = static_cast<int16_t>(R);
    const auto r16 = static_cast<int16_t>(r);
    if (!PixelOffsets::Available(R16, r16, d))
        QSKIP("no vector sine and cosine on this machine");
    // The farthest an offset can lie from the centre. For 149, 80 and 30 it is 229 + 110 = 339.
    // The sum R + r is narrowed to 16 bits, so 32000 + 1000 wraps to -32536 and counts as 32536.
    const double reach = std::fabs(static_cast<double>(static_cast<int16_t>(R + r)))
                         + std::fabs(static_cast<double>(static_cast<float>(r16) + d));
    // The last centre whose dots stay below 2^14 - 1 in magnitude: with a reach of 339 it is 16383
    // - 339 - 1 = 16043. For the row with the huge radii it is negative, so not even the centre 0
    // is covered and there is nothing more to compare.
    const auto edge = static_cast<int32_t>(std::ceil((1 << 14) - 1 - reach)) - 1;
    QCOMPARE(PixelOffsets::CoversFloatCentre(0, 0, R16, r16, d), edge >= 0);
    if (edge < 0)
        return;
    QVERIFY(PixelOffsets::CoversFloatCentre(edge, -edge, R16, r16, d));
    // The limit holds in both axes and for both signs. The centre edge + 1 is left unasserted;
    // from edge + 2 on a refusal is required.
    QVERIFY(!PixelOffsets::CoversFloatCentre(edge + 2, 0, R16, r16, d));
    QVERIFY(!PixelOffsets::CoversFloatCentre(0, -edge - 2, R16, r16, d));

    const std::vector<float> steps = TurnParameterSteps(CurveAngleStep(static_cast<float>(level), kPenDivisor));
    const int count = static_cast<int>(steps.size());
    const int32_t centres[] = {0, 1, 232, -7, 4095, edge, -edge};
    // The narrowing to float comes before the rounding and can create a tie. Near 16000 floats are
    // 1/1024 apart, so 16000.4997 becomes 16000.5 and then goes to the even pixel. Comparing the
    // doubles directly would miss that.
    const auto dotCentre
        = [](int32_t c, double v) { return std::lrint(static_cast<double>(static_cast<float>(c + v))); };
    std::vector<CurveOffset> got(steps.size());
    for (int16_t turn = 1; turn <= 3; ++turn) {
        const double base = TurnParameterBase(turn);
        // The wider-reaching float case is asked for by its own margin; the default one is for
        // offsets rounded straight from double.
        PixelOffsets::Compute(base, steps.data(), count, R16, r16, d, got.data(), PixelOffsets::kFloatMargin);
        for (int k = 0; k < count; ++k) {
            const CurveOffset exact = CurvePoint(base + static_cast<double>(steps[k]), R16, r16, d);
            const CurveOffset& p = got[static_cast<size_t>(k)];
            for (const int32_t c : centres) {
                QCOMPARE(dotCentre(c, p.x), dotCentre(c, exact.x));
                QCOMPARE(dotCentre(c, p.y), dotCentre(c, exact.y));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestCurveGeometry)
#include "tst_curvegeometry.moc"
