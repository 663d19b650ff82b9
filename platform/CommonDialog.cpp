// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/CommonDialog.h"

#include "platform/OleColor.h"
#include "platform/ModalDialog.h"
#include "platform/PrintSetupDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace {
// The one responder that all four Show methods consult before building a dialog. It is returned by
// reference so that SetResponder can assign through it; while it is empty, the real dialogs run.
CommonDialog::Responder& CurrentResponder()
{
    static CommonDialog::Responder responder;
    return responder;
}

// A default extension is used only when it is one plain extension, never a pattern list.
QString PlainSuffix(const QString& ext)
{
    QString s = ext.trimmed();
    if (s.startsWith(QLatin1String("*.")))
        s = s.mid(2);
    else if (s.startsWith(QLatin1Char('.')))
        s = s.mid(1);
    // Whatever is left after the one leading "*." or "." must be letters and digits only: "bmp"
    // passes, while "*.jpg;*.gif" has become "jpg;*.gif" and gives an empty suffix.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(s).hasMatch() ? s : QString();
}

// PD_PRINTSETUP: the set-up dialog rather than the print dialog.
constexpr int kPrintSetup = 0x40;

// 1-based number of the chosen filter; the dialog names it without its patterns.
int FilterNumber(const QStringList& filters, const QString& chosen)
{
    // The cut is at the last " (", because a description may hold patterns of its own: "Bitmap
    // files (*.bmp) (*.bmp)" is compared as "Bitmap files (*.bmp)". The first match wins, and 0
    // means none did.
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& f = filters.at(i);
        const qsizetype patterns = f.lastIndexOf(QLatin1String(" ("));
        if (f == chosen || (patterns > 0 && f.left(patterns).trimmed() == chosen))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Carries the settings of d into a Qt dialog and the answer back. FileName and FilterIndex are
// written only after an accepted choice, so a cancel leaves both as the caller set them.
bool RunFileDialog(CommonDialog& d, QFileDialog::AcceptMode mode, QWidget* parent)
{
    QFileDialog dialog(parent, d.DialogTitle);
    dialog.setObjectName(QStringLiteral("CommonDialogFile"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = d.NameFilters();
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 over the filters NameFilters kept; a value outside that range,
        // such as the 0 of FilterNumber, preselects nothing.
        if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(d.FilterIndex - 1));
    }
    dialog.setDefaultSuffix(PlainSuffix(d.DefaultExt));
    if (!d.FileName.isEmpty())
        dialog.selectFile(d.FileName);
    // An accepted dialog without a file counts as cancelled, which also guarantees the first
    // element read below.
    if (ModalDialog::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    d.FileName = dialog.selectedFiles().constFirst();
    d.FilterIndex = FilterNumber(filters, dialog.selectedNameFilter());
    return true;
}
} // namespace

QString CommonDialog::NameWithExtension(const QString& fileName, const QString& suffix)
{
    // Only the last extension is replaced, and the suffix brings its own dot: "a.b.jpg" with
    // ".bmp" gives "a.b.bmp". A bare name has the path ".", which is left out rather than put in
    // front.
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    return info.path() == QLatin1String(".") ? base + suffix : info.path() + QLatin1Char('/') + base + suffix;
}

CommonDialog& CommonDialog1()
{
    // One object serves every caller, so settings stay from one use to the next unless the caller
    // sets them again.
    static CommonDialog dialog;
    return dialog;
}

void CommonDialog::SetResponder(Responder responder)
{
    CurrentResponder() = std::move(responder);
}

QStringList CommonDialog::NameFilters() const
{
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Descriptions and patterns alternate, so the loop takes them in pairs; the empty part after a
    // closing "|" has no partner and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QStringList patterns = parts.at(i + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt separates patterns by spaces: "*.jpg;*.gif" ends up as "(*.jpg *.gif)".
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

bool CommonDialog::ShowOpen(QWidget* parent)
{
    if (CurrentResponder())
        return CurrentResponder()(Kind::Open, *this);
    return RunFileDialog(*this, QFileDialog::AcceptOpen, parent);
}

bool CommonDialog::ShowSave(QWidget* parent)
{
    if (CurrentResponder())
        return CurrentResponder()(Kind::Save, *this);
    return RunFileDialog(*this, QFileDialog::AcceptSave, parent);
}

bool CommonDialog::ShowColor(QWidget* parent)
{
    if (CurrentResponder())
        return CurrentResponder()(Kind::Color, *this);
    // Color is both the starting choice and the result, converted each way, and keeps its value on
    // a cancel.
    QColorDialog dialog(QColor::fromRgb(OleToRgb(Color)), parent);
    dialog.setObjectName(QStringLiteral("CommonDialogColor"));
    if (ModalDialog::Exec(dialog) != QDialog::Accepted)
        return false;
    Color = RgbToOle(dialog.selectedColor().rgb());
    return true;
}

bool CommonDialog::ShowPrinter(QPrinter& printer, QWidget* parent)
{
    // The responder receives only this object, not the printer.
    if (CurrentResponder())
        return CurrentResponder()(Kind::Printer, *this);
    if (Flags & kPrintSetup) {
        PrintSetupDialog dialog(printer, parent);
        return ModalDialog::Exec(dialog) == QDialog::Accepted;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("CommonDialogPrint"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return ModalDialog::Exec(dialog) == QDialog::Accepted;
}
