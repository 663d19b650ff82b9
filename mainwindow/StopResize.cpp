// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/StopResize.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace StopResize {

namespace {

// Qt limits the client area; the frame the window manager adds is taken off the
// whole-window limits each time it may have changed.
class MinMaxWndProc : public QObject
{
public:
    using QObject::QObject;

    // Whole-window limits in pixels, frame included; zero leaves that dimension as the widget has
    // it.
    float MinTrackWidth = 0;
    float MinTrackHeight = 0;
    float MaxTrackWidth = 0;
    float MaxTrackHeight = 0;
    // The widget's own limits from before the hook, which RestoreWndProc puts back.
    QSize OldMinimum;
    QSize OldMaximum;

    void Apply(QWidget* w) const
    {
        // The frame's share is measured on each call: with a frame 16 wide, a minimum of 400
        // becomes a client minimum of 384.
        const QSize frame = w->frameGeometry().size() - w->geometry().size();
        QSize minimum = w->minimumSize();
        if (MinTrackWidth != 0)
            minimum.setWidth(static_cast<int>(std::lrint(MinTrackWidth)) - frame.width());
        if (MinTrackHeight != 0)
            minimum.setHeight(static_cast<int>(std::lrint(MinTrackHeight)) - frame.height());
        QSize maximum = w->maximumSize();
        if (MaxTrackWidth != 0)
            maximum.setWidth(static_cast<int>(std::lrint(MaxTrackWidth)) - frame.width());
        if (MaxTrackHeight != 0)
            maximum.setHeight(static_cast<int>(std::lrint(MaxTrackHeight)) - frame.height());
        // Until the window is framed its frame is unknown; a limit must not grow it then.
        const QWindow* window = w->windowHandle();
        // Before exposure the minimum is capped at the current size, or at the current minimum if
        // that is larger. A later event that finds the window exposed applies it in full.
        if (!window || !window->isExposed())
            minimum = minimum.boundedTo(w->size().expandedTo(w->minimumSize()));
        // Setting a limit can resize the widget and bring a Resize event back here; the comparison
        // ends that loop once the limits match.
        if (minimum != w->minimumSize())
            w->setMinimumSize(minimum);
        if (maximum != w->maximumSize())
            w->setMaximumSize(maximum);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
            if (auto* w = qobject_cast<QWidget*>(watched))
                Apply(w);
            break;
        default:
            break;
        }
        // The filter only observes, so the widget still handles the event itself.
        return false;
    }
};

// One window is hooked at a time. The hook is the window's child, and both pointers become null
// when the window is destroyed.
QPointer<QWidget> HookedWnd;
QPointer<MinMaxWndProc> Hook;

} // namespace

void SetMinMax(QWidget* hwnd, float minTrackWidth, float minTrackHeight, float maxTrackWidth, float maxTrackHeight)
{
    // This must come before the sizes are saved below, or hooking the same window twice would
    // record the first hook's limits as the original ones.
    RestoreWndProc();
    HookedWnd = hwnd;
    auto* hook = new MinMaxWndProc(hwnd);
    hook->MinTrackWidth = minTrackWidth;
    hook->MinTrackHeight = minTrackHeight;
    hook->MaxTrackWidth = maxTrackWidth;
    hook->MaxTrackHeight = maxTrackHeight;
    hook->OldMinimum = hwnd->minimumSize();
    hook->OldMaximum = hwnd->maximumSize();
    Hook = hook;
    hwnd->installEventFilter(hook);
    hook->Apply(hwnd);
}

void RestoreWndProc()
{
    // Does nothing when no window is hooked or the hooked one is gone.
    if (HookedWnd && Hook) {
        HookedWnd->removeEventFilter(Hook);
        HookedWnd->setMinimumSize(Hook->OldMinimum);
        HookedWnd->setMaximumSize(Hook->OldMaximum);
        delete Hook;
    }
    HookedWnd = nullptr;
}

} // namespace StopResize
