// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <vector>

// Holds back the repaints of drawn areas so that at most one frame per display
// refresh goes to the window system: a run refreshes after every turn, far more
// often than an eye or a remote server can follow. What is held back is sent with
// the next frame, or at once by ShowNow.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    static FramePacer& Instance();

    // Repaints area of widget with the next frame, as soon as one is due.
    void Update(QWidget* widget, const QRect& area);
    // Sends every held-back repaint now and paints it before returning.
    void ShowNow();

    // Nanoseconds between frames: the primary screen's refresh period.
    qint64 IntervalNs() const { return m_intervalNs; }
    // A fixed period in place of the screen's (0 restores the screen's).
    void SetIntervalNs(qint64 ns);
    // Repaints held back now, for checking that a frame was not lost.
    bool Holding() const { return !m_pending.empty(); }

private:
    explicit FramePacer(QObject* parent);
    void SendFrame();
    static qint64 ScreenIntervalNs();

    struct Pending {
        QPointer<QWidget> widget;
        QRegion region;
    };
    std::vector<Pending> m_pending;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastFrameNs = 0;
    bool m_sentAny = false;
    qint64 m_intervalNs;
};
