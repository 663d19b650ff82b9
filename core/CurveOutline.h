// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"
#include "platform/Job.h"
#include "platform/OleColor.h"

#include <QImage>
#include <QObject>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// The pixels of a pixel-mode outline about the centre (0, 0), unclipped, from which the
// outline about any other centre is placed without computing a point: under continuous
// input in New position mode only the centre changes. A pixel is c + round(p) exactly
// when p's fraction is clear of a half; the points near a half are kept to be rounded
// about each centre, since a tie goes to the even neighbour.
struct OutlineShape {
    OutlineSettings settings; // those it was computed for; the centre and canvas play no part
    int reach = 0; // the mask covers [-reach, reach] in both directions
    std::vector<uint8_t> mask; // (2 * reach + 1) squared
    std::vector<CurveOffset> nearHalf;

    // Whether the outline of these settings can be placed from this shape.
    bool Fits(const OutlineSettings& s) const;
};

// The shape of a pixel-mode outline; nothing when abandoned, or for a wider pen.
std::shared_ptr<const OutlineShape> ComputeOutlineShape(const OutlineSettings& settings,
                                                         const std::function<bool()>& abandoned);
// The outline of settings that the shape fits, the same as ComputeOutline's.
CurveOutline PlaceOutline(const OutlineShape& shape, const OutlineSettings& settings);

// Computes outlines in the background, one at a time, delivered on the thread that owns
// this object. A new request does not abandon the one under way: under continuous input
// each outline finished is shown while the newest settings are computed, and the last
// delivered is that of the newest request. Requests made while one event is handled
// count as one.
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
    // The newest request has not been delivered yet.
    bool Busy() const { return m_delivered != m_requested; }

Q_SIGNALS:
    void Ready(const CurveOutline& outline);

private:
    struct Result {
        std::optional<CurveOutline> outline;
        std::shared_ptr<const OutlineShape> shape;
    };
    using Computation = Job<Result>;
    void StartPending();
    void Finished(uint64_t generation, const Result& result);

    std::unique_ptr<Computation> m_job;
    // The last pixel-mode shape computed, for the next settings that differ only in centre.
    std::shared_ptr<const OutlineShape> m_shape;
    std::optional<OutlineSettings> m_pending;
    bool m_startQueued = false;
    uint64_t m_requested = 0;
    uint64_t m_delivered = 0;
};
