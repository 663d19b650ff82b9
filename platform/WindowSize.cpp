// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/WindowSize.h"

#include <QWidget>

// Converts a wanted outer size into the size Qt sets for the window's inside, by subtracting the
// frame as measured at the call.
QSize FrameSize(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

void SetOuterSize(QWidget* window, const QSize& outer, bool fixed)
{
    const QSize client = outer - FrameSize(window);
    // A fixed request is dropped only when the limits agree too.
    if (client == window->size() && (!fixed || window->minimumSize() == window->maximumSize()))
        return;
    if (fixed)
        window->setFixedSize(client);
    else
        window->resize(client);
}
