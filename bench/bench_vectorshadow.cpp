// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Memory of the vector shadow after the largest run, and the time each export takes.
#include "canvas/VectorExport.h"
#include "core/AppState.h"
#include "core/mdlGyrano.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs the largest curve onto a default canvas and keeps its shadow.
class ShadowHost : public DrawingHost
{
public:
    ShadowHost()
        : pic(QStringLiteral("Pic"), 2)
        , pic1(QStringLiteral("Pic1"), 2)
    {
        for (PictureSurface* s : {&pic, &pic1}) {
            s->SetGeometryPixels(QRect(0, 0, 465, 273));
            s->SetScaleMode(PictureSurface::kScalePixels);
        }
        shadow.Resize(QSize(461, 269));
    }
    PictureSurface& Pic() override { return pic; }
    PictureSurface& Pic1() override { return pic1; }
    RunInputs ReadRunInputs() override { return {149, 80, 30, 0}; }
    void NewValue(int32_t) override {}
    void SetMousePointer(int16_t) override {}
    void SetStartCaption(const QString&) override {}
    void ClearProgress() override {}
    void SetDrawingTimeText(const QString&) override {}
    void Paint() override {}
    void PumpEvents() override {}
    void RunStarted(const RunRecord& run) override { shadow.RunStarted(run); }
    void TurnDrawn(int16_t turn, int32_t x, int32_t y, int16_t width) override { shadow.TurnDrawn(turn, x, y, width); }

    PictureSurface pic;
    PictureSurface pic1;
    VectorShadow shadow;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    App().CenterX = 232;
    App().CenterY = 136;
    App().GraphicLevel = 1;
    ShadowHost host;
    mdlGyrano::DrawCurvePixels(host);

    std::size_t points = 0;
    for (const ShadowRun& r : host.shadow.Runs())
        for (const ShadowTurn& t : r.turns)
            ForEachTurnPoint(r.run, t, [&](double, double) { ++points; });
    std::printf("largest run (R 149, r 80, d 30, level 1): %zu turns, %zu points\n",
                host.shadow.Runs().front().turns.size(), points);
    std::printf("shadow: %zu bytes; the points as two doubles each would take %zu bytes\n",
                host.shadow.MemoryBytes(), points * 2 * sizeof(double));

    QTemporaryDir dir;
    for (const VectorExport::Choice& c : VectorExport::Choices(host.shadow.Size())) {
        const QString path = dir.filePath(QStringLiteral("out") + c.suffix);
        QElapsedTimer timer;
        timer.start();
        const bool ok = VectorExport::Export(host.shadow, c, path);
        std::printf("%-24s %s %8.1f ms %10lld bytes\n", qPrintable(c.description), ok ? "ok    " : "FAILED",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6, QFileInfo(path).size());
    }
    return 0;
}
