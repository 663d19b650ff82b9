// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

namespace mdlConst {

// The program's entry: the main window, then the Colors window beside it.
void Main();

// Application-wide settings made before any window: fonts, the screen's twips per pixel
// and the picture decoders' limits.
void PrepareApplication();

} // namespace mdlConst
