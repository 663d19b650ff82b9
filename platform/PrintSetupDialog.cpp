// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/PrintSetupDialog.h"

#include "platform/CommonDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include <algorithm>

// The text goes through translation, so the entry is recognised by the data attached to it (see
// PdfChosen), not by comparing names.
QString PrintSetupDialog::PdfPrinterName()
{
    return QCoreApplication::translate("mdlPrint", "Print to PDF file");
}

namespace {
// Where a PDF goes when the printer names no file yet.
QString DefaultPdfFile()
{
    // The documents location may be empty or name a folder that does not exist; the home folder
    // stands in for both.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Tesmar Gyrano.pdf"));
}
} // namespace

// The constructor only reads the printer to fill the fields. Changes are written back in accept(),
// so a cancelled dialog leaves the printer as it was.
PrintSetupDialog::PrintSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("PrintSetupDialog"));
    setWindowTitle(QStringLiteral("Print Setup"));
    auto* form = new QFormLayout(this);

    const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
    cmbPrinter = new QComboBox(this);
    cmbPrinter->addItems(QPrinterInfo::availablePrinterNames());
    // The PDF file comes last, with no printer name of its own.
    cmbPrinter->addItem(PdfPrinterName(), true);
    // With two printers installed the list holds three entries and the PDF entry has index 2. A
    // printer name that is not in the list gives -1 from findText, and the first entry is taken
    // instead; there is one even without any printer, since the PDF entry is always added.
    cmbPrinter->setCurrentIndex(toPdf ? cmbPrinter->count() - 1 : cmbPrinter->findText(printer.printerName()));
    if (cmbPrinter->currentIndex() < 0)
        cmbPrinter->setCurrentIndex(0);
    cmbPrinter->setAccessibleName(QStringLiteral("Printer"));
    form->addRow(QStringLiteral("&Printer:"), cmbPrinter);

    // The field is filled even when a real printer is selected, so switching to the PDF entry
    // offers a usable path at once.
    txtPdfFile = new QLineEdit(printer.outputFileName().isEmpty() ? DefaultPdfFile() : printer.outputFileName(), this);
    txtPdfFile->setAccessibleName(QStringLiteral("PDF file"));
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    cmdBrowse->setAccessibleName(QStringLiteral("Browse for the PDF file"));
    auto* file = new QHBoxLayout;
    file->addWidget(txtPdfFile, 1);
    file->addWidget(cmdBrowse);
    auto* fileLabel = new QLabel(QStringLiteral("PDF &file:"), this);
    fileLabel->setBuddy(txtPdfFile);
    txtPdfFile->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    form->addRow(fileLabel, file);

    cmbPaper = new QComboBox(this);
    form->addRow(QStringLiteral("Paper &size:"), cmbPaper);
    // Needs cmbPrinter filled, since it asks for the chosen printer's papers. The paper list is
    // still empty here, so the printer's own page size becomes the selection.
    FillPapers();

    optPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    optLandscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    (landscape ? optLandscape : optPortrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(optPortrait);
    orientation->addWidget(optLandscape);
    form->addRow(QStringLiteral("Orientation:"), orientation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOK = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Connected only now that all the fields exist: PrinterChanged uses cmdOK and the paper list,
    // and filling the boxes above would already have triggered it. The direct call below then sets
    // the initial enabled states.
    connect(cmbPrinter, &QComboBox::currentIndexChanged, this, &PrintSetupDialog::PrinterChanged);
    connect(txtPdfFile, &QLineEdit::textChanged, this, &PrintSetupDialog::PrinterChanged);
    connect(cmdBrowse, &QPushButton::clicked, this, &PrintSetupDialog::BrowseForPdf);
    PrinterChanged();
}

// Only the PDF entry carries data (true). The real printers carry none, and an empty QVariant
// converts to false.
bool PrintSetupDialog::PdfChosen() const
{
    return cmbPrinter->currentData().toBool();
}

// Runs on a change of printer and on each edit of the file name, because both decide whether OK is
// available. Refilling the papers keeps the selected size, so repeated calls do not lose the
// user's choice.
void PrintSetupDialog::PrinterChanged()
{
    txtPdfFile->setEnabled(PdfChosen());
    cmdBrowse->setEnabled(PdfChosen());
    // A PDF needs a file to go to.
    cmdOK->setEnabled(!PdfChosen() || !txtPdfFile->text().trimmed().isEmpty());
    FillPapers();
}

void PrintSetupDialog::BrowseForPdf()
{
    // A dialog of its own: the main window's shared control keeps its settings.
    CommonDialog dialog;
    dialog.CancelError = true;
    dialog.Filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    dialog.DefaultExt = QStringLiteral("pdf");
    dialog.FileName = txtPdfFile->text();
    // Cancelling leaves the typed path alone. The path is shown with the platform's separators,
    // and accept() turns them back.
    if (dialog.ShowSave(this) && !dialog.FileName.isEmpty())
        txtPdfFile->setText(QDir::toNativeSeparators(dialog.FileName));
}

// The chosen printer's papers, or the common ones when there is no printer to ask.
void PrintSetupDialog::FillPapers()
{
    // The PDF entry gets a null info on purpose, as does a name the system does not know; both end
    // up with the common sizes below, like a printer that reports no sizes.
    const QPrinterInfo info = PdfChosen() ? QPrinterInfo() : QPrinterInfo::printerInfo(cmbPrinter->currentText());
    QList<QPageSize> sizes = info.isNull() ? QList<QPageSize>{} : info.supportedPageSizes();
    if (sizes.isEmpty())
        for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                         QPageSize::Legal, QPageSize::Executive})
            sizes << QPageSize(id);
    // The paper chosen in the list so far, else the one in use, stays chosen.
    const QPageSize current = cmbPaper->currentIndex() >= 0 ? cmbPaper->currentData().value<QPageSize>()
                                                            : m_printer.pageLayout().pageSize();
    // The paper in use is offered even when the list does not name it.
    if (current.isValid()
        && std::none_of(sizes.cbegin(), sizes.cend(), [&](const QPageSize& s) { return s.isEquivalentTo(current); }))
        sizes.prepend(current);
    // Clearing drops the selection and its data, so the current size has to be read before this.
    // If A4 was selected and the new printer lists only Letter and Legal, the new list is A4,
    // Letter, Legal with A4 still selected.
    cmbPaper->clear();
    for (const QPageSize& size : sizes) {
        // The size travels as the entry's data, so reading the choice back never depends on the
        // displayed name.
        cmbPaper->addItem(size.name(), QVariant::fromValue(size));
        if (size.isEquivalentTo(current))
            cmbPaper->setCurrentIndex(cmbPaper->count() - 1);
    }
}

// Writes the choices to the printer and closes the dialog.
void PrintSetupDialog::accept()
{
    if (PdfChosen()) {
        QString file = QDir::fromNativeSeparators(txtPdfFile->text().trimmed());
        // Returning without calling the base class keeps the dialog open and the printer
        // untouched. A name with another suffix is extended rather than changed: "plan.txt"
        // becomes "plan.txt.pdf", while "plan.PDF" stays as it is.
        if (file.isEmpty())
            return;
        // The toolkit picks the output format from the suffix.
        if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            file += QStringLiteral(".pdf");
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(file);
    } else if (cmbPrinter->currentIndex() >= 0) {
        // Clears a file name left from an earlier PDF choice, which would otherwise keep sending
        // the output to that file.
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(cmbPrinter->currentText());
    }
    // Paper and orientation follow the choice of output, so they apply to the printer or PDF
    // format just set.
    if (cmbPaper->currentIndex() >= 0)
        m_printer.setPageSize(cmbPaper->currentData().value<QPageSize>());
    m_printer.setPageOrientation(optLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}
