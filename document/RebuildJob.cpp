// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/RebuildJob.h"

#include "document/DrawingEdit.h"

RebuildJob::RebuildJob(QObject* parent)
    : QObject(parent)
{
}

RebuildJob::~RebuildJob() = default;

void RebuildJob::Start(const VectorShadow& shadow)
{
    Finish();
    m_revision = shadow.Revision();
    // The copy shares the underlay's pixels, which nothing writes while it lives.
    m_job = std::make_unique<Job<QImage>>(
        [shadow](JobProgress&) { return DrawingEdit::RebuiltCanvas(shadow); }, this,
        [this](const QImage& canvas) { Deliver(canvas); });
}

void RebuildJob::Finish()
{
    if (m_job)
        Deliver(m_job->Result());
}

void RebuildJob::Deliver(const QImage& canvas)
{
    // Dropped first: a rebuild delivered early by Finish has its queued word ignored, and
    // Done may start the next one.
    m_job.reset();
    Q_EMIT Done(canvas, m_revision);
}
