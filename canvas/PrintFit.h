// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QSizeF>

// The size a w x h picture is printed at on a page whose printable area is
// pageW x pageH, all in twips: its own size when it fits, otherwise shrunk
// uniformly until the limiting side fills the page (ties go to the width).
// Ratios are single precision. An empty printable area gives an empty size.
QSizeF PrintedSize(float w, float h, float pageW, float pageH);
