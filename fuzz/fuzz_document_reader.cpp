// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The drawing document reader: what it accepts writes back as the same document and
// rebuilds within its limits.
#include "document/DocumentFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<DrawingDocument> document = DocumentFile::Read(Bytes(data, size));
    if (!document)
        return 0;
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    const QByteArray written = DocumentFile::Write(*document, options);
    const std::optional<DrawingDocument> again = DocumentFile::Read(written);
    if (!again || DocumentFile::Write(*again, options) != written)
        std::abort();
    // Rebuilding is bounded by the limits, but only small drawings keep the fuzzer fast.
    qint64 points = 0;
    for (const ShadowRun& r : document->shadow.Runs())
        points += qint64(r.turns.size()) * CurvePointsPerTurn(r.run.angleStep);
    const QSize canvas = document->shadow.Size();
    if (points <= 200000 && qint64(canvas.width()) * canvas.height() <= 512 * 512)
        DocumentFile::Rebuild(*document);
    return 0;
}
