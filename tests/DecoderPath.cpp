// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Test programs do not lie beside the helper; every one of them uses the helper of this
// build, with a limit that no busy machine reaches.
#include "TestSupport.h"
#include "canvas/ForeignDecoder.h"

#include <QtGlobal>

namespace {

void useBuiltHelper()
{
    ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH));
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(useBuiltHelper)
