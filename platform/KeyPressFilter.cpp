// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/KeyPressFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace {
// Cuts what a paste or a drop brings to what fits the limit. The program's own
// texts (setText leaves the box unmodified) and texts that only shrink are kept whole.
class LengthLimit : public QValidator
{
public:
    LengthLimit(QLineEdit* edit, int maxLength)
        : QValidator(edit)
        , m_edit(edit)
        , m_maxLength(maxLength)
        , m_last(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_last = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        const qsizetype allowed = std::max<qsizetype>(m_maxLength, m_last.size());
        if (m_edit->isModified() && input.size() > allowed) {
            // The excess is the end of what was just inserted, right before the cursor.
            const int excess = static_cast<int>(input.size() - allowed);
            const int from = std::max(pos - excess, 0);
            input.remove(from, excess);
            pos = from;
        }
        return Acceptable;
    }

private:
    QLineEdit* m_edit;
    int m_maxLength;
    QString m_last;
};
} // namespace

KeyPressFilter::KeyPressFilter(QLineEdit* edit, int maxLength, Handler handler)
    : QObject(edit)
    , m_edit(edit)
    , m_maxLength(maxLength)
    , m_handler(std::move(handler))
{
    edit->installEventFilter(this);
    if (maxLength > 0)
        edit->setValidator(new LengthLimit(edit, maxLength));
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Selecting and copying insert nothing: the box handles them as every box does.
    if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy))
        return false;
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
