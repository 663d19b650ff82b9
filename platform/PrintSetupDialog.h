// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// The printer set-up dialog: printer, paper and orientation, confirmed with OK.
// It prints nothing; accepting writes the choices into the printer. Besides the installed
// printers it offers a PDF file, so that Print has somewhere to go on any machine.
class PrintSetupDialog : public QDialog
{
    Q_OBJECT

public:
    PrintSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    // The entry that prints into a PDF file rather than on a printer.
    static QString PdfPrinterName();

    QComboBox* cmbPrinter = nullptr;
    QComboBox* cmbPaper = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;
    QLineEdit* txtPdfFile = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdOK = nullptr;

    // Whether the PDF file is the chosen printer.
    bool PdfChosen() const;

    void accept() override;

private:
    void FillPapers();
    void PrinterChanged();
    void BrowseForPdf();

    QPrinter& m_printer;
};
