// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/CurveOutline.h"

#include "canvas/PenDot.h"
#include "core/TurnEngine.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Turns curve settings into a transparent image of the pixels a run would set, and keeps doing so
// in the background while the settings change. For pen width 1 the curve is traced once about
// centre (0, 0) into a mask, which is then placed at the wanted centre; wider pens are traced
// directly on the clipped canvas box. OutlineComputer runs one job at a time, started from the
// event loop, and hands the last mask to the next job, so a change of centre alone traces nothing.
double Distance(QRgb a, QRgb b)
{
    const double dr = qRed(a) - qRed(b);
    const double dg = qGreen(a) - qGreen(b);
    const double db = qBlue(a) - qBlue(b);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace

// Scores each candidate by its distance to the nearer of pen and background, and takes the highest
// score; a tie keeps the earlier one. With a black pen on white, the first candidate scores
// min(342.7, 256.3) = 256.3 and wins.
QRgb OutlineColour(OleColor pen, OleColor background)
{
    // Light, saturated colours that no default pen or paper uses.
    static const QRgb kCandidates[] = {qRgb(0x00, 0xE5, 0xFF), qRgb(0xFF, 0x8C, 0xE6), qRgb(0x7C, 0xFF, 0x6B),
                                       qRgb(0xFF, 0xB3, 0x3D), qRgb(0xA8, 0x9C, 0xFF)};
    const QRgb p = OleToRgb(pen);
    const QRgb b = OleToRgb(background);
    QRgb best = kCandidates[0];
    double bestDistance = -1;
    for (const QRgb c : kCandidates) {
        const double d = std::min(Distance(c, p), Distance(c, b));
        if (d > bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

namespace {

// No point lies further from the centre than |R + r| + |r + d|; one more for rounding.
int OutlineReach(const TurnInputs& inputs, const std::vector<DotRow>& dot)
{
    int dotReach = 0;
    for (const auto& row : dot)
        dotReach = std::max({dotReach, std::abs(row.dy), std::abs(row.x1), std::abs(row.x2)});
    // The absolute values matter because r may be negative: R = 100, r = -30, d = 10 gives 70 + 20
    // = 90, so 91 with the extra pixel, before the dot's own reach is added.
    const double curveReach
        = std::fabs(static_cast<double>(inputs.R + inputs.r)) + std::fabs(static_cast<double>(inputs.r) + inputs.d);
    return static_cast<int>(std::ceil(curveReach)) + 1 + dotReach;
}

// The part of the canvas an outline of this reach about the settings' centre covers.
QRect OutlineBox(const OutlineSettings& s, int reach)
{
    // Reach 91 about centre x 50 spans columns -41 to 141; the canvas cuts that to 0 to 141. The
    // result is empty when the curve misses the canvas, which callers must test before sizing a
    // mask.
    return QRect(s.centreX - reach, s.centreY - reach, 2 * reach + 1, 2 * reach + 1)
        .intersected(QRect(0, 0, s.canvasWidth, s.canvasHeight));
}

QImage MaskImage(const std::vector<uint8_t>& mask, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Alpha is forced to opaque, so a colour given without alpha still shows; a pixel value of 0
    // is fully transparent.
    const QRgb ink = qPremultiply(colour | 0xFF000000u);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* m = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x)
            line[x] = m[x] != 0 ? ink : 0;
    }
    return image;
}

// A centre's coordinate plus an offset is rounded exactly as the offset alone, shifted,
// when the offset's fraction is further from a half than the sum's rounding error; with
// centres below 2^20 that error is below 2^-32.
constexpr int32_t kPlacedCentreLimit = int32_t{1} << 20;
// Far wider than the rounding error, which costs little: a point put on the near-half list
// needlessly is merely rounded again at each placement.
constexpr double kNearHalf = 1e-6;

// Subtracting the floor gives a fraction in [0, 1) for negative values too: -2.5 has floor -3 and
// fraction 0.5.
bool NearHalf(double v)
{
    return std::fabs(v - std::floor(v) - 0.5) < kNearHalf;
}

} // namespace

// Centre, canvas size and colour may differ, since PlaceOutline takes them from the new settings;
// the centre only has to stay below the limit.
bool OutlineShape::Fits(const OutlineSettings& s) const
{
    return s.penWidth == 1 && settings.penWidth == 1 && s.firstRadius == settings.firstRadius
           && s.secondRadius == settings.secondRadius && s.innerOffset == settings.innerOffset
           && s.graphicLevel == settings.graphicLevel && std::abs(s.centreX) < kPlacedCentreLimit
           && std::abs(s.centreY) < kPlacedCentreLimit;
}

std::shared_ptr<const OutlineShape> ComputeOutlineShape(const OutlineSettings& s,
                                                         const std::function<bool()>& abandoned)
{
    if (s.penWidth != 1)
        return nullptr;
    const RunSetup setup = SetUpRun(s.firstRadius, s.secondRadius, s.innerOffset, s.graphicLevel, true);
    const TurnInputs& inputs = setup.inputs;
    auto shape = std::make_shared<OutlineShape>();
    shape->settings = s;
    shape->reach = OutlineReach(inputs, DotRowsFor(1));
    const int side = 2 * shape->reach + 1;
    shape->mask.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    TurnSource source(inputs);
    for (int16_t i = 1; i <= inputs.turns; ++i) {
        if (abandoned && abandoned())
            return nullptr;
        source.ForEachPoint(i, [&](const CurveOffset& p) {
            // Such a point has no fixed place relative to the centre. With p.x = 2.5, centre 10
            // rounds 12.5 to 12, an offset of 2, while centre 11 rounds 13.5 to 14, an offset of
            // 3. One coordinate near a half is enough to hold back the whole point.
            if (NearHalf(p.x) || NearHalf(p.y)) {
                shape->nearHalf.push_back(p);
                return;
            }
            // The reach bounds every rounded offset, so adding it gives an index within 0 to 2 *
            // reach and the write needs no clipping.
            const int x = RoundToPixel(p.x) + shape->reach;
            const int y = RoundToPixel(p.y) + shape->reach;
            shape->mask[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] = 1;
        });
    }
    return shape;
}

// The caller must have checked Fits; it is not checked again here. A curve that misses the canvas
// yields an outline with its settings and an empty image.
CurveOutline PlaceOutline(const OutlineShape& shape, const OutlineSettings& s)
{
    CurveOutline outline;
    outline.settings = s;
    const QRect box = OutlineBox(s, shape.reach);
    if (box.isEmpty())
        return outline;
    const int w = box.width();
    const int h = box.height();
    const int side = 2 * shape.reach + 1;
    // The shape's column and row of the box's top-left pixel.
    const int sx = box.left() - s.centreX + shape.reach;
    // With reach 91, centre 50 and the box starting at 0, the first column is 0 - 50 + 91 = 41;
    // the 142 columns of the box then end at 182, the mask's last.
    const int sy = box.top() - s.centreY + shape.reach;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(shape.mask.begin() + static_cast<std::ptrdiff_t>(sy + y) * side + sx, w,
                    mask.begin() + static_cast<std::ptrdiff_t>(y) * w);
    const double cx = s.centreX;
    const double cy = s.centreY;
    // These are rounded about the real centre with the same sum as in ComputeOutline, so ties fall
    // alike. They may lie outside the clipped box, hence the bounds test.
    for (const CurveOffset& p : shape.nearHalf) {
        const int x = RoundToPixel(cx + p.x) - box.left();
        const int y = RoundToPixel(cy + p.y) - box.top();
        if (x >= 0 && x < w && y >= 0 && y < h)
            mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
    }
    outline.image = MaskImage(mask, w, h, s.colour);
    outline.origin = box.topLeft();
    return outline;
}

// An empty optional means abandoned; a curve off the canvas still returns an outline, with an
// empty image.
std::optional<CurveOutline> ComputeOutline(const OutlineSettings& s, const std::function<bool()>& abandoned)
{
    CurveOutline outline;
    outline.settings = s;
    const bool pixels = s.penWidth == 1;
    const RunSetup setup = SetUpRun(s.firstRadius, s.secondRadius, s.innerOffset, s.graphicLevel, pixels);
    const TurnInputs& inputs = setup.inputs;
    const std::vector<DotRow> dot = DotRowsFor(pixels ? 1 : s.penWidth);
    const QRect box = OutlineBox(s, OutlineReach(inputs, dot));
    if (box.isEmpty())
        return outline;

    const int w = box.width();
    const int h = box.height();
    const int left = box.left();
    const int top = box.top();
    std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const double cx = s.centreX;
    const double cy = s.centreY;
    TurnSource source(inputs);
    for (int16_t i = 1; i <= inputs.turns; ++i) {
        if (abandoned && abandoned())
            return std::nullopt;
        source.ForEachPoint(i, [&](const CurveOffset& p) {
            // The pixel the run sets, or the centre of the dot it draws there.
            const QPoint c = pixels ? QPoint(RoundToPixel(cx + p.x), RoundToPixel(cy + p.y))
                                    : DotCentre(static_cast<float>(cx + p.x), static_cast<float>(cy + p.y));
            // The centre is passed relative to the box, and the fill relies on the rows being
            // clipped to w by h. x2 is inclusive, hence the + 1.
            ForEachClippedDotRow(dot.data(), dot.size(), c.x() - left, c.y() - top, w, h, [&](int y, int x1, int x2) {
                std::fill(mask.begin() + y * w + x1, mask.begin() + y * w + x2 + 1, uint8_t{1});
            });
        });
    }

    outline.image = MaskImage(mask, w, h, s.colour);
    outline.origin = box.topLeft();
    return outline;
}

OutlineComputer::OutlineComputer(QObject* parent)
    : QObject(parent)
{}

// A queued start that has not run is dropped with this object, which is its context.
OutlineComputer::~OutlineComputer()
{
    m_pending.reset();
    m_job.reset();
}

// Only the newest settings are kept. If requests 2 and 3 arrive while 1 is computed, 2 is
// overwritten, and 3 starts when 1 finishes.
void OutlineComputer::Request(const OutlineSettings& settings)
{
    m_pending = settings;
    ++m_requested;
    // Requests made while one event is handled are one: the settings as it leaves them.
    if (m_job || m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_startQueued = false;
            // A job can already be running: when a Ready slot calls Request, Finished starts those
            // settings itself before this queued call arrives.
            if (!m_job)
                StartPending();
        },
        Qt::QueuedConnection);
}

void OutlineComputer::Cancel()
{
    m_pending.reset();
    if (m_job)
        m_job->Cancel();
    // Makes Busy() false and lets Finished reject the running job's result, whose generation is no
    // longer above m_delivered. The job stays in m_job until it finishes, so a later Request waits
    // for it.
    m_delivered = m_requested;
}

void OutlineComputer::CancelAndWait()
{
    Cancel();
    if (m_job)
        m_job->Wait();
}

// Call only when m_job is empty, as the assignment below would replace a running job. The
// generation is read together with the settings, so the two belong to each other.
void OutlineComputer::StartPending()
{
    if (!m_pending)
        return;
    const OutlineSettings settings = *m_pending;
    const uint64_t generation = m_requested;
    m_pending.reset();
    // Settings and shape are captured by value; the shared pointer keeps the mask alive in the
    // worker even if m_shape is replaced.
    m_job = std::make_unique<Computation>(
        [settings, shape = m_shape](JobProgress& progress) {
#if defined(__linux__)
            pthread_setname_np(pthread_self(), "curve outline");
#endif
            const auto abandoned = [&progress] { return progress.Cancelled(); };
            // A pointer moving in New position mode changes only the centre: no point is computed.
            if (shape && shape->Fits(settings))
                return Result{PlaceOutline(*shape, settings), shape};
            if (settings.penWidth == 1) {
                std::shared_ptr<const OutlineShape> fresh = ComputeOutlineShape(settings, abandoned);
                if (!fresh)
                    return Result{};
                return Result{PlaceOutline(*fresh, settings), fresh};
            }
            // No shape is returned for a wider pen, so Finished keeps the last pixel-mode one for
            // a return to width 1.
            return Result{ComputeOutline(settings, abandoned), nullptr};
        },
        this, [this, generation](const Result& result) { Finished(generation, result); });
}

void OutlineComputer::Finished(uint64_t generation, const Result& result)
{
    const std::optional<CurveOutline>& outline = result.outline;
    if (result.shape)
        m_shape = result.shape;
    // Read before the reset, which destroys the job that holds the answer.
    const bool cancelled = m_job->Cancelled();
    m_job.reset();
    // Settings the user passed through: shown while the newest are computed.
    if (outline && !cancelled && generation > m_delivered) {
        // Set before the signal, so that a slot asking Busy() gets the state after this delivery.
        m_delivered = generation;
        Q_EMIT Ready(*outline);
    }
    // Checked again because a slot that runs an event loop may have let a queued start create a
    // job.
    if (!m_job)
        StartPending();
}
