// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// The inside of the picture-decoding helper: the limits it puts on itself, its
// set-up and the decode it runs. Only the helper (and the fuzzing and tests of this very
// code) link it; the program reaches it through ForeignDecoder.
namespace DecoderEntry {

// CPU time, address space and no core files, set in the process that decodes
// before any foreign byte is read. The CPU time limit is a hard one that no call
// can lift, with a finer timer before it. False when a limit could not be set.
bool ApplyLimits();
// The exit status of a process under these limits that ran out of CPU time.
constexpr int kCpuSpentExit = 124;

// Loads what the libraries would otherwise load on first use (fonts, fontconfig,
// image plugins, character set converters), so that none of it needs a file or
// a new executable mapping once the helper is confined.
void Prepare();

// Decodes a WMF, EMF, JPEG, GIF or PNG, recognised by its first bytes; anything
// else is refused.
QImage Decode(QByteArrayView data, QString* error);

// What the helper writes for the given file: ForeignDecoder's reply.
QByteArray Run(QByteArrayView data);
// The same in two parts, so that a large picture is written without a copy: the
// reply's head, then the Format_RGB32 picture's rows (none for a refusal).
QByteArray Run(QByteArrayView data, QImage* picture);

// What a helper that could not confine itself writes, having read nothing.
QByteArray Refusal();

} // namespace DecoderEntry
