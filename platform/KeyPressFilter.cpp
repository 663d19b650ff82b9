// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/KeyPressFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

KeyPressFilter::KeyPressFilter(QLineEdit* edit, int maxLength, Handler handler)
    : QObject(edit)
    , m_edit(edit)
    , m_maxLength(maxLength)
    , m_handler(std::move(handler))
{
    edit->installEventFilter(this);
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    case Qt::Key_Backspace: {
        int code = 8;
        m_handler(code);
        return code == 0;
    }
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    int code = text.at(0).unicode();
    m_handler(code);
    if (code == 0)
        return true;
    // A printable character beyond the length limit is refused like a filtered one.
    if (code >= 32 && m_maxLength > 0 && m_edit->text().size() - m_edit->selectedText().size() >= m_maxLength)
        return true;
    return false;
}
