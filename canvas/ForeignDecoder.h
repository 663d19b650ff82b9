// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// Metafiles are decoded by third-party libraries in a helper process, so that a
// crash, a hang or a huge allocation in them ends only the helper. The program
// starts the helper once per picture, writes the file's bytes to its standard
// input and reads back a reply: the pixels, or the reason for a refusal.
namespace ForeignDecoder {

// The helper's file name; it lies beside the program's executable.
constexpr char kHelperName[] = "tesmar-gyrano-decode";
// Wall-clock time after which a helper that has not answered is killed. The
// helper stops itself much earlier on CPU time; this catches one that sleeps.
constexpr int kWallTimeoutMs = 3000;
// CPU time the helper allows itself, start-up included (three times as much
// under AddressSanitizer).
constexpr int kCpuLimitMs = 700;
// Largest metafile handed to the helper.
constexpr qint64 kMaxInputBytes = qint64(256) << 20;
// Address space the helper allows itself: the largest metafile raster with its
// few working copies fits, a runaway allocation does not.
constexpr qint64 kAddressSpaceBytes = qint64(2) << 30;

enum class Outcome {
    Decoded, // a picture came back
    Refused, // the helper read the file and refused it
    Failed, // the helper crashed, hit a limit, was killed, could not start or replied nonsense
};

// The helper beside the executable, unless a test has chosen another program.
QString HelperPath();
// An empty path restores the default.
void SetHelperPath(const QString& path);

// Decodes a WMF or EMF in the helper. Returns Format_RGB32, or a null image with
// *error set; *outcome (when given) tells a refusal from a failure of the helper.
QImage Decode(QByteArrayView data, QString* error = nullptr, Outcome* outcome = nullptr);

// The reply the helper writes: a picture (image not null) or a refusal.
QByteArray EncodeReply(const QImage& image, const QString& error);
// Reads a whole reply; anything malformed or oversized is a failure.
QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome);

} // namespace ForeignDecoder
