// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/PictureSurface.h"

#include <QWidget>

// The floating Colors tool window, owned by the main window.
class frmColors : public QWidget
{
    Q_OBJECT

public:
    explicit frmColors(QWidget* owner);

    // Loads a colour into the window.
    void GetColors(double colour);
    OleColor EditedColor() const { return m_color; }

    // Shows the window modeless, floating above its owner.
    void ShowOwnedBy(QWidget* owner);

    // Outer size of the window, twips.
    static constexpr int kWidthTwips = 1575;
    static constexpr int kHeightTwips = 5640;

protected:
    void showEvent(QShowEvent* event) override;
    // The window has no close box; a window manager that offers one anyway is ignored.
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceBesideOwner(QWidget* owner);
    void FitOuterSize();

    OleColor m_color = 0;
};

// The one Colors window; created on first use, owned by the main window.
frmColors& ColorsForm();
bool ColorsFormExists();
