// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"

#include <QString>

#include <cstdint>

// The controls a drawing was made with, as the main window shows them.
struct DrawingSettings {
    int16_t graphicLevelBar = 12; // HScroll1
    int16_t firstRadius = 50; // HScroll2
    int16_t secondRadius = 32; // HScroll3
    int16_t innerOffset = 10; // HScroll4
    QString penWidthText = QStringLiteral("1"); // Text1
    OleColor penColor = 0x000000;
    OleColor backgroundColor = 0xFFFFFF;
    int32_t centerX = 0; // pixels from the top-left of the drawing area
    int32_t centerY = 0;
    int16_t scaleMode = 1; // of the visible canvas
};

// Everything a drawing needs to come back exactly: what the canvas shows, as vectors,
// and the controls. A recovery file also keeps the name the drawing had.
struct DrawingDocument {
    VectorShadow shadow;
    DrawingSettings settings;
    QString fileName;
    bool hasFileName = false;
};

namespace DrawingDocuments {

// ".gyrano"
QString Suffix();
// Whether a file of this name is saved and read as a document.
bool IsDocumentName(const QString& fileName);

} // namespace DrawingDocuments
