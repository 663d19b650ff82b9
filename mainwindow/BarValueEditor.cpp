// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/BarValueEditor.h"

#include <QEvent>
#include <QRegularExpressionValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

QString BarValueEditor::RangeText(int low, int high)
{
    // A true minus sign, as print sets it.
    const auto number = [](int value) {
        return value < 0 ? QStringLiteral("\u2212") + QString::number(-value) : QString::number(value);
    };
    return number(low) + QStringLiteral(" to ") + number(high);
}

BarValueEditor::BarValueEditor(QScrollBar* bar, QWidget* caption, const QString& accessibleName, bool mirrored)
    : QObject(bar)
    , m_bar(bar)
    , m_caption(caption)
    , m_field(new QLineEdit(bar->parentWidget()))
    , m_mirrored(mirrored)
{
    m_field->setObjectName(bar->objectName() + QStringLiteral("Value"));
    m_field->setAccessibleName(accessibleName);
    m_field->setAlignment(Qt::AlignRight);
    // Digits, and a minus where the range has negatives: one digit more than the range's
    // ends, so that a number beyond either end is typed whole and clamped on Enter.
    const int low = std::min(FieldValue(bar->minimum()), FieldValue(bar->maximum()));
    const int high = std::max(FieldValue(bar->minimum()), FieldValue(bar->maximum()));
    const int digits = static_cast<int>(QString::number(std::max(std::abs(low), std::abs(high))).size()) + 1;
    const QString pattern = QStringLiteral("%1\\d{0,%2}").arg(low < 0 ? QStringLiteral("-?") : QString()).arg(digits);
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_field));
    const QString range = RangeText(low, high);
    m_field->setPlaceholderText(range);
    m_field->setToolTip(range);
    m_field->setAccessibleDescription(range);
    m_field->hide();
    m_field->installEventFilter(this);
    m_bar->installEventFilter(this);
    if (m_caption)
        m_caption->installEventFilter(this);
}

int BarValueEditor::FieldValue(int barValue) const
{
    return m_mirrored ? m_bar->minimum() + m_bar->maximum() - barValue : barValue;
}

int BarValueEditor::BarValue(int fieldValue) const
{
    return m_mirrored ? m_bar->minimum() + m_bar->maximum() - fieldValue : fieldValue;
}

void BarValueEditor::Open()
{
    if (m_open)
        return;
    m_open = true;
    // Over the bar, wherever the layout has put it by now.
    m_field->setGeometry(m_bar->geometry());
    m_field->setText(QString::number(FieldValue(m_bar->value())));
    m_field->selectAll();
    m_field->show();
    m_field->raise();
    m_field->setFocus(Qt::OtherFocusReason);
}

void BarValueEditor::Apply()
{
    bool ok = false;
    const int typed = m_field->text().toInt(&ok);
    Close();
    if (!ok)
        return;
    const int value = std::clamp(BarValue(typed), m_bar->minimum(), m_bar->maximum());
    // The bar's own change handling runs, as for a move of the thumb.
    m_bar->setValue(value);
}

void BarValueEditor::Close()
{
    if (!m_open)
        return;
    m_open = false;
    const bool hadFocus = m_field->hasFocus();
    m_field->hide();
    if (hadFocus)
        m_bar->setFocus(Qt::OtherFocusReason);
}

bool BarValueEditor::eventFilter(QObject* watched, QEvent* event)
{
    const auto key = [event] { return static_cast<QKeyEvent*>(event)->key(); };
    const bool enter = event->type() == QEvent::KeyPress && (key() == Qt::Key_Return || key() == Qt::Key_Enter);
    if (watched == m_field) {
        if (enter) {
            Apply();
            return true;
        }
        if (event->type() == QEvent::KeyPress && key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        // Escape must reach the field before any shortcut takes it.
        if (event->type() == QEvent::ShortcutOverride && key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            Close();
    } else if (watched == m_bar && enter) {
        Open();
        return true;
    } else if (watched == m_caption && event->type() == QEvent::MouseButtonDblClick) {
        Open();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
