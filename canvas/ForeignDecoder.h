// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// Metafiles, JPEG, GIF and PNG are decoded by third-party libraries in a confined
// helper process, so that a crash, a hang, a huge allocation or code smuggled in
// by a crafted file ends only the helper and reaches nothing else. A helper decodes
// one picture: the program writes the file's bytes to its standard input and reads
// back a reply on its standard output, the picture's size or the reason for a
// refusal; the pixels come back in shared memory the program made for that helper.
// One helper is kept started ahead, confined and waiting for its picture, so that a
// load does not wait for the helper's start.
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
// The helper's one descriptor beyond 0, 1 and 2: a memfd of kPixelBytes, sealed with
// kPixelSeals before the helper starts, into which it writes a picture's Format_RGB32
// rows end to end from offset 0.
constexpr int kPixelsFd = 3;
constexpr qint64 kPixelBytes = qint64(1) << 26; // the largest picture of either kind
constexpr int kPixelSeals = 0x0002 | 0x0004 | 0x0001; // F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL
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
// An empty path restores the default. Setting it, or the wall-clock limit, ends the
// helper started ahead.
void SetHelperPath(const QString& path);
// Starts a helper ahead unless one waits already, for a decode soon to come (the Load
// dialog is open, say); each decode on the interface thread starts the next by itself.
// Called from another thread it does nothing.
void StartAhead();
// The process id of the helper started ahead, 0 when there is none.
qint64 WaitingHelper();
// Ends the helper started ahead and waits for its end; the next decode starts a new one.
void EndWaitingHelper();

// Decodes a picture in the helper. Returns Format_RGB32, or a null image with
// *error set; *outcome (when given) tells a refusal from a failure of the helper.
// Safe from any thread, and from several at once: each decode has a helper of its own.
QImage Decode(QByteArrayView data, QString* error = nullptr, Outcome* outcome = nullptr, Kind kind = Kind::Metafile);

// A whole reply, as the decoding in this process gives it (the fuzzing, the tests):
// a picture (image not null) or a refusal, the picture's rows following its head.
QByteArray EncodeReply(const QImage& image, const QString& error);
// What the helper writes on its output: a whole reply but a picture's pixels, which go
// to the shared memory. The picture must be Format_RGB32.
QByteArray EncodeReplyHead(const QImage& image, const QString& error);
// What the helper may write before its reply once it knows the size of the picture it
// decodes into the shared memory, so that the memory is made ready meanwhile.
QByteArray EncodeComing(QSize size);
// Reads a whole reply; anything malformed or oversized is a failure.
QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome, Kind kind = Kind::Metafile);

} // namespace ForeignDecoder
