// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/OleColor.h"

#include <QImage>
#include <QObject>
#include <QPoint>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Everything the next run's pixels depend on, read from the window as it stands.
struct OutlineSettings {
    int16_t firstRadius = 0; // HScroll2
    int16_t secondRadius = 0; // HScroll3 as it stands; 0 is drawn as 10
    int16_t innerOffset = 0; // HScroll4
    float graphicLevel = 1; // GraphicLevel
    int16_t penWidth = 1; // DrawWidth of Pic: 1 plots pixels, wider pens plot dots
    int32_t centreX = 0; // pixels from the top-left of the drawing area
    int32_t centreY = 0;
    int canvasWidth = 0; // drawing area, pixels
    int canvasHeight = 0;
    QRgb colour = 0; // what the outline is painted in

    bool operator==(const OutlineSettings& o) const
    {
        return firstRadius == o.firstRadius && secondRadius == o.secondRadius && innerOffset == o.innerOffset
               && graphicLevel == o.graphicLevel && penWidth == o.penWidth && centreX == o.centreX
               && centreY == o.centreY && canvasWidth == o.canvasWidth && canvasHeight == o.canvasHeight
               && colour == o.colour;
    }
    bool operator!=(const OutlineSettings& o) const { return !(*this == o); }
};

// The pixels a run with these settings sets, in the outline's colour on a transparent
// image that covers only the part of the canvas the curve can reach.
struct CurveOutline {
    OutlineSettings settings;
    QImage image; // premultiplied ARGB; empty when the curve misses the canvas
    QPoint origin; // canvas pixel of the image's top-left corner
};

// A light colour far from both the pen and the background, so the outline reads as a preview.
QRgb OutlineColour(OleColor pen, OleColor background);

// Computes the outline with the run's geometry and workers. Returns nothing when
// abandoned() turns true, which is asked between turns.
std::optional<CurveOutline> ComputeOutline(const OutlineSettings& settings, const std::function<bool()>& abandoned);

// Computes outlines on a thread of its own: a new request drops any older one, pending
// or half computed, and only the newest is delivered, on the thread that owns this object.
class OutlineComputer : public QObject
{
    Q_OBJECT

public:
    explicit OutlineComputer(QObject* parent = nullptr);
    ~OutlineComputer() override;

    void Request(const OutlineSettings& settings);
    // Drops whatever is pending or being computed.
    void Cancel();
    // The same, and returns once a computation under way has stopped, its workers with it.
    void CancelAndWait();
    // A request has not been delivered yet.
    bool Busy() const { return m_delivered != m_requested; }

Q_SIGNALS:
    void Ready(const CurveOutline& outline);
    // From the worker: a result waits in m_result.
    void ResultWaiting();

private:
    void Work();
    void Deliver();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_computing = false;
    std::optional<OutlineSettings> m_pending;
    uint64_t m_pendingGeneration = 0;
    // The newest finished outline and its generation, handed over under m_mutex.
    std::optional<CurveOutline> m_result;
    uint64_t m_resultGeneration = 0;
    bool m_stopping = false;
    // The newest generation; older computations stop at their next turn.
    std::atomic<uint64_t> m_latest{0};
    uint64_t m_requested = 0; // interface thread only
    uint64_t m_delivered = 0;
    std::thread m_thread;
};
