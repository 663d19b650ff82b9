// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>

#include <functional>

class QMessageBox;

// Message boxes by style bits, answered by a person or, in tests, by a script.
namespace MessageBox {

// Style bits.
constexpr int kOkOnly = 0;
constexpr int kYesNoCancel = 3;
constexpr int kYesNo = 4;
constexpr int kCritical = 16;
constexpr int kQuestion = 32;
constexpr int kExclamation = 48;
constexpr int kInformation = 64;
constexpr int kSystemModal = 4096;

// Answers.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kYes = 6;
constexpr int kNo = 7;

// The title of every box that names none of its own.
QString ApplicationTitle();

// Shows a box and returns the button pressed. An empty title gives the application title.
int Show(const QString& prompt, int style = kOkOnly, const QString& title = QString());

// What a scripted answer sees of a box.
struct Request {
    QString prompt;
    int style;
    QString title;
};
using Responder = std::function<int(const Request&)>;
// Fills a real box for this request: the prompt is always plain text, since it may
// carry a file name, a document's contents or another program's words.
void Prepare(QMessageBox& box, const Request& request);
// Replaces the real boxes; an empty responder brings them back.
void SetResponder(Responder responder);

} // namespace MessageBox
