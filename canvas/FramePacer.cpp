// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kNsPerSecond = 1'000'000'000;
constexpr qint64 kNsPerMs = 1'000'000;
} // namespace

FramePacer& FramePacer::Instance()
{
    // Owned by the application, so that its timer goes before the event loop does.
    static QPointer<FramePacer> pacer;
    if (!pacer)
        pacer = new FramePacer(QCoreApplication::instance());
    return *pacer;
}

FramePacer::FramePacer(QObject* parent)
    : QObject(parent)
    , m_intervalNs(ScreenIntervalNs())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::SendFrame);
    m_clock.start();
}

qint64 FramePacer::ScreenIntervalNs()
{
    // Servers that report no rate, or a wild one, are paced as a common 60 Hz display.
    qreal hz = 60;
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen && screen->refreshRate() >= 24 && screen->refreshRate() <= 500)
        hz = screen->refreshRate();
    return static_cast<qint64>(std::llround(static_cast<double>(kNsPerSecond) / hz));
}

void FramePacer::SetIntervalNs(qint64 ns)
{
    m_intervalNs = ns > 0 ? ns : ScreenIntervalNs();
}

void FramePacer::Update(QWidget* widget, const QRect& area)
{
    if (!widget || area.isEmpty())
        return;
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.widget == widget; });
    if (it == m_pending.end())
        m_pending.push_back({widget, QRegion(area)});
    else
        it->region += area;
    if (m_timer.isActive())
        return;
    // Everything asked for before the event loop next runs goes out in the same frame.
    const qint64 since = m_clock.nsecsElapsed() - m_lastFrameNs;
    const qint64 wait = m_sentAny ? std::max<qint64>(m_intervalNs - since, 0) : 0;
    m_timer.start(static_cast<int>((wait + kNsPerMs - 1) / kNsPerMs));
}

void FramePacer::SendFrame()
{
    m_timer.stop();
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (const Pending& p : pending)
        if (p.widget)
            p.widget->update(p.region);
    m_lastFrameNs = m_clock.nsecsElapsed();
    m_sentAny = true;
}

void FramePacer::ShowNow()
{
    if (m_pending.empty())
        return;
    SendFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
