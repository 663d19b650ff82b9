// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ReportCommand.h"

#include "canvas/DrawingReport.h"
#include "core/AppState.h"
#include "platform/CommonDialog.h"

void SaveReport(CommonDialog& dialog, QWidget* owner)
{
    const ApplicationState& app = App();
    if (app.HistoryCount <= 0)
        return;
    dialog.CancelError = true;
    dialog.DialogTitle = QString();
    dialog.Filter = QStringLiteral("Text files (*.txt) | *.txt");
    if (!dialog.ShowSave(owner))
        return;
    const QString name = dialog.FileName;
    if (name.isEmpty())
        return;
    // The command shows no message of its own; a failed write simply leaves the old file.
    DrawingReport::WriteReport(name, app.History, app.HistoryCount);
}
