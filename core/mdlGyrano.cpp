// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlGyrano.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/CurveGeometry.h"
#include "core/TurnOffsetRing.h"
#include "core/VectorUnit.h"

#include <cmath>
#include <optional>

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
    {
        pic.PrepareDirectWrite();
        pic1.PrepareDirectWrite();
    }

    void operator()(const CurveOffset& p)
    {
        // The centre is read for every point: a click between turns moves the rest.
        const double x = m_app.CenterX + p.x;
        const double y = m_app.CenterY + p.y;
        if constexpr (mode == Mode::Pixels) {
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

private:
    const ApplicationState& m_app;
    PictureSurface& m_pic;
    PictureSurface& m_pic1;
    const OleColor m_colour;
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

    const int16_t R = inputs.firstRadius;
    const int16_t r = inputs.secondRadius == 0 ? int16_t{10} : inputs.secondRadius;
    const float d = inputs.innerOffset;
    const double turns = CurveTurnCount(R, r);
    app.AngleStep = CurveAngleStep(app.GraphicLevel, mode == Mode::Pixels ? kPixelDivisor : kPenDivisor);
    const auto n = static_cast<int16_t>(turns);
    // PenColor is fixed for the run, so its conversion is made once.
    const auto colour = static_cast<OleColor>(std::lrint(app.PenColor));
    host.RunStarted({R, r, d, app.AngleStep, mode == Mode::Pen, colour});

    // The offsets depend only on these, never on the centre, so workers may compute
    // later turns while this thread plots; with one core the points are computed here.
    const TurnInputs fixed{R, r, d, app.AngleStep, n};
    std::optional<TurnOffsetRing> ahead;
    if (const int workers = TurnOffsetRing::WorkersForRun(); workers > 0 && n > 1)
        ahead.emplace(fixed, workers);
    const bool threaded = ahead && ahead->Running();

    for (int16_t i = 1; i <= n; ++i) {
        if (app.StopRequested != kFalse)
            break;
        // Everything per turn happens here, on this thread, between two event pumps.
        PictureSurface& pic = host.Pic();
        PictureSurface& pic1 = host.Pic1();
        TurnPlotter<mode> plot(app, pic, pic1, colour);
        if (threaded) {
            const TurnOffsets& offsets = ahead->Acquire(i);
            VectorUnit::ClearUpperState();
            for (const CurveOffset& p : offsets)
                plot(p);
            ahead->Release(i);
        } else {
            VectorUnit::ClearUpperState();
            ForEachTurnParameter(i, fixed.step, [&](double t) { plot(CurvePoint(t, R, r, d)); });
        }
        host.TurnDrawn(i, app.CenterX, app.CenterY, pic1.DrawWidth());
        pic.Refresh();
        host.NewValue(ProgressPercent(i, turns));
        host.PumpEvents();
    }
    // No worker outlives the run, however it ended.
    ahead.reset();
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
