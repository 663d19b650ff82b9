// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"
#include "platform/Job.h"

#include <QImage>
#include <QList>
#include <QString>

class QIODevice;

// Writing the document's vector shadow as SVG, PDF or a PNG picture at a scale.
// The points come from the run's own geometry, so vectors and pixels agree.
namespace VectorExport {

enum class Format { Svg, Pdf, Png };

// A PNG picture may take this much memory for its pixels (4 bytes each): 256 MiB.
// Scale 1 is always offered, as the canvas already holds a picture of that size.
constexpr qint64 kPngBudgetBytes = qint64(256) << 20;
bool PngScaleFits(const QSize& canvas, int scale);
// The largest of the scales 1, 2, 4 and 8 whose PNG fits the budget; 1 always does.
int LargestPngScale(const QSize& canvas);

// One entry of the export dialog's list.
struct Choice {
    QString description;
    QString suffix; // ".svg"
    Format format;
    int scale; // PNG only
};
// SVG, PDF, then PNG at 1, 2, 4 and 8 times as far as the budget allows.
QList<Choice> Choices(const QSize& canvas);
// The choices as a dialog filter: "description|*.suffix|...".
QString Filter(const QList<Choice>& choices);
// Which choice a name saved under filter entry filterIndex (1-based) asks for: an
// extension of another format wins, the entry picks the PNG scale. Returns an index.
qsizetype ChoiceFor(const QList<Choice>& choices, int filterIndex, const QString& name);
// The name with the choice's extension added where it has none.
QString WithSuffix(const QString& name, const Choice& choice);

// A vertex as the SVG writes it: the shortest text that the run's rounding maps to the
// same pixel, with three decimals at most where it can, in pixel mode; the float's own
// shortest text in pen mode, so that it reads back as the exact dot centre.
QString PixelVertexText(double v);
QString PenVertexText(float v);

// What an export on another thread shares with the window that watches it. The work
// is counted in turns; Cancel stops it at the next turn.
using Progress = JobProgress;

// The whole document as SVG 1.1, its turns formatted over the cores. False when
// cancelled or when the device fails.
bool WriteSvg(const VectorShadow& shadow, QIODevice& device, Progress* progress = nullptr);
// The whole document as a one-page PDF at 96 pixels per inch, each turn a content
// stream of its own, compressed over the cores.
bool WritePdf(const VectorShadow& shadow, QIODevice& device, Progress* progress = nullptr);
// The canvas redrawn point by point as the runs drew it, then each pixel made a
// scale x scale block; antialiased draws the vectors at that scale instead, in bands
// over the cores. Null when the picture cannot be allocated or the work is cancelled.
QImage Render(const VectorShadow& shadow, int scale, bool antialiased, Progress* progress = nullptr);
// The steps of a PNG of this height after its turns are prepared: the bands it is drawn
// in, then the bands it is packed in, so that the bar reaches its end as the file is written.
qint64 PngSteps(int height);

// Writes the chosen format through QSaveFile: on any failure, cancelling included,
// nothing is written, an earlier file stays as it was, and error says why.
bool Export(const VectorShadow& shadow, const Choice& choice, const QString& path, QString* error = nullptr,
            Progress* progress = nullptr);

} // namespace VectorExport
