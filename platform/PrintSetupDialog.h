// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

// The printer set-up dialog: printer, paper and orientation, confirmed with OK.
// It prints nothing; accepting writes the choices into the printer.
class PrintSetupDialog : public QDialog
{
    Q_OBJECT

public:
    PrintSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    QComboBox* cmbPrinter = nullptr;
    QComboBox* cmbPaper = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;

    void accept() override;

private:
    void FillPapers();

    QPrinter& m_printer;
};
