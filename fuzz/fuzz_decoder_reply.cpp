// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The program's reading of a helper's reply: a helper gone wrong may send anything.
#include "canvas/ForeignDecoder.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForeignDecoder::Outcome outcome = ForeignDecoder::Outcome::Failed;
    const QImage image = ForeignDecoder::ParseReply(Bytes(data, size), nullptr, &outcome);
    if ((outcome == ForeignDecoder::Outcome::Decoded) == image.isNull())
        __builtin_trap();
    return 0;
}
