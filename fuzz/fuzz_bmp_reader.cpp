// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Every entry of the bitmap reader on the same bytes.
#include "canvas/BmpReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    QString error;
    BmpReader::readBmpFile(bytes, &error);
    BmpReader::readDib(bytes, &error);
    BmpReader::readIconDib(bytes, &error);
    // A DIB that passes the check must decode.
    if (BmpReader::checkDib(bytes, false) && BmpReader::readDib(bytes, &error).isNull() && error.isEmpty())
        __builtin_trap();
    BmpReader::checkDib(bytes, true);
    BmpReader::DibInfo info;
    BmpReader::peekIconDib(bytes, &info);
    return 0;
}
