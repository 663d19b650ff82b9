// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/OleColor.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

// The light blue of the bands and of the program's own windows, &H00FFC0C0.
constexpr OleColor kBandColor = 0x00FFC0C0;

// The text colours that go with a fixed background: the classic desktop's, so that a
// dark theme's light text never lands on a light band.
inline void SetFixedText(QPalette& p, QPalette::ColorRole role)
{
    p.setColor(role, Qt::black);
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
}

// Fills a widget's background with a colour, as a BackColor property does; text on it
// takes the given colour, black unless the background is the theme's own.
inline void SetBackground(QWidget* w, const QColor& colour, const QColor& text = QColor())
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    if (text.isValid())
        p.setColor(QPalette::WindowText, text);
    else
        SetFixedText(p, QPalette::WindowText);
    w->setPalette(p);
}

inline void SetBackColor(QWidget* w, OleColor colour)
{
    SetBackground(w, QColor::fromRgb(OleToRgb(colour)));
}

// A text box with a fixed background colour, its text fixed with it.
inline void SetBoxColor(QWidget* w, OleColor colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor::fromRgb(OleToRgb(colour)));
    SetFixedText(p, QPalette::Text);
    w->setPalette(p);
}
