// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Memory of the vector shadow after the largest run, and the time each export takes.
#include "bench/Headless.h"
#include "export/VectorExport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {
// CPU time of every thread of the process: on a busy machine it tells what the work costs.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    DefaultToOffscreen();
    QGuiApplication app(argc, argv);
    // What the largest run (R 149, r 80, d 30, level 1, pen width 1) records: its
    // parameters once and each of its 80 turns about the default centre.
    VectorShadow shadow;
    shadow.Resize(QSize(461, 269));
    shadow.RunStarted({149, 80, 30, CurveAngleStep(1, kPixelDivisor), false, 0});
    const auto turns = static_cast<int16_t>(CurveTurnCount(149, 80));
    for (int16_t i = 1; i <= turns; ++i)
        shadow.TurnDrawn(i, 232, 136, 1);

    std::size_t points = 0;
    for (const ShadowRun& r : shadow.Runs())
        for (const ShadowTurn& t : r.turns)
            ForEachTurnPoint(r.run, t, [&](double, double) { ++points; });
    std::printf("largest run (R 149, r 80, d 30, level 1): %zu turns, %zu points\n", shadow.Runs().front().turns.size(),
                points);
    std::printf("shadow: %zu bytes; the points as two doubles each would take %zu bytes\n", shadow.MemoryBytes(),
                points * 2 * sizeof(double));

    QTemporaryDir dir;
    for (const VectorExport::Choice& c : VectorExport::Choices(shadow.Size())) {
        const QString path = dir.filePath(QStringLiteral("out") + c.suffix);
        QElapsedTimer timer;
        timer.start();
        const double cpu = CpuMs();
        const bool ok = VectorExport::Export(shadow, c, path);
        std::printf("%-24s %s %8.1f ms (CPU %8.1f ms) %10lld bytes\n", qPrintable(c.description),
                    ok ? "ok    " : "FAILED", static_cast<double>(timer.nsecsElapsed()) / 1e6, CpuMs() - cpu,
                    QFileInfo(path).size());
    }
    return 0;
}
