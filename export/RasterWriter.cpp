// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/ExportTurns.h"
#include "export/PngBands.h"

#include "document/CanvasRebuild.h"

#include <cairo.h>

#include <algorithm>

namespace VectorExport {

namespace {

constexpr qsizetype kPiecePoints = 64;

// The turns cut into short pieces that share their ends, each with the box it may
// touch in canvas pixels: a whole turn crosses itself so often that stroking it as
// one path is many times slower, round caps join the pieces, and a band of the
// picture strokes only the pieces that reach it.
struct Piece {
    QRectF reach;
    QPolygonF points;
};
struct PreparedTurn {
    qreal width = 1;
    std::vector<Piece> pieces;
};

std::vector<PreparedTurn> PrepareTurns(const std::vector<TurnRef>& turns, Progress* progress)
{
    std::vector<PreparedTurn> prepared(turns.size());
    ParallelFor(turns.size(), progress, [&](std::size_t i) {
        const ShadowRun& r = *turns[i].run;
        PreparedTurn& out = prepared[i];
        out.width = r.run.penMode ? turns[i].turn->width : 1;
        const qreal margin = out.width / 2 + 1;
        // Each piece holds exactly its points: a list grown one point at a time holds up to
        // twice as many, and the pieces of a large drawing are its largest allocation.
        QPolygonF points;
        points.reserve(kPiecePoints);
        const auto close = [&] {
            const QRectF box = points.boundingRect().translated(0.5, 0.5);
            out.pieces.push_back({box.adjusted(-margin, -margin, margin, margin), points});
        };
        ForEachTurnPoint(r.run, *turns[i].turn, [&](double x, double y) {
            if (r.run.penMode)
                points << QPointF(static_cast<float>(x), static_cast<float>(y));
            else
                points << QPointF(x, y);
            if (points.size() == kPiecePoints) {
                close();
                const QPointF last = points.constLast();
                points = QPolygonF();
                points.reserve(kPiecePoints);
                points << last;
            }
        });
        close();
        if (progress)
            progress->Step();
    });
    return prepared;
}

// Draws the document in canvas pixels onto the band at rows [top, top + height) of a
// picture whose rows of width pixels lie stride bytes apart from rows: background,
// picture, then every run in order, only the pieces that reach the band. Cairo strokes
// the round joins of these dense polylines at a fraction of the toolkit's cost.
void PaintBand(uchar* rows, int width, qsizetype stride, int top, int height, int scale, const VectorShadow& shadow,
               const std::vector<PreparedTurn>& prepared)
{
    const QSize size = shadow.Size();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(rows + top * stride, CAIRO_FORMAT_RGB24, width,
                                                                   height, static_cast<int>(stride));
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, -top);
    cairo_scale(cr, scale, scale);
    const QRectF visible(0, static_cast<qreal>(top) / scale, size.width(), static_cast<qreal>(height) / scale);
    const auto source = [cr](OleColor colour) {
        const QColor c = QColor::fromRgb(OleToRgb(colour));
        cairo_set_source_rgb(cr, c.redF(), c.greenF(), c.blueF());
    };
    source(shadow.BackColor());
    cairo_paint(cr);
    const QImage& underlay = shadow.Underlay();
    if (!underlay.isNull()) {
        // Format_RGB32 and CAIRO_FORMAT_RGB24 lay out their pixels alike.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            const_cast<uchar*>(underlay.constBits()), CAIRO_FORMAT_RGB24, underlay.width(), underlay.height(),
            static_cast<int>(underlay.bytesPerLine()));
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, underlay.width(), underlay.height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::size_t next = 0;
    for (const ShadowRun& r : shadow.Runs()) {
        cairo_save(cr);
        cairo_translate(cr, 0.5, 0.5);
        if (r.clip != size) {
            cairo_rectangle(cr, -0.5, -0.5, r.clip.width(), r.clip.height());
            cairo_clip(cr);
        }
        source(r.run.penColor);
        for (std::size_t t = 0; t < r.turns.size(); ++t) {
            const PreparedTurn& turn = prepared[next++];
            cairo_set_line_width(cr, turn.width);
            for (const Piece& piece : turn.pieces) {
                if (piece.points.size() < 2 || !piece.reach.intersects(visible))
                    continue;
                cairo_move_to(cr, piece.points.first().x(), piece.points.first().y());
                for (qsizetype i = 1; i < piece.points.size(); ++i)
                    cairo_line_to(cr, piece.points[i].x(), piece.points[i].y());
                cairo_stroke(cr);
            }
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

// Bands small enough that the cores share the work evenly, few enough that a piece is
// seldom stroked twice.
int RenderBandRows(int height)
{
    const int threads = ExportPieces();
    return std::max(8, (height + 2 * threads - 1) / (2 * threads));
}

QImage RenderAntialiased(const VectorShadow& shadow, int scale, Progress* progress)
{
    QImage picture(shadow.Size() * scale, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    const std::vector<TurnRef> turns = AllTurns(shadow);
    const std::vector<PreparedTurn> prepared = PrepareTurns(turns, progress);
    const int rows = RenderBandRows(picture.height());
    const int bands = (picture.height() + rows - 1) / rows;
    // Taken here, once: a non-const bits() may detach, which no two workers may do at once.
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    ParallelFor(static_cast<std::size_t>(bands), progress, [&](std::size_t b) {
        const int top = static_cast<int>(b) * rows;
        PaintBand(bits, picture.width(), stride, top, std::min(rows, picture.height() - top), scale, shadow, prepared);
        if (progress)
            progress->Step();
    });
    return Cancelled(progress) ? QImage() : picture;
}

} // namespace

QImage Render(const VectorShadow& shadow, int scale, bool antialiased, Progress* progress)
{
    const QSize size = shadow.Size();
    if (size.isEmpty() || scale < 1 || !PngScaleFits(size, scale))
        return QImage();
    if (!antialiased) {
        const QImage exact = RebuildCanvas(shadow);
        if (scale == 1 || exact.isNull())
            return exact;
        return exact.scaled(size * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return RenderAntialiased(shadow, scale, progress);
}

qint64 PngSteps(int height)
{
    const int rows = RenderBandRows(height);
    return (height + rows - 1) / rows + PngBandCount(height);
}

} // namespace VectorExport
