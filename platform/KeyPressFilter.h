// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

// Hands each typed character of a line edit to a KeyPress handler as a character
// code (8 for Backspace); a handler that sets the code to 0 discards the key.
// Navigation and editing keys pass unchanged. maxLength limits what the user types,
// pastes or drops, never the text the program sets.
class KeyPressFilter : public QObject
{
public:
    using Handler = std::function<void(int& keyAscii)>;

    KeyPressFilter(QLineEdit* edit, int maxLength, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    int m_maxLength;
    Handler m_handler;
};
