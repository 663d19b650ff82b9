// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/PrintSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

#include <algorithm>

PrintSetupDialog::PrintSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("PrintSetupDialog"));
    setWindowTitle(QStringLiteral("Print Setup"));
    auto* form = new QFormLayout(this);

    cmbPrinter = new QComboBox(this);
    cmbPrinter->addItems(QPrinterInfo::availablePrinterNames());
    cmbPrinter->setCurrentIndex(cmbPrinter->findText(printer.printerName()));
    cmbPrinter->setEnabled(cmbPrinter->count() > 0);
    form->addRow(QStringLiteral("&Printer:"), cmbPrinter);

    cmbPaper = new QComboBox(this);
    form->addRow(QStringLiteral("Paper &size:"), cmbPaper);
    FillPapers();
    connect(cmbPrinter, &QComboBox::currentTextChanged, this, &PrintSetupDialog::FillPapers);

    optPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    optLandscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    (landscape ? optLandscape : optPortrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(optPortrait);
    orientation->addWidget(optLandscape);
    form->addRow(QStringLiteral("Orientation:"), orientation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The chosen printer's papers, or the common ones when there is no printer to ask.
void PrintSetupDialog::FillPapers()
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(cmbPrinter->currentText());
    QList<QPageSize> sizes = info.isNull() ? QList<QPageSize>{} : info.supportedPageSizes();
    if (sizes.isEmpty())
        for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                         QPageSize::Legal, QPageSize::Executive})
            sizes << QPageSize(id);
    const QPageSize current = m_printer.pageLayout().pageSize();
    // The paper in use is offered even when the list does not name it.
    if (current.isValid()
        && std::none_of(sizes.cbegin(), sizes.cend(), [&](const QPageSize& s) { return s.isEquivalentTo(current); }))
        sizes.prepend(current);
    cmbPaper->clear();
    for (const QPageSize& size : sizes) {
        cmbPaper->addItem(size.name(), QVariant::fromValue(size));
        if (size.isEquivalentTo(current))
            cmbPaper->setCurrentIndex(cmbPaper->count() - 1);
    }
}

void PrintSetupDialog::accept()
{
    if (cmbPrinter->currentIndex() >= 0)
        m_printer.setPrinterName(cmbPrinter->currentText());
    if (cmbPaper->currentIndex() >= 0)
        m_printer.setPageSize(cmbPaper->currentData().value<QPageSize>());
    m_printer.setPageOrientation(optLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}
