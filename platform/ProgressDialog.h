// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class QWidget;

class JobProgress;

// A window-modal progress dialog with Cancel over a background job, watched by a
// person or, in tests, by a script. The event loop runs meanwhile, so the windows
// repaint and answer.
namespace ProgressDialog {

// Shows how far the job has come until ended finishes, then returns. Cancel cancels
// the job's progress; the job still ends on its own.
void Run(QWidget* parent, const QString& label, JobProgress& progress, const QFuture<void>& ended);

// A script sees each update of the dialog in place of a person, the first as the job
// starts, and returns true to press Cancel; an empty responder brings the dialog back.
using Responder = std::function<bool(int permille)>;
void SetResponder(Responder responder);

} // namespace ProgressDialog
