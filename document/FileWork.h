// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/DrawingDocument.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// What the File commands do away from the interface thread: writing a drawing or a
// bitmap, and reading a file into what the window then shows in one step. Each piece
// takes its inputs whole and touches nothing the window owns.
namespace FileWork {

// Runs first in every piece of work, on the thread that does it. A test holds the work
// here to look at the window meanwhile; empty (the default) lets it through at once.
void SetGate(std::function<void()> gate);
void PassGate();

struct Saved {
    bool saved = false;
    // The sentence shown when it was not.
    QString error;
};
// The document written as a drawing file; the underlay's PNG is encoded here.
Saved SaveDocument(const DrawingDocument& document, const QString& path);
Saved SaveBmp(const QImage& image, const QString& path);

struct Opened {
    // Set for a drawing document, whose canvas is then rebuilt into picture.
    std::optional<DrawingDocument> document;
    // The canvas rebuilt for the document, or the picture read; null when refused.
    QImage picture;
    // Why the file was refused; may be empty for a picture.
    QString error;
};
// A document is read and its canvas rebuilt; any other file is read as a picture.
Opened Open(const QString& path);

} // namespace FileWork
