// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QObject>

// Tells whoever follows the drawing that its state changed: the runs and the picture
// on the canvas, the centre, the pen, the colours, the canvas's size, whether it is
// saved. The state raises it itself, so that no command has to remember its listeners.
class DrawingChanges : public QObject
{
    Q_OBJECT

public:
    void Announce()
    {
        ++m_count;
        Q_EMIT Changed();
    }
    // How many changes have been announced: equal counts mean nothing changed between.
    quint64 Count() const { return m_count; }

Q_SIGNALS:
    void Changed();

private:
    quint64 m_count = 0;
};

// The one notifier, beside the application state it speaks for.
DrawingChanges& Changes();
