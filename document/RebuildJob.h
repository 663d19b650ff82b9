// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"
#include "platform/Job.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <memory>

// Rebuilds a canvas from its vector record as a job, so that the window goes on
// answering; Done arrives on the thread that started it.
class RebuildJob : public QObject
{
    Q_OBJECT

public:
    explicit RebuildJob(QObject* parent = nullptr);
    ~RebuildJob() override;

    // Starts rebuilding the shadow; a rebuild still running is finished first.
    void Start(const VectorShadow& shadow);
    bool Busy() const { return m_job != nullptr; }
    // Waits for a rebuild under way and delivers its Done now.
    void Finish();

Q_SIGNALS:
    // The canvas of the shadow whose revision is given; null when it could not be made.
    void Done(const QImage& canvas, uint64_t revision);

private:
    void Deliver(const QImage& canvas);

    // Until its Done is emitted; a job dropped before then delivers nothing.
    std::unique_ptr<Job<QImage>> m_job;
    uint64_t m_revision = 0;
};
