// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/RebuildJob.h"

#include "document/DrawingEdit.h"

#include <QThread>

RebuildJob::RebuildJob(QObject* parent)
    : QObject(parent)
{
}

RebuildJob::~RebuildJob()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void RebuildJob::Start(const VectorShadow& shadow)
{
    Finish();
    m_revision = shadow.Revision();
    auto result = std::make_shared<Result>();
    m_result = result;
    // The copy shares the underlay's pixels, which nothing writes while it lives.
    m_thread = QThread::create([shadow, result] {
        QImage canvas = DrawingEdit::RebuiltCanvas(shadow);
        const std::lock_guard<std::mutex> lock(result->mutex);
        result->canvas = std::move(canvas);
    });
    // A rebuild delivered early by Finish has a later one after it: its signal is stale.
    const uint64_t started = ++m_started;
    connect(m_thread, &QThread::finished, this, [this, started] {
        if (m_thread && started == m_started)
            Deliver();
    });
    m_thread->start();
}

void RebuildJob::Finish()
{
    if (!m_thread)
        return;
    m_thread->wait();
    Deliver();
}

void RebuildJob::Deliver()
{
    QThread* thread = m_thread;
    m_thread = nullptr;
    thread->deleteLater();
    QImage canvas;
    {
        // Handed over under the mutex, an order ThreadSanitizer sees; the thread's end alone
        // is told through Qt's own queue.
        const std::lock_guard<std::mutex> lock(m_result->mutex);
        canvas = std::move(m_result->canvas);
    }
    m_result.reset();
    Q_EMIT Done(canvas, m_revision);
}
