// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QSizeF>
#include <QString>

class PictureSurface;
class QPrinter;
class QWidget;

namespace mdlPrint {

// The program's printer, created on first use and kept until the application
// ends, so the choices made in Print setup are the ones Print uses.
QPrinter& Printer();

// The printable area of the printer's page in twips, for its current paper and orientation.
QSizeF PrintableAreaTwips(const QPrinter& printer);

// The name under which Print setup offers printing into a PDF file.
QString PdfPrinterName();

// Prints the surface's persistent image on one page of Printer() with its
// top-left corner at (x, y) twips from the printable area's corner, at its
// own size or shrunk to fit. With no printer, or when the job fails, nothing
// is printed; the reason goes to *error when given, for the caller to tell.
void PrintPictureToFit(PictureSurface& picture, float& x, float& y, QString* error = nullptr);

// Shows the printer set-up dialog on the main window's dialog control; a
// cancel leaves the printer as it was.
void PrintSetup(QWidget* owner);

} // namespace mdlPrint
