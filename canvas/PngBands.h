// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>

#include <functional>

class QImage;

// A PNG file of an opaque picture, its rows filtered and compressed in bands over
// the cores and joined into the one zlib stream the format holds. Empty when memory
// runs out or stop() turns true.
QByteArray EncodePngInBands(const QImage& picture, const std::function<bool()>& stop);
