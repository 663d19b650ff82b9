// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ReportCommand.h"

#include "canvas/DrawingReport.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"

void SaveReport(CommonDialog& dialog, QWidget* owner, const QString& pictureName, const QVector<QString>& history,
                int32_t count)
{
    if (count <= 0)
        return;
    dialog.CancelError = true;
    dialog.DialogTitle = QString();
    dialog.Filter = QStringLiteral("Text files (*.txt) | *.txt");
    // Never the picture's own name: one Enter would put a report in its place.
    dialog.FileName = CommonDialog::NameWithExtension(pictureName, QStringLiteral(".txt"));
    dialog.DefaultExt = QStringLiteral("txt");
    if (!dialog.ShowSave(owner))
        return;
    const QString name = dialog.FileName;
    if (name.isEmpty())
        return;
    // A failed write leaves the old file, and the user must not believe the report saved.
    QString error;
    if (!DrawingReport::WriteReport(name, history, count, &error))
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}
