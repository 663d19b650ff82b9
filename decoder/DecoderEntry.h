// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <functional>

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

// Gives a Format_RGB32 image of the given size over the memory a picture's pixels go
// to, for a decoder to write them there in place; a null image where there is none.
using PixelMemory = std::function<QImage(QSize)>;

// Decodes a WMF, EMF, JPEG, GIF or PNG, recognised by its first bytes; anything
// else is refused. A JPEG, GIF or PNG decoded as Format_RGB32 is decoded into memory,
// where given; whether it was is seen from the image's bits.
QImage Decode(QByteArrayView data, QString* error, const PixelMemory& memory = {});

// What the helper writes for the given file: ForeignDecoder's reply.
QByteArray Run(QByteArrayView data);
// The same in two parts: what the helper writes on its output, and the Format_RGB32
// picture whose rows it puts in the program's memory (none for a refusal).
QByteArray Run(QByteArrayView data, QImage* picture, const PixelMemory& memory = {});

// What a helper that could not confine itself writes, having read nothing.
QByteArray Refusal();

} // namespace DecoderEntry
