// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace MessageBox {

namespace {
// Returns a reference to one static object, so what SetResponder assigns is what the next Show
// reads. It starts empty, which means real boxes.
Responder& CurrentResponder()
{
    static Responder responder;
    return responder;
}

} // namespace

void Prepare(QMessageBox& box, const Request& request)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(request.prompt);
    box.setWindowTitle(request.title);
    // The icon values are compared whole, not bit by bit: kExclamation (48) contains the bits of
    // both kCritical (16) and kQuestion (32). A style of 4 + 48 + 4096 gives 48 here and 4 in the
    // button test below. A style without an icon value leaves the box without one.
    switch (request.style & 0x70) {
    case kCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case kExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case kInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case kQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        break;
    }
    if ((request.style & 0x0F) == kYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the window counts as Cancel here, and as No in the box without a
        // Cancel button.
        box.setEscapeButton(QMessageBox::Cancel);
    } else if ((request.style & 0x0F) == kYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // System-modal boxes block every window of the program.
    box.setWindowModality(Qt::ApplicationModal);
}

namespace {

int AskPerson(const Request& request)
{
    QMessageBox box;
    Prepare(box, request);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return kYes;
    case QMessageBox::No:
        return kNo;
    case QMessageBox::Cancel:
        return kCancel;
    // Ok lands here, as does any result not named above.
    default:
        return kOk;
    }
}
} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Tesmar_Gyrano");
}

int Show(const QString& prompt, int style, const QString& title)
{
    // The title is settled before the branch, so a script sees the same title as a person.
    const Request request{prompt, style, title.isEmpty() ? ApplicationTitle() : title};
    if (CurrentResponder())
        return CurrentResponder()(request);
    return AskPerson(request);
}

void SetResponder(Responder responder)
{
    CurrentResponder() = std::move(responder);
}

} // namespace MessageBox
