// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlGyrano.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/CurveGeometry.h"
#include "core/PixelOffsets.h"
#include "core/TurnEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mdlGyrano {

namespace {

enum class Mode { Pixels, Pen };

void WrapUp(DrawingHost& host)
{
    host.SetStartCaption(QStringLiteral("Start"));
    App().StopRequested = kFalse;
    host.ClearProgress();
    host.SetMousePointer(kPointerDefault);
    host.SetDrawingTimeText(DrawingTimeText(Clock::ElapsedSeconds(App().StartTime, Clock::TimeOfDay())));
    host.Paint();
    host.Pic().SetAutoRedraw(true);
}

// What a turn has set, as one rectangle: both surfaces get the same pixels when
// they are alike, so it is marked on each once per turn rather than per pixel.
struct DrawnArea {
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;

    void Add(int x1, int y1, int x2, int y2)
    {
        left = std::min(left, x1);
        top = std::min(top, y1);
        right = std::max(right, x2);
        bottom = std::max(bottom, y2);
    }
    void MarkOn(PictureSurface& s) const
    {
        if (left <= right)
            s.MarkDrawn(left, top, right, bottom);
    }
};

// Plots the points of one turn onto Pic and Pic1. Lives for one turn: the event
// pump between turns may replace either surface, its width or its image.
template <Mode mode>
class TurnPlotter
{
public:
    TurnPlotter(const ApplicationState& app, PictureSurface& pic, PictureSurface& pic1, OleColor colour)
        : m_app(app)
        , m_pic(pic)
        , m_pic1(pic1)
        , m_colour(colour)
        , m_rgb(OleToRgb(colour))
    {
        pic.PrepareDirectWriteWith(pic1);
        m_a = pic.Pixels();
        m_b = pic1.Pixels();
        if constexpr (mode == Mode::Pixels) {
            m_alike = m_a.width == m_b.width && m_a.height == m_b.height;
        } else {
            // Within a turn nothing else draws and width, scale and size stay as they are.
            const auto& rows = pic.DotRows();
            m_alike = pic.DotsAsOn(pic1) && !rows.empty();
            if (m_alike) {
                m_rows = rows.data();
                m_rowCount = rows.size();
                m_dotTop = rows.front().dy;
                m_dotBottom = rows.back().dy;
                for (const auto& row : rows) {
                    m_dotLeft = std::min(m_dotLeft, row.x1);
                    m_dotRight = std::max(m_dotRight, row.x2);
                }
            }
        }
    }

    void operator()(const CurveOffset& p)
    {
        // The centre is read for every point: a click between turns moves the rest.
        const double x = m_app.CenterX + p.x;
        const double y = m_app.CenterY + p.y;
        if constexpr (mode == Mode::Pixels) {
            // Surfaces alike are plotted by PlotAll; these get their own clipping.
            const int32_t px = RoundToPixel(x);
            const int32_t py = RoundToPixel(y);
            m_pic.SetPixelV(px, py, m_colour);
            m_pic1.SetPixelV(px, py, m_colour);
        } else {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            // Within a turn colour, width and draw mode stay as they are and nothing else
            // draws, so a dot on the centres of the one before changes no pixel.
            const QPoint c = m_pic.DotCentre(fx, fy);
            if (m_alike) {
                if (m_hasDot && c == m_last)
                    return;
                FillDots(c.x(), c.y());
                m_hasDot = true;
                m_last = c;
                return;
            }
            const QPoint c1 = m_pic1.DotCentre(fx, fy);
            if (m_hasDot && c == m_last && c1 == m_last1)
                return;
            m_pic.PSet(fx, fy, m_colour);
            m_pic1.PSet(fx, fy, m_colour);
            m_hasDot = true;
            m_last = c;
            m_last1 = c1;
        }
    }

