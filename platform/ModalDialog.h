// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <functional>

class QDialog;

// Runs the program's own modal dialogs, answered by a person or, in tests, by a script.
namespace ModalDialog {

// Shows the dialog modally and returns its result code.
int Exec(QDialog& dialog);

// A script receives the loaded dialog instead of a person, acts on it (fills fields,
// clicks buttons) and returns the result code; an empty responder restores exec().
using Responder = std::function<int(QDialog& dialog)>;
void SetResponder(Responder responder);

} // namespace ModalDialog
