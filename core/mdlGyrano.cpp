// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlGyrano.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/CurveGeometry.h"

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

    for (int16_t i = 1; i <= n; ++i) {
        if (app.StopRequested != kFalse)
            break;
        // The event pump may have replaced or shared either image since the last turn.
        PictureSurface& pic = host.Pic();
        PictureSurface& pic1 = host.Pic1();
        pic.PrepareDirectWrite();
        pic1.PrepareDirectWrite();
        ForEachTurnParameter(i, app.AngleStep, [&](double t) {
            const CurveOffset p = CurvePoint(t, R, r, d);
            // The centre is read for every point: a click between turns moves the rest.
            const double x = app.CenterX + p.x;
            const double y = app.CenterY + p.y;
            if constexpr (mode == Mode::Pixels) {
                const int32_t px = RoundToPixel(x);
                const int32_t py = RoundToPixel(y);
                pic.SetPixelV(px, py, colour);
                pic1.SetPixelV(px, py, colour);
            } else {
                const auto fx = static_cast<float>(x);
                const auto fy = static_cast<float>(y);
                pic.PSet(fx, fy, colour);
                pic1.PSet(fx, fy, colour);
            }
        });
        host.TurnDrawn(i, app.CenterX, app.CenterY, pic1.DrawWidth());
        pic.Refresh();
        host.NewValue(ProgressPercent(i, turns));
        host.PumpEvents();
    }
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
