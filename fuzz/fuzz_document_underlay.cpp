// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The drawing document reader with the input as its embedded picture: whatever the
// picture holds, the reader's own look at it stays within the header.
#include "document/DocumentFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray before = QByteArrayLiteral(
        R"({"format":"tesmar-gyrano-drawing","version":1,"canvas":{"size":[64,64],"background":16777215,)"
        R"("underlay":{"kept":true,"png":")");
    static const QByteArray after = QByteArrayLiteral(
        R"("}},"runs":[],"settings":{"graphicLevelBar":1,"firstRadius":50,"secondRadius":10,"innerOffset":10,)"
        R"("penWidth":"1","penColor":0,"backgroundColor":16777215,"centre":[32,32]}})");
    DocumentFile::Read(before + Bytes(data, size).toBase64() + after);
    return 0;
}
