// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

class QWidget;

// Keeps a window, frame included, from being made smaller (or larger) than set.
namespace StopResize {

// Limits in pixels; 0 leaves the toolkit's own limit.
void SetMinMax(QWidget* hwnd, float minTrackWidth, float minTrackHeight, float maxTrackWidth, float maxTrackHeight);
// Gives the window its own limits back.
void RestoreWndProc();

} // namespace StopResize
