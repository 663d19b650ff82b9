// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The Custom position dialog: the curve centre in any of the seven units.
// Loaded afresh on every opening; OK applies and closes, Cancel closes.
class frmCustomPos : public QDialog
{
    Q_OBJECT

public:
    // Builds and loads the dialog; it is shown by ShowCustomPosDialog.
    explicit frmCustomPos(QWidget* owner = nullptr);

    void frmCustomPos_Load();
    void cmbScaleMode_Click();
    // Re-expresses both fields in the scale mode `index`; false when a field
    // holds no number, and then nothing changes.
    bool LoadSize(int16_t index);
    void txtX_KeyPress(int& keyAscii);
    void txtY_KeyPress(int& keyAscii);
    void cmdOK_Click();
    void cmdCancel_Click();

    // The scale mode the two fields are written in.
    int16_t OldIndex1 = 3;

    // Controls, named as designed.
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* txtX = nullptr;
    QLineEdit* txtY = nullptr;
    QComboBox* cmbScaleMode = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void ConnectHandlers();
};

// Opens the Custom position dialog modally over `owner` and returns when it has closed.
void ShowCustomPosDialog(QWidget* owner);
