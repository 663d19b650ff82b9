// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The mouse on the canvas: panning, the pointer read-out, the popup and the curve centre.
#include "mainwindow/frmMain.h"

#include "canvas/PictureBox.h"
#include "core/AppState.h"
#include "dialogs/MeasurementUnits.h"
#include "platform/Twips.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include <cmath>

namespace {

// Takes the mouse signals of PicBox to the canvas: ConnectCanvas turns each pixel position into
// the scale units m_Pic has at that moment and hands it to the press, move and release handlers. A
// left press records the start of a drag in the shared application state, and moves with left
// alone then pan m_Pic, with m_Pic1 brought along. NewPositionMode links the menu to the mouse:
// the menu item arms it, moves preview the centre through m_pointerCentre, and the next left or
// middle press stores the centre and disarms it. Centres are kept in whole pixels.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

// The hand pointers, by their resource numbers; both have the hotspot (8, 10).
QCursor HandCursor(int resource)
{
    const QString name = resource == 101 ? QStringLiteral(":/cursors/101-closed-hand.png")
                                         : QStringLiteral(":/cursors/102-open-hand.png");
    return QCursor(QPixmap(name), 8, 10);
}

// The values are bits, so held buttons add up: left with right gives 3, and buttons outside these
// three give 0. A comparison with == therefore matches one button held alone.
int ButtonValue(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? kLeftButton : 0) | (buttons & Qt::RightButton ? kRightButton : 0)
           | (buttons & Qt::MiddleButton ? kMiddleButton : 0);
}

int32_t ToNearest(float v)
{
    // lrint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int32_t>(std::lrint(v));
}

} // namespace

void frmMain::ConnectCanvas()
{
    PicBox->SetMouseIcon(HandCursor(102));
    PicBox->SetMousePointer(PictureBox::kPointerCustom);
    // The box reports pixels of its drawing area; the handlers take the canvas's scale units.
    auto toUnits = [this](QPointF pixels, float& x, float& y) {
        // The scale mode is read per event, not captured at connect time, because cmdStart_Click
        // switches the canvas to pixels for a run and back to twips afterwards.
        x = ScaleX(static_cast<float>(pixels.x()), MeasurementUnits::kPixels, m_Pic.ScaleMode());
        y = ScaleY(static_cast<float>(pixels.y()), MeasurementUnits::kPixels, m_Pic.ScaleMode());
    };
    connect(PicBox, &PictureBox::MouseDown, this,
            [this, toUnits](Qt::MouseButton button, Qt::KeyboardModifiers, QPointF pixels) {
                // Only the left, right and middle buttons speak to the canvas.
                if (ButtonValue(button) == 0)
                    return;
                float x, y;
                toUnits(pixels, x, y);
                Pic_MouseDown(ButtonValue(button), 0, x, y);
            });
    connect(PicBox, &PictureBox::MouseMove, this,
            [this, toUnits](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPointF pixels) {
                float x, y;
                toUnits(pixels, x, y);
                Pic_MouseMove(ButtonValue(buttons), 0, x, y);
            });
    connect(PicBox, &PictureBox::MouseUp, this,
            [this, toUnits](Qt::MouseButton button, Qt::KeyboardModifiers, QPointF pixels) {
                if (ButtonValue(button) == 0)
                    return;
                float x, y;
                toUnits(pixels, x, y);
                Pic_MouseUp(ButtonValue(button), 0, x, y);
            });
    connect(PicBox, &PictureBox::Click, this, &frmMain::Pic_Click);
    // Without tracking, Qt sends moves only while a button is held, and the read-out and the
    // outline preview would stand still.
    PicBox->setMouseTracking(true);
}

void frmMain::Pic_MouseDown(int button, int, float x, float y)
{
    ApplicationState& app = App();
    if (button == kLeftButton) {
        // The start stays in scale units, x as it came and y rounded to a whole unit: y = 10.6 is
        // kept as 11.
        app.DragStartX = x;
        app.DragStartY = ToNearest(y);
        PicBox->SetMousePointer(PictureBox::kPointerCustom);
        PicBox->SetMouseIcon(HandCursor(101));
    }
    if (button == kRightButton) {
        // Returning here leaves NewPositionMode armed, so a right click during placement opens the
        // popup without moving the centre.
        mnurefresh->popup(QCursor::pos());
        return;
    }
    if (app.NewPositionMode != kFalse) {
        app.NewPositionMode = kFalse;
        app.CenterX = ToNearest(ScaleX(x, m_Pic.ScaleMode(), MeasurementUnits::kPixels));
        app.CenterY = ToNearest(ScaleY(y, m_Pic.ScaleMode(), MeasurementUnits::kPixels));
        // The pointer no longer stands in for the centre.
        m_pointerCentre.reset();
        UpdateOutline();
    }
}

