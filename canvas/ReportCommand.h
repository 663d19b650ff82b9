// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

class CommonDialog;
class QWidget;

// Save report: asks for a file name with the dialog and writes the run history
// there. Does nothing at all while the history is empty; a cancelled dialog ends
// it without a message, a failed write with one that names the file and the
// reason. The history is never changed.
void SaveReport(CommonDialog& dialog, QWidget* owner, const QString& pictureName, const QVector<QString>& history,
                int32_t count);
