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
    auto result = std::make_shared<QImage>();
    m_result = result;
    // The copy shares the underlay's pixels, which nothing writes while it lives.
    m_thread = QThread::create([shadow, result] { *result = DrawingEdit::RebuiltCanvas(shadow); });
    QThread* thread = m_thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (thread == m_thread)
            Deliver();
    });
    thread->start();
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
    const QImage canvas = std::move(*m_result);
    m_result.reset();
    Q_EMIT Done(canvas, m_revision);
}
