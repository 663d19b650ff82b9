// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"

#include <QImage>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

// Changes to runs already drawn. Each works on the vector record alone; the canvas is
// then rebuilt from it, so it equals drawing the remaining runs anew in their order.
namespace DrawingEdit {

enum class Kind { Remove, PenColour, PenWidth, Later, Earlier, Hide, Show };

struct Edit {
    Kind kind = Kind::Remove;
    // Indices into the shadow's runs, in any order.
    std::vector<std::size_t> runs;
    OleColor colour = 0; // PenColour
    int16_t width = 1; // PenWidth, 1 to 9: 1 draws single pixels
};

constexpr int16_t kMinPenWidth = 1;
constexpr int16_t kMaxPenWidth = 9;

// Applies the edit; false, leaving the shadow as it was, when it would change nothing.
// chosenAfter gets the indices the chosen runs have afterwards (none once removed).
bool Apply(VectorShadow& shadow, const Edit& edit, std::vector<std::size_t>* chosenAfter = nullptr);

// The run drawn anew at another pen width: width 1 is pixel mode, any other the pen,
// each at the step its graphic level takes in that mode.
RunRecord WithWidth(const RunRecord& run, int16_t width);

// The canvas as the visible runs draw it over the underlay and the background.
QImage RebuiltCanvas(const VectorShadow& shadow);

// The history's lines for the visible runs, in drawing order; a run without one is
// given one by makeRecord.
template <typename MakeRecord>
QStringList History(const VectorShadow& shadow, MakeRecord&& makeRecord)
{
    QStringList lines;
    for (const ShadowRun& r : shadow.Runs())
        if (!r.hidden)
            lines << (r.record.isEmpty() ? makeRecord(r) : r.record);
    return lines;
}

} // namespace DrawingEdit
