// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmCustomPos.h"

#include "core/AppState.h"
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
// Lets the user set the drawing's centre through a modal form and stores it in the shared
// application state as pixels. Building the form creates the controls, connects them and only then
// loads the two fields from that state. Picking another unit rewrites both fields, with OldIndex1
// telling which unit their numbers are in. OK reads and checks both fields before it stores
// either, then repaints the main window and closes; a refused value keeps the form open and the
// state as it was.
constexpr Qt::WindowFlags kFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
} // namespace

void ShowCustomPosDialog(QWidget* owner)
{
    // The form lives on the stack, so its unit choice ends with this call and the next opening
    // starts in pixels again.
    frmCustomPos form(owner);
    ModalDialog::Exec(form);
}

frmCustomPos::frmCustomPos(QWidget* owner)
    : QDialog(owner, kFlags)
{
    setObjectName(QStringLiteral("frmCustomPos"));
    UnitFields::SetUpDialog(this, QStringLiteral("Custom"));

    Frame1 = new QGroupBox(QStringLiteral("Position"), this);
    Frame1->setGeometry(TwipsRect(120, 120, 4335, 1935));
    Frame2 = new QGroupBox(QStringLiteral("X"), Frame1);
    Frame2->setGeometry(TwipsRect(120, 240, 2415, 735));
    txtX = new QLineEdit(Frame2);
    txtX->setGeometry(TwipsRect(120, 240, 2175, 285));
    Frame3 = new QGroupBox(QStringLiteral("Y"), Frame1);
    Frame3->setGeometry(TwipsRect(120, 1080, 2415, 735));
    txtY = new QLineEdit(Frame3);
    txtY->setGeometry(TwipsRect(120, 240, 2175, 285));
    cmbScaleMode = new QComboBox(Frame1);
    cmbScaleMode->setGeometry(TwipsRect(2640, 480, 1575, 315));
    cmdOK = new QPushButton(QStringLiteral("OK"), Frame1);
    cmdOK->setGeometry(TwipsRect(2640, 1080, 1575, 375));
    cmdOK->setDefault(true);
    // On the form itself, over the frame, where the Resize dialog has its Cancel.
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Form coordinates, in line with the OK button inside the frame: the frame's left edge 120
    // plus 2640 gives 2760.
    cmdCancel->setGeometry(TwipsRect(2760, 1560, 1575, 375));
    cmdCancel->raise();

    ConnectHandlers();
    frmCustomPos_Load();
}

void frmCustomPos::ConnectHandlers()
{
    // The list's Click: every pick of the user, the entry already selected included.
    connect(cmbScaleMode, &QComboBox::activated, this, &frmCustomPos::cmbScaleMode_Click);
    UnitFields::MakeMeasurementField(txtX, [this](int& keyAscii) { txtX_KeyPress(keyAscii); });
    UnitFields::MakeMeasurementField(txtY, [this](int& keyAscii) { txtY_KeyPress(keyAscii); });
    connect(cmdOK, &QPushButton::clicked, this, &frmCustomPos::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCustomPos::cmdCancel_Click);
}

void frmCustomPos::frmCustomPos_Load()
{
    // Must be set before cmbScaleMode_Click runs below, because the numbers written here are
    // pixels and would otherwise be converted from the wrong unit.
    OldIndex1 = MeasurementUnits::kPixels;
    UnitFields::FillUnitList(cmbScaleMode);
    txtX->setText(QString::number(App().CenterX));
    txtY->setText(QString::number(App().CenterY));
    // Selecting the entry raises the list's Click, as a selection by the program does.
    cmbScaleMode->setCurrentText(QStringLiteral("Pixels"));
    // QComboBox emits activated only for the user's picks, so the handler is called by hand.
    cmbScaleMode_Click();
}

void frmCustomPos::cmbScaleMode_Click()
{
    LoadSize(UnitFields::SelectedUnit(cmbScaleMode));
}

bool frmCustomPos::LoadSize(int16_t index)
{
    return UnitFields::LoadSize(cmbScaleMode, txtX, txtY, OldIndex1, index);
}

void frmCustomPos::txtX_KeyPress(int& keyAscii)
{
    UnitFields::MeasurementKeyPress(keyAscii);
}

void frmCustomPos::txtY_KeyPress(int& keyAscii)
{
    UnitFields::MeasurementKeyPress(keyAscii);
}

void frmCustomPos::cmdOK_Click()
{
    float x = 0;
    float y = 0;
    if (!UnitFields::ReadFields(txtX, txtY, x, y))
        return;
    const int16_t unit = UnitFields::SelectedUnit(cmbScaleMode);
    // Both values are converted and checked together, so one bad field keeps the other from being
    // stored too.
    const FieldLimits::PairInPixels centre = FieldLimits::ToPixels(x, y, unit, FieldLimits::kCenterLimitPixels);
    if (centre.Refused()) {
        // Each field over the limit is replaced by the limit in the chosen unit; the two tests are
        // independent because both can be over at once.
        if (centre.firstOver)
            txtX->setText(FieldLimits::LimitText(FieldLimits::kCenterLimitPixels, unit, Axis::Horizontal));
        if (centre.secondOver)
            txtY->setText(FieldLimits::LimitText(FieldLimits::kCenterLimitPixels, unit, Axis::Vertical));
        UnitFields::ShowWrongFormat();
        return;
    }
    App().CenterX = FieldLimits::CenterPixels(centre.first);
    App().CenterY = FieldLimits::CenterPixels(centre.second);
    // Comes after both assignments, so the repaint already sees the new centre.
    MainForm().frmMain_Paint();
    accept();
}

void frmCustomPos::cmdCancel_Click()
{
    reject();
}
