// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// The inside of the picture-decoding helper: the limits it puts on itself and
// the decode it runs. Only the helper (and the fuzzing and tests of this very
// code) link it; the program reaches it through ForeignDecoder.
namespace DecoderEntry {

// CPU time, address space and no core files; called first thing in the helper,
// before any foreign byte is read. False when a limit could not be set.
bool ApplyLimits();

// Forbids starting programs, opening network connections and tracing other
// processes, for the rest of the process's life. Called once Qt is up and before
// the file is read. False where the system has no seccomp filters.
bool ForbidEscapes();

// Decodes a WMF or EMF; anything else is refused.
QImage Decode(QByteArrayView data, QString* error);

// What the helper writes for the given file: ForeignDecoder's reply.
QByteArray Run(QByteArrayView data);

} // namespace DecoderEntry
