// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/PictureSurface.h"
#include "platform/CommonDialog.h"

#include <QWidget>

#include <array>

class PictureBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The floating Colors tool window, owned by the main window. It edits one colour,
// held as the background of picColor and as its three parts in txtRed, txtGreen
// and txtBlue, and writes it into the colour box that ColorTarget names.
class frmColors : public QWidget
{
    Q_OBJECT

public:
    explicit frmColors(QWidget* owner);

    // Loads a colour into the window: the preview first, then the parts red, green, blue.
    void GetColors(double colour);
    // Puts "0" into every part box that is empty or blank: txtRed, txtBlue, txtGreen.
    void Proverka();
    OleColor EditedColor() const { return m_picColor.BackColor(); }

    // Handlers, wired in ConnectHandlers.
    void txtRed_Change();
    void txtGreen_Change();
    void txtBlue_Change();
    void txtRed_KeyPress(int& keyAscii);
    void txtGreen_KeyPress(int& keyAscii);
    void txtBlue_KeyPress(int& keyAscii);
    void Command1_Click();
    void cmdApply_Click();
    // x and y in the palette's pixels; any button picks.
    void Pallet_MouseDown(int button, int shift, float x, float y);

    // Shows the window, raised, with the keyboard in its palette.
    void TakeKeyboard();
    // Escape: the keyboard goes back to the main window.
    void GiveKeyboardBack();
    // The palette cell the arrow keys stand on, row 0..7 and column 0..5.
    QPoint PaletteCell() const { return m_cell; }

    // Shows the window modeless, floating above its owner, leaving the keyboard where it is.
    void ShowOwnedBy(QWidget* owner);
    // Once shown, the window comes back restored and raised wherever a window manager
    // minimised or hid it.
    void ShowAgain();

    // The colour GetColors loads for any value: rounded, halves to even, then its
    // low 24 bits, so that every value splits into three parts of 0..255.
    static OleColor PlainColor(double colour);
    // A part as the change handling reads it: leading blanks skipped, then the run
    // of digits; no digits read as 0 and anything above 255 as 255.
    static int PartValue(const QString& text);

    // Outer size of the window, twips.
    static constexpr int kWidthTwips = 1575;
    static constexpr int kHeightTwips = 5640;

    // Surfaces.
    PictureSurface& Pallet() { return m_Pallet; }
    PictureSurface& picColor() { return m_picColor; }

    // Controls, named as designed; the two boxes show the surfaces above.
    PictureBox* PalletBox = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, 3> Label1{};
    QLineEdit* txtRed = nullptr;
    QLineEdit* txtGreen = nullptr;
    QLineEdit* txtBlue = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdApply = nullptr;
    PictureBox* picColorBox = nullptr;
    // This window's own dialog control, used for the colour dialog.
    CommonDialog CommonDialog1;

protected:
    void showEvent(QShowEvent* event) override;
    // The window has no close box; a window manager that offers one anyway is ignored.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    void PartChanged();
    void PlaceBesideOwner(QWidget* owner);

    PictureSurface m_Pallet;
    PictureSurface m_picColor;
    bool m_shownOnce = false;
    QPoint m_cell; // x: column, y: row
};

// The one Colors window; created on first use, owned by the main window.
frmColors& ColorsForm();
bool ColorsFormExists();