void frmMain::Pic_MouseMove(int button, int, float x, float y)
{
    ApplicationState& app = App();
    const int16_t mode = m_Pic.ScaleMode();
    Panels[2]->setText(
        QStringLiteral("X: ") + MeasurementUnits::NumberToText(ScaleX(x, mode, MeasurementUnits::kPixels))
        + QStringLiteral(", Y: ") + MeasurementUnits::NumberToText(ScaleY(y, mode, MeasurementUnits::kPixels)));
    const int16_t pointer = app.NewPositionMode != kFalse ? PictureBox::kPointerCross : PictureBox::kPointerCustom;
    if (PicBox->MousePointer() != pointer)
        PicBox->SetMousePointer(pointer);
    // Comes before the button test, so that the preview also follows a pointer with no button
    // down.
    FollowPointerWithOutline(x, y);
    if (button != kLeftButton)
        return;

    // Positions are twips; during a run the canvas speaks pixels, so its deltas are
    // brought to twips first and a drag moves with the pointer in both cases.
    const float tx = ScaleX(x, mode, MeasurementUnits::kTwips);
    const float startX = ScaleX(app.DragStartX, mode, MeasurementUnits::kTwips);
    const float frameWidth = PixelsToTwipsX(Frame1->width());
    const float frameHeight = PixelsToTwipsY(Frame1->height());
    const float dx = tx - startX;
    const float newLeft = (m_Pic.Left() + tx) - startX;
    // A step that would uncover the frame is dropped whole, not clamped. With a frame of 6000, a
    // picture of 9000 and Left at -2000, a dx of -500 gives -2500 and a right edge at 6500, so it
    // moves; from -2900 the edge would land at 5600, so it stays.
    if ((dx < 0 && newLeft + m_Pic.Width() > frameWidth) || (dx > 0 && newLeft < 0)) {
        m_Pic.SetLeft(newLeft);
        m_Pic1.Move(m_Pic.Left(), m_Pic.Top());
    }
    const float ty = ScaleY(y, mode, MeasurementUnits::kTwips);
    const float startY = ScaleY(static_cast<float>(app.DragStartY), mode, MeasurementUnits::kTwips);
    const float dy = ty - startY;
    const float newTop = m_Pic.Top() + ty - startY;
    // Tested apart from the horizontal move, so a drag stopped at one edge still slides along the
    // other axis.
    if ((dy > 0 && newTop < 0) || (dy < 0 && newTop + m_Pic.Height() > frameHeight)) {
        m_Pic.SetTop(newTop);
        m_Pic1.Move(m_Pic.Left(), m_Pic.Top());
    }
}

void frmMain::Pic_MouseUp(int, int, float, float)
{
    // If placement is still armed, as after a right click, the next move puts the cross back.
    PicBox->SetMouseIcon(HandCursor(102));
    PicBox->SetMousePointer(PictureBox::kPointerCustom);
}

void frmMain::Pic_Click()
{
    frmMain_Paint();
}

void frmMain::mnuToolsPositionNew_Click()
{
    App().NewPositionMode = kTrue;
}

void frmMain::mnutoolsPositionCenter_Click()
{
    const int16_t mode = m_Pic.ScaleMode();
    App().CenterX = ToNearest(ScaleX(m_Pic.ScaleWidth() / 2, mode, MeasurementUnits::kPixels));
    App().CenterY = ToNearest(ScaleY(m_Pic.ScaleHeight() / 2, mode, MeasurementUnits::kPixels));
}

void frmMain::FollowPointerWithOutline(float x, float y)
{
    // Where a click now would put the centre, computed as the click computes it.
    std::optional<QPoint> centre;
    if (App().NewPositionMode != kFalse) {
        const int16_t mode = m_Pic.ScaleMode();
        centre = QPoint(ToNearest(ScaleX(x, mode, MeasurementUnits::kPixels)),
                        ToNearest(ScaleY(y, mode, MeasurementUnits::kPixels)));
    }
    // Two empty values compare equal, so moves outside placement cost no outline update, nor do
    // moves within the same pixel. Leaving the mode differs once and updates it once.
    if (centre == m_pointerCentre)
        return;
    m_pointerCentre = centre;
    UpdateOutline();
}

void frmMain::mnuRefreshRefresh_Click()
{
    frmMain_Paint();
}

void frmMain::mnuRefresPos_Click()
{
    mnutoolsPositionCenter_Click();
}
