// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>

#include <functional>

class QWidget;

// A window-modal progress dialog with Cancel over a job on a thread of its own,
// watched by a person or, in tests, by a script. The event loop runs meanwhile, so
// the windows repaint and answer.
namespace ProgressDialog {

struct Watch {
    QString label;
    std::function<int()> permille; // how far the job has come, 0 to 1000
    std::function<void()> cancel; // asks the job to stop soon
};

// Starts job on its own thread and returns once it has ended, cancelled or not.
void Run(QWidget* parent, const Watch& watch, const std::function<void()>& job);

// A script sees each update of the dialog in place of a person, the first as the job
// starts, and returns true to press Cancel; an empty responder brings the dialog back.
using Responder = std::function<bool(int permille)>;
void SetResponder(Responder responder);

} // namespace ProgressDialog
