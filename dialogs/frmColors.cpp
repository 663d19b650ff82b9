// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmColors.h"

#include "mainwindow/frmMain.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QPointer>

#include <cmath>

namespace {
QPointer<frmColors>& ColorsSlot()
{
    static QPointer<frmColors> form;
    return form;
}
// Below the toolbar band: the owner's top plus the band's height plus this, twips.
constexpr int kBelowBandTwips = 600;
constexpr int kRightGapTwips = 50;
constexpr int kCoolBar1Height = 600;
} // namespace

frmColors& ColorsForm()
{
    auto& slot = ColorsSlot();
    if (!slot)
        slot = new frmColors(&MainForm());
    return *slot;
}

bool ColorsFormExists()
{
    return !ColorsSlot().isNull();
}

frmColors::frmColors(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmColors"));
    setWindowTitle(QStringLiteral("Colors"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(OleToRgb(0xFFC0C0)));
    setPalette(p);
    setFixedSize(TwipsToPixelsX(kWidthTwips), TwipsToPixelsY(kHeightTwips));
    PlaceBesideOwner(owner);
}

void frmColors::PlaceBesideOwner(QWidget* owner)
{
    // Placed once when it loads; it does not follow the owner afterwards.
    const QRect o = owner->frameGeometry();
    const float top = PixelsToTwipsY(o.y()) + kCoolBar1Height + kBelowBandTwips;
    const float left = PixelsToTwipsX(o.x()) + PixelsToTwipsX(o.width()) - kWidthTwips - kRightGapTwips;
    move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

void frmColors::FitOuterSize()
{
    // The outer size includes the frame the window manager adds.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client(TwipsToPixelsX(kWidthTwips) - frame.width(), TwipsToPixelsY(kHeightTwips) - frame.height());
    if (client != size())
        setFixedSize(client);
}

void frmColors::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitOuterSize();
}

void frmColors::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void frmColors::GetColors(double colour)
{
    m_color = static_cast<OleColor>(std::lrint(colour));
}

void frmColors::ShowOwnedBy(QWidget* owner)
{
    if (parentWidget() != owner)
        setParent(owner, windowFlags());
    show();
    raise();
}
