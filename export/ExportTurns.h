// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "export/VectorExport.h"
#include "platform/Job.h"

#include <QByteArray>

#include <utility>
#include <vector>

// What every writer shares: the turns in drawing order, a vertex's text, and work
// spread over the cores until the export is cancelled.
namespace VectorExport {

inline bool Cancelled(const Progress* progress)
{
    return progress && progress->Cancelled();
}

template <typename Work>
void ParallelFor(std::size_t count, const Progress* progress, Work&& work)
{
    ::ParallelFor(
        count, [progress] { return Cancelled(progress); }, std::forward<Work>(work));
}

// Every turn of the document in drawing order, as run and turn.
struct TurnRef {
    const ShadowRun* run;
    const ShadowTurn* turn;
};
std::vector<TurnRef> AllTurns(const VectorShadow& shadow);

// A vertex as the SVG and the PDF write it.
void AppendVertex(QByteArray& out, const RunRecord& run, double v);

} // namespace VectorExport
