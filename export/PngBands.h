// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>

#include <functional>

class QImage;

// A PNG file of an opaque picture, its rows filtered and compressed in bands over
// the cores and joined into the one zlib stream the format holds; bandDone() is
// called as each band is packed, from the thread that packed it. Empty when memory
// runs out or stop() turns true.
QByteArray EncodePngInBands(const QImage& picture, const std::function<bool()>& stop,
                            const std::function<void()>& bandDone = {});
// How many bands a picture of this height is packed in.
int PngBandCount(int height);
// How many pieces the work is cut into is made from this. The pieces decide the bytes
// of the file, so it follows the machine, never the CPUs this process may use.
int ExportPieces();