    // Plots every point of the turn: blocks(block) hands block(first, count) its offsets.
    template <typename Blocks>
    void PlotAll(Blocks&& blocks)
    {
        if constexpr (mode == Mode::Pixels) {
            if (m_alike) {
                // Within a turn nothing moves the centre: it is read once for all its points.
                const double cx = m_app.CenterX;
                const double cy = m_app.CenterY;
                blocks([&](const CurveOffset* first, size_t count) {
                    if (m_a.bits == m_b.bits)
                        PlotAlike<true>(first, count, cx, cy);
                    else
                        PlotAlike<false>(first, count, cx, cy);
                });
                return;
            }
        }
        blocks([this](const CurveOffset* first, size_t count) {
            for (size_t k = 0; k < count; ++k)
                (*this)(first[k]);
        });
    }

    // Marks what the turn set, before the surfaces are refreshed.
    void Finish()
    {
        m_area.MarkOn(m_pic);
        m_area.MarkOn(m_pic1);
    }

private:
    static QRgb* Row(const PictureSurface::DirectPixels& s, int y)
    {
        return reinterpret_cast<QRgb*>(s.bits + static_cast<qsizetype>(y) * s.stride);
    }

    // The common case of a pixel run: both surfaces alike, one test and one area for both,
    // and the loop's state in locals, kept in registers rather than reloaded after each
    // store. shared: both show the one buffer, which takes one store.
    template <bool shared>
    void PlotAlike(const CurveOffset* first, size_t count, double cx, double cy)
    {
        uchar* const bitsA = m_a.bits;
        uchar* const bitsB = m_b.bits;
        const qsizetype strideA = m_a.stride;
        const qsizetype strideB = m_b.stride;
        const auto width = static_cast<uint32_t>(m_a.width);
        const auto height = static_cast<uint32_t>(m_a.height);
        const QRgb rgb = m_rgb;
        int left = m_area.left;
        int top = m_area.top;
        int right = m_area.right;
        int bottom = m_area.bottom;
        for (size_t k = 0; k < count; ++k) {
            const int32_t px = RoundToPixel(cx + first[k].x);
            const int32_t py = RoundToPixel(cy + first[k].y);
            if (static_cast<uint32_t>(px) >= width || static_cast<uint32_t>(py) >= height)
                continue;
            reinterpret_cast<QRgb*>(bitsA + static_cast<qsizetype>(py) * strideA)[px] = rgb;
            if constexpr (!shared)
                reinterpret_cast<QRgb*>(bitsB + static_cast<qsizetype>(py) * strideB)[px] = rgb;
            left = std::min(left, px);
            top = std::min(top, py);
            right = std::max(right, px);
            bottom = std::max(bottom, py);
        }
        m_area = {left, top, right, bottom};
    }

    // The dot PSet fills, on both surfaces at once, clipped as it clips.
    void FillDots(int cx, int cy)
    {
        const int w = m_a.width;
        const int h = m_a.height;
        const DotRow* const end = m_rows + m_rowCount;
        const bool both = m_a.bits != m_b.bits;
        if (cx + m_dotLeft >= 0 && cx + m_dotRight < w && cy + m_dotTop >= 0 && cy + m_dotBottom < h) {
            for (const DotRow* row = m_rows; row != end; ++row) {
                const int y = cy + row->dy;
                std::fill(Row(m_a, y) + cx + row->x1, Row(m_a, y) + cx + row->x2 + 1, m_rgb);
                if (both)
                    std::fill(Row(m_b, y) + cx + row->x1, Row(m_b, y) + cx + row->x2 + 1, m_rgb);
            }
            m_area.Add(cx + m_dotLeft, cy + m_dotTop, cx + m_dotRight, cy + m_dotBottom);
            return;
        }
        ForEachClippedDotRow(m_rows, m_rowCount, cx, cy, w, h, [this, both](int y, int x1, int x2) {
            std::fill(Row(m_a, y) + x1, Row(m_a, y) + x2 + 1, m_rgb);
            if (both)
                std::fill(Row(m_b, y) + x1, Row(m_b, y) + x2 + 1, m_rgb);
            m_area.Add(x1, y, x2, y);
        });
    }

