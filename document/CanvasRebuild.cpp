// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/CanvasRebuild.h"

#include "canvas/PictureSurface.h"

namespace {

// Replays the turns of one run onto a surface in pixel units, as the run plotted them.
void Replay(PictureSurface& surface, const ShadowRun& r)
{
    const OleColor colour = r.run.penColor;
    for (const ShadowTurn& turn : r.turns) {
        surface.PrepareDirectWrite();
        if (r.run.penMode)
            surface.SetDrawWidth(turn.width);
        ForEachTurnPoint(r.run, turn, [&](double x, double y) {
            if (r.run.penMode)
                surface.PSet(static_cast<float>(x), static_cast<float>(y), colour);
            else
                surface.SetPixelV(RoundToPixel(x), RoundToPixel(y), colour);
        });
    }
}

void SizeSurface(PictureSurface& surface, const QSize& size)
{
    surface.SetScaleMode(PictureSurface::kScalePixels);
    surface.SetGeometryPixels(QRect(QPoint(0, 0), size));
}

} // namespace

QImage RebuildCanvas(const VectorShadow& shadow)
{
    if (shadow.Size().isEmpty())
        return QImage();
    PictureSurface canvas(QStringLiteral("export"));
    canvas.SetBackColor(shadow.BackColor());
    SizeSurface(canvas, shadow.Size());
    if (canvas.PersistentImage().size() != shadow.Size())
        return QImage();
    canvas.PaintPicture(shadow.Underlay(), 0, 0);
    for (const ShadowRun& r : shadow.Runs()) {
        if (r.clip == shadow.Size()) {
            Replay(canvas, r);
            continue;
        }
        // A cropped run is drawn on a canvas of its size and put back at the corner.
        PictureSurface part(QStringLiteral("part"));
        SizeSurface(part, r.clip);
        part.PaintPicture(canvas.PersistentImage(), 0, 0);
        Replay(part, r);
        canvas.PaintPicture(part.PersistentImage(), 0, 0);
    }
    return canvas.Image();
}
