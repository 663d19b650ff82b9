// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"
#include "core/RunRecord.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>


// One turn as it was drawn: the centre stood still and the pen kept its width.
struct ShadowTurn {
    int32_t centreX = 0; // pixels from the top-left of the drawing area
    int32_t centreY = 0;
    int16_t turn = 0; // 1-based, as the run counts
    int16_t width = 1; // DrawWidth of the backing copy
};

// Turns of one run drawn onto one state of the canvas. Crops since then leave only
// the part of the drawing area from the top-left corner up to clip.
struct ShadowRun {
    RunRecord run;
    QSize clip;
    std::vector<ShadowTurn> turns;
    // Kept in the drawing but left off the canvas and out of exports.
    bool hidden = false;
    // The run's line of the parameter history; empty where none is known.
    QString record;
    // Which Start drew it: the parts of one run share it.
    uint64_t start = 0;
};

// An exact description of what the backing copy's pixels show: background colour,
// a picture at the top-left, then every run in drawing order. It keeps parameters
// and centres only; the points are recomputed from them by the run's own functions.
class VectorShadow
{
public:
    // A shadow as a document describes it. The underlay is converted to RGB32 and cut
    // to the size; each run's clip must lie within it.
    static VectorShadow FromParts(const QSize& size, OleColor backColor, const QImage& underlay, bool underlayKept,
                                  std::vector<ShadowRun> runs);

    QSize Size() const { return m_size; }
    OleColor BackColor() const { return m_backColor; }
    // The picture under the drawing, at the top-left; null when there is none.
    const QImage& Underlay() const { return m_underlay; }
    // Whether a Cls brings the underlay back.
    bool UnderlayKept() const { return m_underlayKept; }
    const std::vector<ShadowRun>& Runs() const { return m_runs; }
    // Changes with every change; two shadows with the same revision hold the same
    // drawing, one being a copy of the other.
    uint64_t Revision() const { return m_revision; }

    // The run's own steps.
    void RunStarted(const RunRecord& run);
    void TurnDrawn(int16_t turn, int32_t centreX, int32_t centreY, int16_t width);
    // Gives the parts of the latest run their line of the history, once it is known.
    void RecordLatestRun(const QString& record);

    // The runs edited as a whole: same canvas, background and underlay.
    void ReplaceRuns(std::vector<ShadowRun> runs);
    // The drawing as the canvas shows it: hidden runs left out.
    VectorShadow Visible() const;

    // What the commands do to the backing copy.
    // Erases the drawing; a loaded picture stays.
    void Cls();
    // Erases everything, the picture included.
    void SetBackColor(OleColor colour);
    // A loaded picture replaces the drawing and becomes the kept underlay; null clears all.
    void SetPicture(const QImage& picture);
    // Anchored at the top-left: what lies outside a smaller size is gone for good.
    void Resize(const QSize& size);
    // Takes a snapshot's drawing as it is painted at the corner, over the snapshot's
    // background colour, onto the canvas as it now stands. The run in progress goes on.
    void Restore(const VectorShadow& snapshot);

    // Bytes held, the object itself included; the underlay's pixels are shared with
    // the surface's picture and counted apart.
    std::size_t MemoryBytes() const;

private:
    // The next turn starts a new group: the canvas under it has changed.
    void CloseRun() { m_runOpen = false; }
    void Changed();
    void CropTo(const QSize& size);

    QSize m_size;
    OleColor m_backColor = 0x00FFFFFF;
    QImage m_underlay;
    bool m_underlayKept = false;
    std::vector<ShadowRun> m_runs;
    RunRecord m_current;
    bool m_runOpen = false;
    uint64_t m_start = 0;
    uint64_t m_revision = 0;
};

// The vertices of one turn as the run plots them, centre added: visit(x, y) in double.
// Pixel mode rounds each with RoundToPixel, pen mode hands static_cast<float> of each
// to the surface's dot.
template <typename Visit>
void ForEachTurnPoint(const RunRecord& run, const ShadowTurn& turn, Visit&& visit)
{
    ForEachTurnParameter(turn.turn, run.angleStep, [&](double t) {
        const CurveOffset p = CurvePoint(t, run.firstRadius, run.secondRadius, run.innerOffset);
        visit(turn.centreX + p.x, turn.centreY + p.y);
    });
}
