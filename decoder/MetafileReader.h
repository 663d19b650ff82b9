// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/MetafileFormat.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Windows metafiles (WMF, with or without the placeable header) and
// enhanced metafiles (EMF), rendered to a raster at 96 dpi.
namespace MetafileReader {

// Both return Format_RGB32 on a white background, or a null image.
QImage readWmf(QByteArrayView data, QString* error);
QImage readEmf(QByteArrayView data, QString* error);

} // namespace MetafileReader
