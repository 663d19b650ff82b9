// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/mdlPrint.h"

#include "canvas/PictureSurface.h"
#include "canvas/PrintFit.h"
#include "dialogs/MeasurementUnits.h"
#include "platform/CommonDialog.h"
#include "platform/PrintSetupDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>

namespace mdlPrint {

namespace {
constexpr double kTwipsPerInch = 1440;
// PD_PRINTSETUP | PD_COLLATE | PD_NOSELECTION | PD_HIDEPRINTTOFILE.
constexpr int kPrintSetupFlags = 0x100054;

QPrinter* g_printer = nullptr;

// Runs while the application object still exists; the print plugins need it.
void DeletePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

// Without an installed printer the toolkit falls back to a PDF file that has no name.
bool HasPrintTarget(const QPrinter& printer)
{
    if (!printer.isValid())
        return false;
    return printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}
} // namespace

QPrinter& Printer()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(DeletePrinter);
    }
    return *g_printer;
}

QSizeF PrintableAreaTwips(const QPrinter& printer)
{
    // The device's own pixels, as the page is really painted; whole points would round.
    const int resolution = printer.resolution();
    if (resolution <= 0)
        return QSizeF();
    return printer.pageRect(QPrinter::DevicePixel).size() * (kTwipsPerInch / resolution);
}

QString PdfPrinterName()
{
    return PrintSetupDialog::PdfPrinterName();
}

void PrintPictureToFit(PictureSurface& picture, float& x, float& y, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
    };
    using MeasurementUnits::Axis;
    QPrinter& printer = Printer();
    const float w = MeasurementUnits::Convert(picture.ScaleWidth(), picture.ScaleMode(), MeasurementUnits::kTwips,
                                              Axis::Horizontal);
    const float h = MeasurementUnits::Convert(picture.ScaleHeight(), picture.ScaleMode(), MeasurementUnits::kTwips,
                                              Axis::Vertical);
    const QSizeF page = PrintableAreaTwips(printer);
    const QSizeF size = PrintedSize(w, h, static_cast<float>(page.width()), static_cast<float>(page.height()));
    if (!HasPrintTarget(printer)) {
        refuse(QCoreApplication::translate("mdlPrint", "No printer is installed. To print into a PDF file, choose "
                                                       "\"%1\" in Print setup.")
                   .arg(PdfPrinterName()));
        return;
    }
    if (size.isEmpty())
        return;

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (printer.outputFormat() == QPrinter::PdfFormat)
            refuse(QCoreApplication::translate("mdlPrint", "Cannot write the PDF file %1.")
                       .arg(QDir::toNativeSeparators(printer.outputFileName())));
        else
            refuse(QCoreApplication::translate("mdlPrint", "The printer %1 did not take the page.")
                       .arg(printer.printerName()));
        return;
    }
    // Curves are single pixels: keep them exact, never JPEG-compressed.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // The page is laid out in twips from the corner of the printable area.
    const double scale = printer.resolution() / kTwipsPerInch;
    painter.scale(scale, scale);
    painter.drawImage(QRectF(x, y, size.width(), size.height()), picture.PersistentImage());
    // Ending the document releases the page; a failed job ends as silently.
    painter.end();
}

void PrintSetup(QWidget* owner)
{
    CommonDialog& dialog = CommonDialog1();
    dialog.CancelError = true;
    dialog.Flags = kPrintSetupFlags;
    // The dialog writes the confirmed printer, paper and orientation into the printer.
    dialog.ShowPrinter(Printer(), owner);
}

} // namespace mdlPrint
