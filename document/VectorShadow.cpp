// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/VectorShadow.h"

#include <algorithm>
#include <atomic>
#include <utility>

// Keeps the runs, background and underlay in step with what is drawn on the canvas. RunStarted
// only remembers the parameters; the first TurnDrawn opens a group in m_runs, and later turns join
// it until m_runOpen is cleared. Whatever changes the canvas in between closes the group, so the
// next turn opens another, clipped to the size of that moment. Changed stamps a new revision,
// counted from 1, which leaves 0 to a shadow not yet changed.
void VectorShadow::Changed()
{
    // One count for all shadows, so that a copy's revision never names another state.
    static std::atomic<uint64_t> s_revisions{0};
    m_revision = ++s_revisions;
}

VectorShadow VectorShadow::FromParts(const QSize& size, OleColor backColor, const QImage& underlay, bool underlayKept,
                                     std::vector<ShadowRun> runs)
{
    VectorShadow s;
    s.m_size = size;
    s.m_backColor = backColor;
    s.m_underlay = underlay.isNull() ? QImage() : underlay.convertToFormat(QImage::Format_RGB32);
    s.m_underlayKept = underlayKept && !s.m_underlay.isNull();
    s.m_runs = std::move(runs);
    s.CropTo(size);
    s.Changed();
    return s;
}

void VectorShadow::RunStarted(const RunRecord& run)
{
    Changed();
    m_current = run;
    // TurnDrawn copies this number into each group it opens; a run that draws no turn leaves no
    // entry.
    ++m_start;
    CloseRun();
}

void VectorShadow::RecordLatestRun(const QString& record)
{
    // A Resize between turns 3 and 4 splits the run into two entries with the same start, and both
    // get the record.
    for (ShadowRun& r : m_runs)
        if (r.start == m_start)
            r.record = record;
}

void VectorShadow::ReplaceRuns(std::vector<ShadowRun> runs)
{
    Changed();
    m_runs = std::move(runs);
    CropTo(m_size);
    CloseRun();
}

VectorShadow VectorShadow::Visible() const
{
    VectorShadow v = *this;
    v.m_runs.erase(std::remove_if(v.m_runs.begin(), v.m_runs.end(), [](const ShadowRun& r) { return r.hidden; }),
                   v.m_runs.end());
    return v;
}

void VectorShadow::TurnDrawn(int16_t turn, int32_t centreX, int32_t centreY, int16_t width)
{
    Changed();
    if (!m_runOpen) {
        m_runs.push_back({m_current, m_size, {}, false, QString(), m_start});
        m_runOpen = true;
    }
    // back() is the open group: each method that removes or replaces runs also calls CloseRun.
    m_runs.back().turns.push_back({centreX, centreY, turn, width});
}

void VectorShadow::Cls()
{
    Changed();
    m_runs.clear();
    if (!m_underlayKept)
        m_underlay = QImage();
    CloseRun();
}

void VectorShadow::SetBackColor(OleColor colour)
{
    Changed();
    m_backColor = colour;
    m_runs.clear();
    m_underlay = QImage();
    m_underlayKept = false;
    CloseRun();
}

void VectorShadow::SetPicture(const QImage& picture)
{
    Changed();
    m_runs.clear();
    m_underlay = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    m_underlayKept = !m_underlay.isNull();
    CropTo(m_size);
    CloseRun();
}

void VectorShadow::CropTo(const QSize& size)
{
    // boundedTo takes the smaller of each dimension, so a clip of 300x200 cut to 200x400 becomes
    // 200x200, and a clip never grows.
    for (ShadowRun& r : m_runs)
        r.clip = r.clip.boundedTo(size);
    m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [](const ShadowRun& r) { return r.clip.isEmpty(); }),
                 m_runs.end());
    if (!m_underlay.isNull() && (m_underlay.width() > size.width() || m_underlay.height() > size.height())) {
        const QSize kept = m_underlay.size().boundedTo(size);
        m_underlay = kept.isEmpty() ? QImage() : m_underlay.copy(0, 0, kept.width(), kept.height());
    }
}

void VectorShadow::Resize(const QSize& size)
{
    if (size == m_size)
        return;
    Changed();
    // When the canvas grows this changes nothing: old groups keep their smaller clip, and the new
    // area stays background.
    CropTo(size);
    m_size = size;
    CloseRun();
}

void VectorShadow::Restore(const VectorShadow& snapshot)
{
    Changed();
    m_backColor = snapshot.m_backColor;
    // m_current and m_start are left alone, so the run in progress adds its next turns above the
    // restored ones.
    m_runs = snapshot.m_runs;
    m_underlay = snapshot.m_underlay;
    // The snapshot's picture is painted like any drawing, so a Cls takes it away too.
    m_underlayKept = false;
    // The snapshot covers its own size only, so the rest shows plain background;
    // what lies beyond the canvas is cut off.
    CropTo(m_size);
    CloseRun();
}

std::size_t VectorShadow::MemoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_runs.capacity() * sizeof(ShadowRun);
    for (const ShadowRun& r : m_runs)
        bytes += r.turns.capacity() * sizeof(ShadowTurn);
    return bytes;
}
