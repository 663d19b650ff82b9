// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// Metafiles, JPEG, GIF and PNG are decoded by third-party libraries in a confined
// helper process, so that a crash, a hang, a huge allocation or code smuggled in
// by a crafted file ends only the helper and reaches nothing else. The program
// starts the helper once per picture, writes the file's bytes to its standard
// input and reads back a reply: the pixels, or the reason for a refusal.
namespace ForeignDecoder {

// The helper's file name; it lies beside the program's executable.
constexpr char kHelperName[] = "tesmar-gyrano-decode";
// Wall-clock time after which a helper that has not answered is killed. The
// helper stops itself much earlier on CPU time; this catches one that sleeps.
constexpr int kWallTimeoutMs = 3000;
// The limit in force: kWallTimeoutMs unless a test has set another; 0 restores it.
int WallTimeoutMs();
void SetWallTimeoutMs(int ms);
// CPU time the helper allows itself, start-up included (three times as much
// under AddressSanitizer).
constexpr int kCpuLimitMs = 700;
// Largest file handed to the helper.
constexpr qint64 kMaxInputBytes = qint64(256) << 20;
// Address space the helper allows itself: the largest metafile raster with its
// few working copies fits, a runaway allocation does not.
constexpr qint64 kAddressSpaceBytes = qint64(2) << 30;

// What was sent, which bounds the picture that may come back: metafiles are drawn
// at most MetafileReader::kMaxMetafilePixels, other pictures within PictureFile's limits.
enum class Kind { Metafile, Raster };

enum class Outcome {
    Decoded, // a picture came back
    Refused, // the helper read the file and refused it
    Failed, // the helper crashed, hit a limit, was killed, could not start or replied nonsense
    TimedOut, // killed at the wall-clock limit: a busy machine, or a helper that hangs
};

// The helper beside the executable, unless a test has chosen another program.
QString HelperPath();
// An empty path restores the default.
void SetHelperPath(const QString& path);

// Decodes a picture in the helper. Returns Format_RGB32, or a null image with
// *error set; *outcome (when given) tells a refusal from a failure of the helper.
QImage Decode(QByteArrayView data, QString* error = nullptr, Outcome* outcome = nullptr, Kind kind = Kind::Metafile);

// The reply the helper writes: a picture (image not null) or a refusal.
QByteArray EncodeReply(const QImage& image, const QString& error);
// The same without the pixels of a picture, which must be Format_RGB32: its rows
// follow end to end, as constBits() holds them.
QByteArray EncodeReplyHead(const QImage& image, const QString& error);
// Reads a whole reply; anything malformed or oversized is a failure.
QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome, Kind kind = Kind::Metafile);

} // namespace ForeignDecoder
