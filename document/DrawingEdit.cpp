// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/DrawingEdit.h"

#include "core/CurveGeometry.h"
#include "core/ParameterRecord.h"
#include "document/CanvasRebuild.h"
#include "document/CanvasRuns.h"

#include <algorithm>
#include <utility>

namespace DrawingEdit {

namespace {

// Moves each chosen run one place towards the end (later) or the start, keeping a
// block of chosen runs together; one already at the end stays.
bool Move(std::vector<ShadowRun>& runs, std::vector<bool>& chosen, bool later)
{
    bool moved = false;
    const std::size_t n = runs.size();
    // The walk starts at the end the runs move towards, so a block stays whole. With A and B
    // chosen in A B C and later set, B swaps with C first, then A swaps with C, giving C A B.
    // Walking the other way, A would find B still chosen and stay behind.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = later ? n - 1 - k : k;
        if (!chosen[i])
            continue;
        const std::size_t j = later ? i + 1 : i - 1;
        // The bounds are tested before chosen[j] is read, because for i = 0 going earlier j has
        // wrapped round to a huge value. A chosen neighbour here is one that could not move
        // itself, so this run waits behind it.
        if ((later && i + 1 >= n) || (!later && i == 0) || chosen[j])
            continue;
        std::swap(runs[i], runs[j]);
        chosen[i] = false;
        chosen[j] = true;
        moved = true;
    }
    return moved;
}

QString WidthText(int16_t width)
{
    return QString::number(width);
}

} // namespace

RunRecord WithWidth(const RunRecord& run, int16_t width)
{
    const bool pen = width > 1;
    // Widths 2 to 9 share the pen mode, so going from 3 to 5 leaves the run's step alone; Apply
    // sets the width on the turns.
    if (pen == run.penMode)
        return run;
    const int16_t level = GraphicLevelBarOf(run);
    // A step that no level gives has no counterpart in the other mode.
    if (level == 0)
        return run;
    RunRecord r = run;
    r.penMode = pen;
    r.angleStep = CurveAngleStep(static_cast<float>(level), pen ? kPenDivisor : kPixelDivisor);
    return r;
}

bool Apply(VectorShadow& shadow, const Edit& edit, std::vector<std::size_t>* chosenAfter)
{
    std::vector<ShadowRun> runs = shadow.Runs();
    std::vector<bool> chosen(runs.size(), false);
    // Flags make the order of the indices and any duplicates irrelevant, and an index past the end
    // is ignored.
    for (std::size_t i : edit.runs)
        if (i < runs.size())
            chosen[i] = true;
    bool changed = false;
    switch (edit.kind) {
    case Kind::Remove: {
        std::vector<ShadowRun> kept;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (!chosen[i])
                kept.push_back(std::move(runs[i]));
        changed = kept.size() != runs.size();
        runs = std::move(kept);
        break;
    }
    case Kind::PenColour:
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ShadowRun& r = runs[i];
            if (!chosen[i] || r.run.penColor == edit.colour)
                continue;
            r.run.penColor = edit.colour;
            r.record = RecordWithPen(r.record, static_cast<int32_t>(edit.colour), std::nullopt);
            changed = true;
        }
        break;
    case Kind::PenWidth: {
        // Leaves before chosenAfter is touched, so the caller's list keeps its old content.
        if (edit.width < kMinPenWidth || edit.width > kMaxPenWidth)
            return false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ShadowRun& r = runs[i];
            if (!chosen[i])
                continue;
            const RunRecord drawn = WithWidth(r.run, edit.width);
            // WithWidth hands the run back in its old mode when its step matches no level. Such a
            // run is skipped whole, so that its mode, turn widths and record keep agreeing.
            if (drawn.penMode != (edit.width > 1))
                continue;
            // Width is kept per turn, so one differing turn is enough: turns of 3, 3 and 5 set to
            // 3 count as a change.
            const bool sameWidth = std::all_of(r.turns.begin(), r.turns.end(),
                                               [&](const ShadowTurn& t) { return t.width == edit.width; });
            if (drawn.penMode == r.run.penMode && sameWidth)
                continue;
            r.run = drawn;
            for (ShadowTurn& t : r.turns)
                t.width = edit.width;
            r.record = RecordWithPen(r.record, std::nullopt, WidthText(edit.width));
            changed = true;
        }
        break;
    }
    case Kind::Later:
    case Kind::Earlier:
        // Move carries the flags along with the runs, which is how chosenAfter gets the new
        // places.
        changed = Move(runs, chosen, edit.kind == Kind::Later);
        break;
    case Kind::Hide:
    case Kind::Show: {
        const bool hide = edit.kind == Kind::Hide;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (chosen[i] && runs[i].hidden != hide) {
                runs[i].hidden = hide;
                changed = true;
            }
        break;
    }
    }
    // Filled even when nothing changed, in ascending order.
    if (chosenAfter) {
        chosenAfter->clear();
        if (edit.kind != Kind::Remove)
            for (std::size_t i = 0; i < chosen.size(); ++i)
                if (chosen[i])
                    chosenAfter->push_back(i);
    }
    if (changed)
        shadow.ReplaceRuns(std::move(runs));
    return changed;
}

QImage RebuiltCanvas(const VectorShadow& shadow)
{
    return RebuildCanvas(shadow.Visible());
}

} // namespace DrawingEdit
