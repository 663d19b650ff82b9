// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/OleColor.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

// The light blue of the bands and of the program's own windows, &H00FFC0C0.
constexpr OleColor kBandColor = 0x00FFC0C0;

// Fills a widget's background with a colour, as a BackColor property does.
inline void SetBackground(QWidget* w, const QColor& colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

inline void SetBackColor(QWidget* w, OleColor colour)
{
    SetBackground(w, QColor::fromRgb(OleToRgb(colour)));
}
