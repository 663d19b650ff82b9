// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArrayView>
#include <QSize>

// The size a PNG file states, read from its signature and the IHDR chunk that must
// follow it, and nothing more: the rest of a PNG is for the confined decoder, since
// a library reading its chunks can be made to allocate and work without bound.
namespace PngHeader {

// The width and height of a well-formed header (signature, then a 13-byte IHDR
// with a valid CRC, a legal bit depth for its colour type, and known methods);
// an invalid size otherwise.
QSize Size(QByteArrayView data);

} // namespace PngHeader
