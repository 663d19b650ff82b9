// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/CurveOutline.h"

#include "canvas/PictureSurface.h"
#include "core/CurveGeometry.h"
#include "core/TurnOffsetRing.h"
#include "core/VectorUnit.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Hands every turn's offsets to visit in order, computed ahead by the run's workers
// where there are any. False when abandoned between two turns.
template <typename Visit>
bool ForEachTurnOnWorkers(const TurnInputs& inputs, const std::function<bool()>& abandoned, Visit&& visit)
{
    std::optional<TurnOffsetRing> ahead;
    if (const int workers = TurnOffsetRing::WorkersForRun(); workers > 0 && inputs.turns > 1)
        ahead.emplace(inputs, workers);
    TurnOffsets own;
    for (int16_t i = 1; i <= inputs.turns; ++i) {
        if (abandoned && abandoned())
            return false;
        if (ahead && ahead->Running()) {
            visit(ahead->Acquire(i));
            ahead->Release(i);
        } else {
            ComputeTurnOffsets(inputs, i, own);
            visit(TurnPoints{own.data(), own.size()});
        }
    }
    return true;
}

double Distance(QRgb a, QRgb b)
{
    const double dr = qRed(a) - qRed(b);
    const double dg = qGreen(a) - qGreen(b);
    const double db = qBlue(a) - qBlue(b);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace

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

std::optional<CurveOutline> ComputeOutline(const OutlineSettings& s, const std::function<bool()>& abandoned)
{
    CurveOutline outline;
    outline.settings = s;
    // As the run reads them: r = 0 draws as 10, the pen width picks the mode.
    const int16_t R = s.firstRadius;
    const int16_t r = s.secondRadius == 0 ? int16_t{10} : s.secondRadius;
    const float d = s.innerOffset;
    const bool pixels = s.penWidth == 1;
    const double turns = CurveTurnCount(R, r);
    const float step = CurveAngleStep(s.graphicLevel, pixels ? kPixelDivisor : kPenDivisor);
    const TurnInputs inputs{R, r, d, step, static_cast<int16_t>(turns), pixels};
    const std::vector<PictureSurface::DotRow> dot
        = pixels ? std::vector<PictureSurface::DotRow>{{0, 0, 0}} : PictureSurface::DotRowsFor(s.penWidth);

    // No point lies further from the centre than |R + r| + |r + d|; one more for rounding.
    int dotReach = 0;
    for (const auto& row : dot)
        dotReach = std::max({dotReach, std::abs(row.dy), std::abs(row.x1), std::abs(row.x2)});
    const double curveReach = std::fabs(static_cast<double>(R + r)) + std::fabs(static_cast<double>(r) + d);
    const int reach = static_cast<int>(std::ceil(curveReach)) + 1 + dotReach;
    const QRect box = QRect(s.centreX - reach, s.centreY - reach, 2 * reach + 1, 2 * reach + 1)
                          .intersected(QRect(0, 0, s.canvasWidth, s.canvasHeight));
    if (box.isEmpty())
        return outline;

    const int w = box.width();
    const int h = box.height();
    const int left = box.left();
    const int top = box.top();
    std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const double cx = s.centreX;
    const double cy = s.centreY;
    const bool done = ForEachTurnOnWorkers(inputs, abandoned, [&](const TurnPoints& offsets) {
        VectorUnit::ClearUpperState();
        for (const CurveOffset& p : offsets) {
            int px;
            int py;
            if (pixels) {
                px = RoundToPixel(cx + p.x);
                py = RoundToPixel(cy + p.y);
            } else {
                // Pen dots are centred as PSet centres them in pixel units.
                px = static_cast<int>(std::lrint(static_cast<double>(static_cast<float>(cx + p.x))));
                py = static_cast<int>(std::lrint(static_cast<double>(static_cast<float>(cy + p.y))));
            }
            for (const auto& row : dot) {
                const int y = py + row.dy - top;
                if (y < 0 || y >= h)
                    continue;
                const int x1 = std::max(px + row.x1 - left, 0);
                const int x2 = std::min(px + row.x2 - left, w - 1);
                if (x1 <= x2)
                    std::fill(mask.begin() + y * w + x1, mask.begin() + y * w + x2 + 1, uint8_t{1});
            }
        }
    });
    if (!done)
        return std::nullopt;

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const QRgb colour = qPremultiply(s.colour | 0xFF000000u);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* m = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x)
            line[x] = m[x] != 0 ? colour : 0;
    }
    outline.image = image;
    outline.origin = box.topLeft();
    return outline;
}

OutlineComputer::OutlineComputer(QObject* parent)
    : QObject(parent)
{
    // Queued: delivered on this object's thread, and dropped with the object. The result
    // itself goes through m_mutex, so nothing but the wake-up crosses the event queue.
    connect(this, &OutlineComputer::ResultWaiting, this, &OutlineComputer::Deliver, Qt::QueuedConnection);
}

void OutlineComputer::Deliver()
{
    std::optional<CurveOutline> result;
    uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        result.swap(m_result);
        generation = m_resultGeneration;
    }
    if (!result || generation != m_requested)
        return;
    m_delivered = generation;
    Q_EMIT Ready(*result);
}

OutlineComputer::~OutlineComputer()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
    }
    ++m_latest;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void OutlineComputer::Request(const OutlineSettings& settings)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = settings;
        m_pendingGeneration = ++m_latest;
        m_requested = m_pendingGeneration;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Work(); });
    }
    m_wake.notify_all();
}

void OutlineComputer::Cancel()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.reset();
        m_requested = ++m_latest;
    }
    m_delivered = m_requested;
}

void OutlineComputer::CancelAndWait()
{
    Cancel();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_computing; });
}

void OutlineComputer::Work()
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "curve outline");
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
        if (m_stopping)
            return;
        const OutlineSettings settings = *m_pending;
        const uint64_t generation = m_pendingGeneration;
        m_pending.reset();
        m_computing = true;
        lock.unlock();
        std::optional<CurveOutline> outline
            = ComputeOutline(settings, [this, generation] { return m_latest.load() != generation; });
        lock.lock();
        if (outline && m_latest.load() == generation) {
            m_result = std::move(outline);
            m_resultGeneration = generation;
            Q_EMIT ResultWaiting();
        }
        m_computing = false;
        m_idle.notify_all();
    }
}
