// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The whole picture loader: recognition and every reader in this process. Metafiles
// go to the helper, which does not lie beside this program, so they are refused
// here; fuzz_metafile_decoder covers them.
#include "canvas/PictureFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const QImage image = PictureFile::LoadFromData(Bytes(data, size), &error);
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
        __builtin_trap();
    return 0;
}
