// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmResize.h"

#include "dialogs/FieldLimits.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/UnitFields.h"
#include "mainwindow/frmMain.h"
#include "platform/ModalDialog.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using MeasurementUnits::Axis;

namespace {
// Changes the size of the drawing area through a modal form with a width, a height and a unit
// list. Loading fills the fields with the canvas's present size in pixels, and each unit picked
// rewrites them, with OldIndex telling which unit they are in. OK checks both values before it
// touches anything, then has the main window take a snapshot, resizes the canvas and its companion
// surfaces and repaints. Cancel, or a refused value, leaves the surfaces as they are.
constexpr Qt::WindowFlags kFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
} // namespace

void ShowResizeDialog(QWidget* owner)
{
    // Built anew for each call, so the fields start from the canvas as it is now and not from an
    // earlier entry.
    frmResize form(owner);
    ModalDialog::Exec(form);
}

frmResize::frmResize(QWidget* owner)
    : QDialog(owner, kFlags)
{
    setObjectName(QStringLiteral("frmResize"));
    UnitFields::SetUpDialog(this, QStringLiteral(" "));

    Frame1 = new QGroupBox(QStringLiteral("Size"), this);
    Frame1->setGeometry(TwipsRect(120, 120, 4335, 1935));
    Frame2 = new QGroupBox(QStringLiteral("Width"), Frame1);
    Frame2->setGeometry(TwipsRect(120, 240, 2415, 735));
    txtWidth = new QLineEdit(Frame2);
    txtWidth->setGeometry(TwipsRect(120, 240, 2175, 285));
    Frame3 = new QGroupBox(QStringLiteral("Height"), Frame1);
    Frame3->setGeometry(TwipsRect(120, 1080, 2415, 735));
    txtHeight = new QLineEdit(Frame3);
    txtHeight->setGeometry(TwipsRect(120, 240, 2175, 285));
    cmbScaleMode = new QComboBox(Frame1);
    cmbScaleMode->setGeometry(TwipsRect(2640, 480, 1575, 315));
    cmdOK = new QPushButton(QStringLiteral("OK"), Frame1);
    cmdOK->setGeometry(TwipsRect(2640, 1080, 1575, 375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), Frame1);
    cmdCancel->setGeometry(TwipsRect(2640, 1440, 1575, 375));

    ConnectHandlers();
    frmResize_Load();
}

void frmResize::ConnectHandlers()
{
    // The list's Click: every pick of the user, the entry already selected included.
    connect(cmbScaleMode, &QComboBox::activated, this, &frmResize::cmbScaleMode_Click);
    UnitFields::MakeMeasurementField(txtWidth, [this](int& keyAscii) { txtWidth_KeyPress(keyAscii); });
    UnitFields::MakeMeasurementField(txtHeight, [this](int& keyAscii) { txtHeight_KeyPress(keyAscii); });
    connect(cmdOK, &QPushButton::clicked, this, &frmResize::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmResize::cmdCancel_Click);
}

void frmResize::frmResize_Load()
{
    // The fields below are filled in pixels, so this has to say pixels before cmbScaleMode_Click
    // converts from it.
    OldIndex = MeasurementUnits::kPixels;
    UnitFields::FillUnitList(cmbScaleMode);
    const PictureSurface& pic = MainForm().Pic();
    // The surface reports its size in its own scale mode, hence the conversion. Width and height
    // each name their axis, as twips per pixel may differ between the two.
    txtWidth->setText(MeasurementUnits::NumberToText(
        MeasurementUnits::Convert(pic.ScaleWidth(), pic.ScaleMode(), MeasurementUnits::kPixels, Axis::Horizontal)));
    txtHeight->setText(MeasurementUnits::NumberToText(
        MeasurementUnits::Convert(pic.ScaleHeight(), pic.ScaleMode(), MeasurementUnits::kPixels, Axis::Vertical)));
    // Selecting the entry raises the list's Click, as a selection by the program does.
    cmbScaleMode->setCurrentText(QStringLiteral("Pixels"));
    // Called by hand because activated is not emitted when the program changes the selection.
    cmbScaleMode_Click();
}

void frmResize::cmbScaleMode_Click()
{
    LoadSize(UnitFields::SelectedUnit(cmbScaleMode));
}

bool frmResize::LoadSize(int16_t index)
{
    return UnitFields::LoadSize(cmbScaleMode, txtWidth, txtHeight, OldIndex, index);
}

void frmResize::txtWidth_KeyPress(int& keyAscii)
{
    UnitFields::MeasurementKeyPress(keyAscii);
}

void frmResize::txtHeight_KeyPress(int& keyAscii)
{
    UnitFields::MeasurementKeyPress(keyAscii);
}

void frmResize::cmdOK_Click()
{
    float width = 0;
    float height = 0;
    // Unreadable fields end the attempt with the dialog still open.
    if (!UnitFields::ReadFields(txtWidth, txtHeight, width, height))
        return;
    const int16_t unit = UnitFields::SelectedUnit(cmbScaleMode);
    const FieldLimits::PairInPixels size = FieldLimits::ToPixels(width, height, unit, FieldLimits::kCanvasLimitPixels);
    if (size.Refused()) {
        // The offending field gets the largest size allowed, written in the chosen unit, so the
        // user can confirm it or type a smaller one.
        if (size.firstOver)
            txtWidth->setText(FieldLimits::LimitText(FieldLimits::kCanvasLimitPixels, unit, Axis::Horizontal));
        if (size.secondOver)
            txtHeight->setText(FieldLimits::LimitText(FieldLimits::kCanvasLimitPixels, unit, Axis::Vertical));
        UnitFields::ShowWrongFormat();
        return;
    }

    frmMain& main = MainForm();
    PictureSurface& pic = main.Pic();
    // The fields give the drawing area; the canvas border comes on top, so that
    // confirming the size shown keeps the canvas as it is.
    const int border = 2 * pic.BorderPixels();
    const int innerWidth = FieldLimits::CanvasPixels(width, unit, Axis::Horizontal);
    const int innerHeight = FieldLimits::CanvasPixels(height, unit, Axis::Vertical);
    // Has to come before the first SetWidth, while the surface still has its old size; it is given
    // the new drawing area without the border.
    main.SnapshotBeforeCrop(QSize(innerWidth, innerHeight));
    // The surface's width includes its border on both sides. With a 2-pixel border an area of 400
    // becomes 404 pixels, or 6060 twips at 15 twips a pixel.
    pic.SetWidth(PixelsToTwipsX(innerWidth + border));
    pic.SetHeight(PixelsToTwipsY(innerHeight + border));
    // Takes over the size as Pic now reports it, so both surfaces match before frmMain_Paint runs;
    // Picture1 follows after the paint.
    main.Pic1().SetWidth(pic.Width());
    main.Pic1().SetHeight(pic.Height());
    main.frmMain_Paint();
    main.Picture1().SetWidth(pic.Width());
    main.Picture1().SetHeight(pic.Height());
    accept();
}

void frmResize::cmdCancel_Click()
{
    reject();
}
