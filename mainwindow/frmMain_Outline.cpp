// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The outline of the next run over the visible canvas: what it depends on, when it is asked for.
#include "mainwindow/frmMain.h"

#include "platform/OleColor.h"
#include "canvas/PictureBox.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "platform/UserChoices.h"

#include <QAction>
#include <QScrollBar>

void frmMain::ConnectOutline()
{
    m_outline = std::make_unique<OutlineComputer>();
    connect(m_outline.get(), &OutlineComputer::Ready, this, &frmMain::ShowOutline);
    mnuToolsShowOutline->setChecked(UserChoices::ShowOutline());
    connect(mnuToolsShowOutline, &QAction::triggered, this, &frmMain::mnuToolsShowOutline_Click);
    // Every setting it depends on is part of the drawing's state, the pointer excepted.
    connect(&Changes(), &DrawingChanges::Changed, this, &frmMain::UpdateOutline);
    // The visible canvas it covers, which follows the backing copy's size a step behind.
    connect(&m_Pic, &PictureSurface::GeometryChanged, this, &frmMain::UpdateOutline);
    connect(PicBox, &PictureBox::MouseLeave, this, [this] {
        m_pointerCentre.reset();
        UpdateOutline();
    });
}

OutlineSettings frmMain::CurrentOutlineSettings() const
{
    const ApplicationState& app = App();
    OutlineSettings s;
    s.firstRadius = static_cast<int16_t>(HScroll2->value());
    s.secondRadius = static_cast<int16_t>(HScroll3->value());
    s.innerOffset = static_cast<int16_t>(HScroll4->value());
    s.graphicLevel = app.GraphicLevel;
    s.penWidth = m_Pic.DrawWidth();
    s.centreX = m_pointerCentre ? m_pointerCentre->x() : int32_t{app.CenterX};
    s.centreY = m_pointerCentre ? m_pointerCentre->y() : int32_t{app.CenterY};
    s.canvasWidth = m_Pic.InnerWidthPixels();
    s.canvasHeight = m_Pic.InnerHeightPixels();
    s.colour = OutlineColour(m_PicPenColor.BackColor(), m_Pic1.BackColor());
    return s;
}

const CurveOutline* frmMain::OutlineOnCanvas() const
{
    if (m_runDrawing || !mnuToolsShowOutline->isChecked() || !m_outlineShown)
        return nullptr;
    return &*m_outlineShown;
}

void frmMain::UpdateOutline()
{
    if (!m_loaded || m_runDrawing || !m_outline || !mnuToolsShowOutline->isChecked())
        return;
    const OutlineSettings settings = CurrentOutlineSettings();
    if (m_outlineRequested == settings)
        return;
    m_outlineRequested = settings;
    if (m_outlineShown && m_outlineShown->settings == settings) {
        // Back to what is shown: nothing to compute, and nothing older may replace it.
        m_outline->Cancel();
        return;
    }
    m_outline->Request(settings);
}

void frmMain::ShowOutline(const CurveOutline& outline)
{
    if (m_runDrawing || !mnuToolsShowOutline->isChecked())
        return;
    m_outlineShown = outline;
    PaintOutline(outline);
}

void frmMain::PaintOutline(const CurveOutline& outline)
{
    // A pen the colour of the paper leaves nothing to tell apart: the whole outline shows.
    const OleColor pen = m_PicPenColor.BackColor();
    PicBox->SetOutlineInk(pen != m_Pic1.BackColor() ? std::optional<QRgb>(OleToRgb(pen)) : std::nullopt);
    PicBox->SetOutline(outline.image, outline.origin);
}

void frmMain::HideOutlineForRun()
{
    m_runDrawing = true;
    Q_EMIT EditingChanged();
    // The run takes every core, and no outline worker may outlive what it drew for.
    m_outline->CancelAndWait();
    PicBox->ClearOutline();
}

void frmMain::ShowOutlineAfterRun()
{
    m_runDrawing = false;
    Q_EMIT EditingChanged();
    PicBox->SetCircles(std::nullopt);
    if (!mnuToolsShowOutline->isChecked())
        return;
    if (m_outlineShown && m_outlineShown->settings == CurrentOutlineSettings()) {
        PaintOutline(*m_outlineShown);
        m_outlineRequested = m_outlineShown->settings;
        return;
    }
    m_outlineRequested.reset();
    UpdateOutline();
}

void frmMain::mnuToolsShowOutline_Click()
{
    const bool on = mnuToolsShowOutline->isChecked();
    UserChoices::SetShowOutline(on);
    if (on) {
        UpdateOutline();
        return;
    }
    m_outline->Cancel();
    m_outlineRequested.reset();
    m_outlineShown.reset();
    PicBox->ClearOutline();
}
