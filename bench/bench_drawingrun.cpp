// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Times the largest drawing run against the bare computation of its points.
#include "core/AppState.h"
#include "core/CurveGeometry.h"
#include "core/mdlGyrano.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Host for a drawing run with no window behind it: two real surfaces receive the plotting, the
// inputs are fixed, and the remaining callbacks do nothing, so caption, progress and event work
// stays out of the timing.
class BenchHost : public DrawingHost
{
public:
    BenchHost()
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
    // The first three numbers must match those in BarePoints, or the ratio main prints would
    // compare two different curves.
    RunInputs ReadRunInputs() override { return {149, 80, 30, 0}; }
    void NewValue(int32_t) override {}
    void SetMousePointer(int16_t) override {}
    void SetStartCaption(const QString&) override {}
    void ClearProgress() override {}
    void SetDrawingTimeText(const QString&) override {}
    void Paint() override {}
    void PumpEvents() override {}

    PictureSurface pic;
    PictureSurface pic1;
};

// The points of the same run, computed and rounded but plotted nowhere.
int64_t BarePoints()
{
    const float step = CurveAngleStep(1, kPixelDivisor);
    const auto turns = static_cast<int16_t>(CurveTurnCount(149, 80));
    // The sum is returned so that the points count as used and the compiler cannot drop the
    // computation.
    int64_t checksum = 0;
    for (int16_t i = 1; i <= turns; ++i)
        ForEachTurnParameter(i, step, [&](double t) {
            const CurveOffset p = CurvePoint(t, 149, 80, 30);
            checksum += RoundToPixel(232 + p.x) + RoundToPixel(136 + p.y);
        });
    return checksum;
}

template <typename F>
double BestOf(int rounds, F&& f)
{
    // Larger than a real timing, so the first round replaces it. The minimum is kept because
    // interruptions by other processes can only lengthen a round.
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Half of the 465 x 273 surfaces, rounded down, and the same centre BarePoints adds to its
    // offsets.
    App().CenterX = 232;
    App().CenterY = 136;
    App().GraphicLevel = 1;
    const int rounds = 5;
    // Volatile, so that the repeated calls of BarePoints cannot be optimised away.
    volatile int64_t sink = 0;
    const double bare = BestOf(rounds, [&] { sink = sink + BarePoints(); });
    BenchHost host;
    const double pixels = BestOf(rounds, [&] { mdlGyrano::DrawCurvePixels(host); });
    host.pic.SetDrawWidth(9);
    host.pic1.SetDrawWidth(9);
    // Set again so that the pen run starts at level 1 whatever the pixel runs left in the shared
    // state.
    App().GraphicLevel = 1;
    const double pen = BestOf(rounds, [&] { mdlGyrano::DrawCurvePen(host); });
    // The counts in this text are literals; they have to be edited by hand when the inputs or the
    // level change.
    std::printf("R = 149, r = 80, level 1: 80 turns of 23038 points\n");
    std::printf("bare computation of the points : %8.2f ms\n", bare);
    std::printf("pixel-mode run on two surfaces : %8.2f ms (%.2fx the bare computation)\n", pixels, pixels / bare);
    std::printf("pen-mode run, width 9          : %8.2f ms (80 turns of 7201 dots)\n", pen);
    return 0;
}
