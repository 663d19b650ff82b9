// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The circles that trace the curve, shown over the canvas while a run draws.
#include "mainwindow/frmMain.h"

#include "canvas/PictureBox.h"
#include "core/CurveGeometry.h"
#include "platform/UserChoices.h"

#include <QAction>

void frmMain::ConnectCircles()
{
    mnuToolsShowCircles->setChecked(UserChoices::ShowCircles());
    connect(mnuToolsShowCircles, &QAction::triggered, this, &frmMain::mnuToolsShowCircles_Click);
}

void frmMain::mnuToolsShowCircles_Click()
{
    const bool on = mnuToolsShowCircles->isChecked();
    UserChoices::SetShowCircles(on);
    if (!on)
        PicBox->SetCircles(std::nullopt);
}

void frmMain::ShowCirclesAfterTurn(int16_t turn, int32_t centreX, int32_t centreY)
{
    if (!mnuToolsShowCircles->isChecked())
        return;
    // The turn's last parameter, where its last point was plotted: found once per run.
    if (m_circlesLastStep == 0) {
        const std::vector<float> steps = TurnParameterSteps(m_circlesRun.angleStep);
        m_circlesLastStep = steps.empty() ? 0.0f : steps.back();
    }
    const double t = TurnParameterBase(turn) + static_cast<double>(m_circlesLastStep);
    const CurveCircles c = CurveCirclesAt(t, m_circlesRun.firstRadius, m_circlesRun.secondRadius,
                                          m_circlesRun.innerOffset);
    const QPointF centre(centreX, centreY);
    PicBox->SetCircles(PictureBox::Circles{centre, c.fixedRadius,
                                           centre + QPointF(c.rollingCentre.x, c.rollingCentre.y),
                                           c.rollingRadius, centre + QPointF(c.pen.x, c.pen.y)});
}