    const ApplicationState& m_app;
    PictureSurface& m_pic;
    PictureSurface& m_pic1;
    const OleColor m_colour;
    const QRgb m_rgb;
    PictureSurface::DirectPixels m_a{};
    PictureSurface::DirectPixels m_b{};
    // Both surfaces set the same pixels for every point: one test, one area.
    bool m_alike = false;
    DrawnArea m_area;
    const DotRow* m_rows = nullptr;
    size_t m_rowCount = 0;
    int m_dotLeft = INT_MAX;
    int m_dotRight = INT_MIN;
    int m_dotTop = 0;
    int m_dotBottom = 0;
    bool m_hasDot = false;
    QPoint m_last;
    QPoint m_last1;
};

template <Mode mode>
void DrawCurve(DrawingHost& host)
{
    ApplicationState& app = App();
    app.StartTime = Clock::TimeOfDay();
    const RunInputs inputs = host.ReadRunInputs();
    app.PenColor = inputs.penColor;
    host.SetMousePointer(kPointerHourglass);

    const RunSetup setup = SetUpRun(inputs.firstRadius, inputs.secondRadius, inputs.innerOffset, app.GraphicLevel,
                                     mode == Mode::Pixels);
    const TurnInputs& fixed = setup.inputs;
    const double turns = setup.turns;
    app.AngleStep = fixed.step;
    const int16_t n = fixed.turns;
    // PenColor is fixed for the run, so its conversion is made once.
    const auto colour = static_cast<OleColor>(std::lrint(app.PenColor));
    host.RunStarted({fixed.R, fixed.r, fixed.d, app.AngleStep, mode == Mode::Pen, colour});

    // The offsets depend only on the fixed inputs, never on the centre, so workers may
    // compute later turns while this thread plots. A pen's dots are centred in float: its
    // offsets may come from the vector functions only about the centres proven for them.
    TurnInputs ahead = fixed;
    if (mode == Mode::Pen) {
        ahead.wholePixels = true;
        ahead.floatCentres = true;
    }
    TurnSource source(ahead);

    for (int16_t i = 1; i <= n; ++i) {
        if (app.StopRequested != kFalse)
            break;
        // Everything per turn happens here, on this thread, between two event pumps.
        PictureSurface& pic = host.Pic();
        PictureSurface& pic1 = host.Pic1();
        TurnPlotter<mode> plot(app, pic, pic1, colour);
        // Within a turn nothing moves the centre.
        const bool exact = mode == Mode::Pixels
                           || (pic.DotCentresInPixels() && pic1.DotCentresInPixels()
                               && PixelOffsets::CoversFloatCentre(app.CenterX, app.CenterY, fixed.R, fixed.r, fixed.d));
        plot.PlotAll([&](auto&& block) { source.ForEachBlock(i, block, exact); });
        plot.Finish();
        host.TurnDrawn(i, app.CenterX, app.CenterY, pic1.DrawWidth());
        pic.Refresh();
        host.NewValue(ProgressPercent(i, turns));
        host.PumpEvents();
    }
    source.Stop();
    WrapUp(host);
}

} // namespace

int32_t ProgressPercent(int16_t turn, double turns)
{
    const auto hundredfold = static_cast<int16_t>(turn * 100);
    return static_cast<int32_t>(std::lrint(static_cast<double>(hundredfold) / turns));
}

QString DrawingTimeText(int32_t seconds)
{
    return QStringLiteral("Time of drawing: ") + QString::number(seconds) + QStringLiteral(" seconds");
}

void DrawCurvePixels(DrawingHost& host)
{
    DrawCurve<Mode::Pixels>(host);
}

void DrawCurvePen(DrawingHost& host)
{
    DrawCurve<Mode::Pen>(host);
}

} // namespace mdlGyrano
