// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

class QWidget;

namespace WindowOrder {

// Under Wayland the compositor, not the program, decides which window is active and where
// top-level windows go; it also composites every window.
bool OnWayland();

// Makes `last` the window that holds the keyboard although `first` was shown after it.
// Where the compositor gives the keyboard to the window that appears last (and to the
// children of a window it activates), both are shown again, `first` on its own and
// `last` after it; elsewhere nothing changes. Call before the event loop runs, so that
// neither window has reached the screen yet.
void AppearLast(QWidget* last, QWidget* first);

// Brings a shown window to the top. Where the compositor stacks the windows, a window
// AppearLast left untied is shown anew once, which ties it to its parent window and
// keeps it above that from then on; it then takes the keyboard.
void Raise(QWidget* window);

} // namespace WindowOrder
