// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QSize>

class QWidget;

// The frame the window manager adds around a top-level window, in pixels; none
// until the window has been framed.
QSize FrameSize(const QWidget* window);

// Gives a top-level window this outer size in pixels, its frame included; a fixed
// window cannot be resized by the user afterwards.
void SetOuterSize(QWidget* window, const QSize& outer, bool fixed = false);
