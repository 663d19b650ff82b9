// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Windows icons (.ico) and cursors (.cur): the largest, deepest image is taken.
namespace IconReader {

bool looksLikeIcon(QByteArrayView data);

// Returns Format_RGB32 with transparent parts painted onto white, or a null image.
QImage readIcon(QByteArrayView data, QString* error);

} // namespace IconReader
