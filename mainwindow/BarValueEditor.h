// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QObject>

class QLineEdit;
class QScrollBar;
class QWidget;

// Lets a scroll bar's value be typed: a double click on the bar's caption, or Enter
// while the bar has the focus, opens a number field over the bar. Enter sets the bar to
// the number, clamped to its range, as a move of the thumb would; Escape or leaving the
// field changes nothing.
class BarValueEditor : public QObject
{
    Q_OBJECT

public:
    // mirrored: the field shows minimum + maximum - value, as a caption that counts the
    // other way does.
    BarValueEditor(QScrollBar* bar, QWidget* caption, const QString& accessibleName, bool mirrored = false);

    QLineEdit* Field() const { return m_field; }
    bool IsOpen() const { return m_open; }
    void Open();

    // The number the field shows for a bar value, and the bar value for a number.
    int FieldValue(int barValue) const;
    int BarValue(int fieldValue) const;
    // The range the field shows: "−80 to 80".
    static QString RangeText(int low, int high);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    void Close();

    QScrollBar* m_bar;
    QWidget* m_caption;
    QLineEdit* m_field;
    bool m_mirrored;
    bool m_open = false;
};
