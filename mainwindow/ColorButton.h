// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/OleColor.h"

#include <QPushButton>

// A picture button whose marking colour shows which colour box is being edited.
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr OleColor kUnmarked = 0xEC6842;
    static constexpr OleColor kMarked = 0xFFFFFF;

    explicit ColorButton(QWidget* parent);

    OleColor MarkingColor() const { return m_marking; }
    void SetMarkingColor(OleColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OleColor m_marking = kUnmarked;
};
