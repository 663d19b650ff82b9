// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/PictureSurface.h"
#include "core/RunRecord.h"

#include <QString>

#include <cstdint>

// Values a run reads once when it begins.
struct RunInputs {
    int16_t firstRadius; // HScroll2
    int16_t secondRadius; // HScroll3 as it stands; 0 is drawn as 10
    int16_t innerOffset; // HScroll4
    OleColor penColor; // BackColor of PicPenColor
};

// What a drawing run needs of the main window.
class DrawingHost
{
public:
    virtual ~DrawingHost() = default;
    virtual PictureSurface& Pic() = 0;
    virtual PictureSurface& Pic1() = 0;
    virtual RunInputs ReadRunInputs() = 0;
    virtual void NewValue(int32_t value) = 0;
    virtual void SetMousePointer(int16_t pointer) = 0;
    virtual void SetStartCaption(const QString& caption) = 0;
    virtual void ClearProgress() = 0;
    virtual void SetDrawingTimeText(const QString& text) = 0;
    // The main window's Paint handler: the visible canvas from the backing copy.
    virtual void Paint() = 0;
    // Lets pending window events run once.
    virtual void PumpEvents() = 0;
    // Once per run before its first turn, and once per turn after its last point,
    // so that the document can keep its drawing as vectors.
    virtual void RunStarted(const RunRecord&) {}
    virtual void TurnDrawn(int16_t /*turn*/, int32_t /*centreX*/, int32_t /*centreY*/, int16_t /*width*/) {}
};

namespace mdlGyrano {

constexpr int16_t kPointerDefault = 0;
constexpr int16_t kPointerHourglass = 11;

// Trace the whole curve at pen width 1, single pixels on Pic and Pic1.
void DrawCurvePixels(DrawingHost& host);
// Trace the whole curve with dots of each surface's DrawWidth.
void DrawCurvePen(DrawingHost& host);

// The progress figure after turn i of n: i * 100 / n, halves to even.
int32_t ProgressPercent(int16_t turn, double turns);
// "Time of drawing: N seconds".
QString DrawingTimeText(int32_t seconds);

} // namespace mdlGyrano
