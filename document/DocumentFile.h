// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/DrawingDocument.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Reading and writing drawing documents: JSON text that names its format and version
// (docs/drawing-document.md). A document keeps parameters and centres, never points.
namespace DocumentFile {

// "tesmar-gyrano-drawing", version 2: runs may be hidden. Version 1 still reads.
QString FormatName();
constexpr int kVersion = 2;

// What a document may ask for. Anything beyond is refused before any drawing, so that
// reading and rebuilding stay bounded: the points are what a rebuild costs.
constexpr qint64 kMaxFileBytes = qint64(64) << 20;
constexpr qint64 kMaxRuns = 20000;
constexpr qint64 kMaxTurns = qint64(1) << 18;
constexpr qint64 kMaxPoints = qint64(1) << 27;
constexpr int kMaxPenWidth = 9;
constexpr int32_t kMaxCentre = 32768;

// The underlay as the document embeds it, PNG bytes; made once per picture by callers
// that write often, which may choose speed over size. Empty when it cannot be encoded.
QByteArray UnderlayPng(const QImage& underlay, bool fast = false);

struct WriteOptions {
    // The file name and whether it was the drawing's own: for recovery only.
    bool withFileName = false;
    // Already encoded with UnderlayPng for this document's underlay, or null.
    const QByteArray* underlayPng = nullptr;
    // For recovery only: the underlay is this PNG file beside the document, not embedded.
    QString underlayFile;
};
// Empty when the underlay cannot be encoded: never a document without its picture.
QByteArray Write(const DrawingDocument& document, const WriteOptions& options = {});

struct ReadOptions {
    // Where an underlay kept in a file of its own may be read; empty refuses such files.
    QString folder;
    // The file's name as refusals show it; Load uses the file's own.
    QString name;
    // When given, set if the picture decoder was stopped by its time limit.
    bool* decoderOutOfTime = nullptr;
    // When given, what is wrong without the file's name ("it ends early"), for a
    // message of the caller's own.
    QString* reason = nullptr;
};
// Null, with *error set, for anything that is not a well-formed document within the limits
// whose every value the controls it sets could hold. The error is a sentence for the user
// that names the file: "x.gyrano is damaged: the first radius 0 is outside 1 to 150."
std::optional<DrawingDocument> Read(const QByteArray& bytes, QString* error = nullptr, const ReadOptions& options = {});

// Writes through FileWrite: a failure leaves an earlier file, and *error says why.
bool Save(const DrawingDocument& document, const QString& path, QString* error = nullptr,
          const WriteOptions& options = {});
// Reads a regular file no larger than kMaxFileBytes.
std::optional<DrawingDocument> Load(const QString& path, QString* error = nullptr, const ReadOptions& options = {});

// The canvas the document describes, drawn point by point as its runs drew it.
QImage Rebuild(const DrawingDocument& document);

} // namespace DocumentFile
