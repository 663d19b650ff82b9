// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Icons and cursors, with their BMP and PNG images.
#include "canvas/IconReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    QString error;
    IconReader::looksLikeIcon(bytes);
    IconReader::readIcon(bytes, &error);
    return 0;
}
