// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/LeftBand.h"

#include "platform/BackColor.h"
#include "platform/Twips.h"

#include <QPainter>

namespace {
// Separator rows of the band, twips: a dark line over a white one.
constexpr int kSeparators[][2] = {{960, 990}, {2160, 2190}, {4080, 4110}};
constexpr int kBandWidthTwips = 1920;
} // namespace

LeftBand::LeftBand(QWidget* parent)
    : QWidget(parent)
{
    SetBackColor(this, kBandColor);
}

void LeftBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int width = TwipsToPixelsX(kBandWidthTwips);
    for (const auto& rows : kSeparators) {
        painter.setPen(QPen(QColor::fromRgb(OleToRgb(0xC00000)), 3));
        const int dark = TwipsToPixelsY(rows[0]);
        painter.drawLine(0, dark, width, dark);
        painter.setPen(QPen(Qt::white, 1));
        const int light = TwipsToPixelsY(rows[1]) + 1;
        painter.drawLine(0, light, width, light);
    }
}
