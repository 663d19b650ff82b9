// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// What the decoding helper runs, with the reply it writes read back as the program
// reads it. libwmf, libemf2svg and Qt's image readers run here in this process:
// faults inside them are what the helper contains, faults before them are ours.
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = DecoderEntry::Run(Bytes(data, size));
    ForeignDecoder::Outcome outcome = ForeignDecoder::Outcome::Failed;
    const ForeignDecoder::Kind kind
        = PictureFile::QtFormat(Bytes(data, size)) ? ForeignDecoder::Kind::Raster : ForeignDecoder::Kind::Metafile;
    ForeignDecoder::ParseReply(reply, nullptr, &outcome, kind);
    // The helper's own replies are always well formed.
    if (outcome == ForeignDecoder::Outcome::Failed)
        __builtin_trap();
    return 0;
}
