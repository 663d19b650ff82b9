// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"

#include <QImage>

// The canvas drawn again from the vector record: the underlay, then every run replayed
// point by point onto a surface as the run plotted it, so the pixels are the run's own.
// Null when the record has no area or the canvas cannot be allocated.
QImage RebuildCanvas(const VectorShadow& shadow);
