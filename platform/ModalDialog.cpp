// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/ModalDialog.h"

#include <QDialog>

namespace ModalDialog {

namespace {
Responder& CurrentResponder()
{
    static Responder responder;
    return responder;
}
} // namespace

int Exec(QDialog& dialog)
{
    if (CurrentResponder())
        return CurrentResponder()(dialog);
    return dialog.exec();
}

void SetResponder(Responder responder)
{
    CurrentResponder() = std::move(responder);
}

} // namespace ModalDialog
