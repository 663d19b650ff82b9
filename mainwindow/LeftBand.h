// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QWidget>

// The left band: a plain container that draws its three separators.
class LeftBand : public QWidget
{
    Q_OBJECT

public:
    explicit LeftBand(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
