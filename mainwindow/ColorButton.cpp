// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/ColorButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ColorButton::ColorButton(QWidget* parent)
    : QPushButton(parent)
{}

void ColorButton::SetMarkingColor(OleColor colour)
{
    // Setting the colour already shown costs no repaint; a new one is stored first, since
    // paintEvent reads it.
    if (colour == m_marking)
        return;
    m_marking = colour;
    update();
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);
    // The face: a swatch in the marking colour with an arrow towards the colour box.
    const QRect face = rect().adjusted(5, 5, -5, -5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(QColor::fromRgb(OleToRgb(m_marking)));
    // The swatch is a square as high as the face, so the width beyond it is what the arrow gets.
    const QRect swatch(face.left(), face.top(), face.height(), face.height());
    painter.drawRoundedRect(swatch, 2, 2);
    const int mid = face.center().y();
    const int tip = face.right();
    const int base = swatch.right() + 3;
    // A button too narrow for an arrow shows the swatch alone: at 35 by 30 pixels the swatch ends
    // at 24, base is 27 and tip 29, so nothing is drawn.
    if (tip - base >= 3) {
        painter.setBrush(QColor(0x40, 0x40, 0x40));
        const QPoint arrow[3] = {QPoint(base, mid - 4), QPoint(base, mid + 4), QPoint(tip, mid)};
        painter.drawPolygon(arrow, 3);
    }
}
