// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// One shared dialog control: open, save, colour and printer set-up. Its properties
// keep their values between uses, so each command sets only what it needs.
class CommonDialog
{
public:
    enum class Kind { Open, Save, Color, Printer };

    bool CancelError = false;
    QString DialogTitle;
    QString DefaultExt;
    // Description and pattern pairs separated by '|': "Text files (*.txt) | *.txt".
    QString Filter;
    int FilterIndex = 0;
    QString FileName;
    int Flags = 0;
    int Color = 0; // &H00BBGGRR

    // Each returns false when the user cancels; the chosen value lands in FileName or Color.
    bool ShowOpen(QWidget* parent = nullptr);
    bool ShowSave(QWidget* parent = nullptr);
    bool ShowColor(QWidget* parent = nullptr);
    bool ShowPrinter(QPrinter& printer, QWidget* parent = nullptr);

    // The same folder and name with suffix (".bmp") in place of the name's own extension.
    static QString NameWithExtension(const QString& fileName, const QString& suffix);

    // The Filter as the toolkit's name filters, one per pair.
    QStringList NameFilters() const;

    // A scripted answer: false cancels; otherwise the responder may set FileName or Color.
    using Responder = std::function<bool(Kind kind, CommonDialog& dialog)>;
    static void SetResponder(Responder responder);
};

// The main window's dialog control.
CommonDialog& CommonDialog1();
