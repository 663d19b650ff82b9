// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Parameter controls, the progress box and the colour buttons of the main window.
#include "mainwindow/frmMain.h"

#include "core/AppState.h"
#include "dialogs/frmColors.h"
#include "mainwindow/BarValueEditor.h"
#include "mainwindow/ColorButton.h"
#include "platform/EventPump.h"
#include "platform/KeyPressFilter.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

#include <cmath>
#include <iterator>
#include <tuple>

// Connects the bars, buttons, pen width box and menu actions to their handlers, and defines the
// handlers that carry a changed control into captions, application state and drawing surfaces. The
// pen width has one path: the two step buttons change the box's text, and the box's change handler
// sets the width on the surfaces. The radii and the inner offset are not copied to application
// state; a run collects them from the bars through ReadRunInputs. The controls must exist before
// ConnectHandlers runs, and a value set earlier does not reach these handlers.
void frmMain::ConnectHandlers()
{
    // Change handlers run for the program's own changes too, and while a thumb is dragged.
    connect(HScroll1, &QScrollBar::valueChanged, this, &frmMain::HScroll1_Change);
    connect(HScroll2, &QScrollBar::valueChanged, this, &frmMain::HScroll2_Change);
    connect(HScroll3, &QScrollBar::valueChanged, this, &frmMain::HScroll3_Change);
    connect(HScroll4, &QScrollBar::valueChanged, this, &frmMain::HScroll4_Change);
    // The window shows 17 minus the graphic-level bar: that is the number typed too.
    const std::tuple<QScrollBar*, QWidget*, const char*, const char*, bool> editors[] = {
        {HScroll1, Label3, "HScroll1", "Graphic level value", true},
        {HScroll2, Frame4, "HScroll2", "Radius of the first circle value", false},
        {HScroll3, Frame5, "HScroll3", "Radius of the second circle value", false},
        {HScroll4, Frame6, "HScroll4", "Inner offset value", false},
    };
    // The index ties each editor to its bar, so BarEditors[0] belongs to HScroll1 and
    // BarEditors[3] to HScroll4. BarEditors needs room for the whole table.
    for (size_t i = 0; i < std::size(editors); ++i) {
        const auto& [bar, caption, name, field, mirrored] = editors[i];
        bar->setObjectName(QLatin1String(name));
        BarEditors[i] = new BarValueEditor(bar, caption, QLatin1String(field), mirrored);
    }
    connect(BtnEnh1, &QPushButton::clicked, this, &frmMain::BtnEnh1_Click);
    connect(BtnEnh2, &QPushButton::clicked, this, &frmMain::BtnEnh2_Click);
    connect(BtnEnh3, &QPushButton::clicked, this, &frmMain::BtnEnh3_Click);
    connect(BtnEnh4, &QPushButton::clicked, this, &frmMain::BtnEnh4_Click);
    // textChanged also fires when code calls setText with a different text, which the pen width
    // buttons depend on; textEdited would miss that.
    connect(Text1, &QLineEdit::textChanged, this, &frmMain::Text1_Change);
    new KeyPressFilter(Text1, 1, [this](int& keyAscii) { Text1_KeyPress(keyAscii); });
    connect(cmdStart, &QPushButton::clicked, this, &frmMain::cmdStart_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmMain::cmdClear_Click);

    connect(mnuFileNew, &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(mnuLoad, &QAction::triggered, this, &frmMain::mnuLoad_Click);
    connect(mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmMain::mnuFileSaveAs_Click);
    connect(mnuFileExport, &QAction::triggered, this, &frmMain::mnuFileExport_Click);
    connect(mnuFilePrint, &QAction::triggered, this, &frmMain::mnuFilePrint_Click);
    connect(mnuFilePrintSetup, &QAction::triggered, this, &frmMain::mnuFilePrintSetup_Click);
    connect(mnuFiuleExit, &QAction::triggered, this, &frmMain::mnuFiuleExit_Click);
    connect(mnuEditUndo, &QAction::triggered, this, &frmMain::mnuEditUndo_Click);
    connect(mnuEditRedo, &QAction::triggered, this, &frmMain::mnuEditRedo_Click);
    connect(mnuToolsExamples, &QAction::triggered, this, &frmMain::mnuToolsExamples_Click);
    connect(mnuToolsRuns, &QAction::triggered, this, &frmMain::mnuToolsRuns_Click);
    connect(mnuToolsColors, &QAction::triggered, this, &frmMain::mnuToolsColors_Click);
    connect(mnuToolsPositionNew, &QAction::triggered, this, &frmMain::mnuToolsPositionNew_Click);
    connect(mnuToolsPositionCustom, &QAction::triggered, this, &frmMain::mnuToolsPositionCustom_Click);
    connect(mnutoolsPositionCenter, &QAction::triggered, this, &frmMain::mnutoolsPositionCenter_Click);
    connect(mnuToolsResize, &QAction::triggered, this, &frmMain::mnuToolsResize_Click);
    connect(mnuToolsReport, &QAction::triggered, this, &frmMain::mnuToolsReport_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    connect(mnuRefreshRefresh, &QAction::triggered, this, &frmMain::mnuRefreshRefresh_Click);
    connect(mnuRefresPos, &QAction::triggered, this, &frmMain::mnuRefresPos_Click);
}

// The state keeps the raw bar value while both captions show the mirrored one: a bar at 5 stores 5
// and shows 12.
void frmMain::HScroll1_Change()
{
    App().GraphicLevel = static_cast<float>(HScroll1->value());
    const QString text = QStringLiteral("Graphic level: ") + QString::number(ShownGraphicLevel(HScroll1->value()));
    Panels[0]->setText(text);
    Label3->setText(text);
}

// Only the title follows the bar here. The radius itself is read from the bar by ReadRunInputs.
void frmMain::HScroll2_Change()
{
    Frame4->setTitle(QStringLiteral("Radius of the first circle ") + QString::number(HScroll2->value()));
}

void frmMain::HScroll3_Change()
{
    Frame5->setTitle(QStringLiteral("Radius of the second circle ") + QString::number(HScroll3->value()));
}

void frmMain::HScroll4_Change()
{
    Frame6->setTitle(QStringLiteral("Inner Offset ") + QString::number(HScroll4->value()));
}

void frmMain::BtnEnh1_Click()
{
    ApplicationState& app = App();
    // 9 is the limit because the box holds a single digit: Text1_Change would take "10" for an
    // empty box and fall back to 1.
    if (app.PenWidth >= 9)
        return;
    app.PenWidth = static_cast<int16_t>(app.PenWidth + 1);
    // setText runs Text1_Change before it returns, and that call applies the new width to the
    // surfaces and redraws the sample.
    Text1->setText(QString::number(app.PenWidth));
}

void frmMain::BtnEnh2_Click()
{
    ApplicationState& app = App();
    // An empty box counts as width 1, so this button then does nothing and the box stays empty.
    if (app.PenWidth <= 1)
        return;
    app.PenWidth = static_cast<int16_t>(app.PenWidth - 1);
    Text1->setText(QString::number(app.PenWidth));
}

// Refuses a key by setting its code to 0. Code 8 is Backspace, kept so that the digit can be
// removed; '0' is refused because the width starts at 1.
void frmMain::Text1_KeyPress(int& keyAscii)
{
    if (!((keyAscii >= '1' && keyAscii <= '9') || keyAscii == 8))
        keyAscii = 0;
}

void frmMain::Text1_Change()
{
    ApplicationState& app = App();
    const QString text = Text1->text();
    // Only one digit 1..9 can be typed; anything pasted counts as an empty box.
    const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9');
    // Subtracting the code of '0' turns the character into its number, so "7" gives 7, while "",
    // "0" and "12" give 1.
    const int16_t width = digit ? static_cast<int16_t>(text.at(0).unicode() - '0') : int16_t{1};
    // The sample surface needs its new width before DrawPenWidthSample, which reads it back for
    // the line's length.
    m_PicLine.SetDrawWidth(width);
    app.PenWidth = width;
    DrawPenWidthSample();
    m_Pic.SetDrawWidth(app.PenWidth);
    m_Pic1.SetDrawWidth(app.PenWidth);
}

void frmMain::DrawPenWidthSample()
{
    m_PicLine.Cls();
    const float y = m_PicLine.ScaleHeight() / 2;
    // The line ends one pen width beyond the right edge, so that its end is out of sight: with a
    // scale width of 100 and a pen of 9 it runs to 109.
    m_PicLine.Line(0, y, m_PicLine.ScaleWidth() + m_PicLine.DrawWidth(), y, m_PicLine.ForeColor());
}

// Takes the percentage of the current run. While DrawAll is active it is folded into the whole
// series: with 4 steps, 1 of them done and the current one at 60, the bar shows (100 + 60) / 4 =
// 40.
void frmMain::NewValue(int32_t value)
{
    // Draw all shows one bar over all its steps.
    if (m_stepsAll > 0)
        value = static_cast<int32_t>(std::lrint((m_stepsDone * 100.0 + value) / m_stepsAll));
    PictureSurface& box = m_picProgress;
    if (!box.AutoRedraw())
        box.SetAutoRedraw(true);
    box.Cls();
    // With a scale width of 100 one horizontal unit is one percent, so the value serves directly
    // as the bar's right edge and 50 is the middle for the text. It must be set before the text is
    // measured.
    box.SetScaleWidth(100);
    box.SetDrawMode(PictureSurface::kDrawModeNotXorPen);
    // Zero prints as a bare percent sign.
    const QString text = (value != 0 ? QString::number(value) : QString()) + QStringLiteral("%");
    box.SetCurrentX(50 - box.TextWidth(text) / 2);
    box.SetCurrentY((box.ScaleHeight() - box.TextHeight(text)) / 2);
    box.Print(text);
    // The bar goes over the text already printed. The not-xor pen combines with what lies beneath,
    // so black text on white stays readable: white takes the pen's colour and black its
    // complement.
    box.Line(0, 0, static_cast<float>(value), box.ScaleHeight(), 0xFF0000, PictureSurface::LineKind::FilledBox);
    box.Refresh();
}

// Marking one button unmarks the other, so the marks show which colour is being chosen. Pressing
// the marked button again leaves the marks alone but still loads the box's colour and shows the
// form.
void frmMain::ChooseColorTarget(ColorButton* button, ColorButton* other, PictureSurface& box)
{
    if (button->MarkingColor() == ColorButton::kUnmarked) {
        button->SetMarkingColor(ColorButton::kMarked);
        other->SetMarkingColor(ColorButton::kUnmarked);
    }
    // The pointer refers to a surface of this window and does not own it.
    App().ColorTarget = &box;
    ColorsForm().GetColors(box.BackColor());
    ColorsForm().ShowAgain();
}

void frmMain::BtnEnh3_Click()
{
    ChooseColorTarget(BtnEnh3, BtnEnh4, m_PicPenColor);
}

void frmMain::BtnEnh4_Click()
{
    ChooseColorTarget(BtnEnh4, BtnEnh3, m_PicBGrColor);
}

// The values are filled in by position, so their order must match the fields of RunInputs. The bar
// ranges must fit 16 bits, or the casts would change the values.
RunInputs frmMain::ReadRunInputs()
{
    return {static_cast<int16_t>(HScroll2->value()), static_cast<int16_t>(HScroll3->value()),
            static_cast<int16_t>(HScroll4->value()), m_PicPenColor.BackColor()};
}

void frmMain::SetMousePointer(int16_t pointer)
{
    m_mousePointer = pointer;
    // Only the hourglass has a cursor of its own here. Other values are remembered in
    // m_mousePointer but drop the window's cursor setting.
    if (pointer == mdlGyrano::kPointerHourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmMain::SetStartCaption(const QString& caption)
{
    cmdStart->setText(caption);
}

void frmMain::ClearProgress()
{
    m_picProgress.Cls();
}

void frmMain::SetDrawingTimeText(const QString& text)
{
    Panels[1]->setText(text);
}

void frmMain::PumpEvents()
{
    EventPump::PumpEvents();
}
