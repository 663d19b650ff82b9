// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Commands of the main window: Start and Clear, menus, toolbar, printing and the other windows.
#include "mainwindow/frmMain.h"

#include "canvas/FramePacer.h"
#include "canvas/PictureBox.h"
#include "canvas/ReportCommand.h"
#include "canvas/mdlPrint.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "core/ParameterRecord.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmCustomPos.h"
#include "dialogs/frmExamples.h"
#include "dialogs/frmResize.h"
#include "dialogs/frmRuns.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/OleColor.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Builds the menus and the toolbar, runs and clears drawings, prints, and opens the other windows.
// Toolbar buttons and their drop-down items carry text keys, which Dispatch looks up in one of two
// tables to call the same handlers the menu commands are named for. cmdStart_Click serves as both
// Start and Stop, with the button's caption as the state between them. It draws a run, then
// appends a parameter record to the history in the shared application state; cmdClear_Click
// empties that history and the report command passes it on. The toolbar needs CoolBar1 to exist
// before it is built.
QIcon ToolbarPicture(int index)
{
    static const char* const kNames[] = {"01-new",  "02-load",     "03-save",     "04-copy", "05-print", "06-undo",
                                         "07-redo", "08-position", "09-examples", "10-zoom", "11-about"};
    // Picture numbers count from 1, so 1 picks "01-new" and 11 picks "11-about"; 0 or 12 would
    // read outside the array.
    return QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(kNames[index - 1])));
}

// The menu owns the action it returns. An empty shortcut, the default, leaves the item without a
// key.
QAction* MenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = QKeySequence())
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

void frmMain::BuildMenus()
{
    // The letter after & is the item's access key and has to stay unique within its menu. Tools,
    // for one, already uses a, u, r, o, z, p, l and c.
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileNew = MenuItem(mnuFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuLoad = MenuItem(mnuFile, QStringLiteral("&Load"), QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuFile->addSeparator();
    mnuFileSave = MenuItem(mnuFile, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = MenuItem(mnuFile, QStringLiteral("Save &as..."));
    mnuFileExport = MenuItem(mnuFile, QStringLiteral("Expor&t..."));
    mnuFile->addSeparator();
    mnuFilePrint = MenuItem(mnuFile, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFilePrintSetup = MenuItem(mnuFile, QStringLiteral("Print set&up..."));
    mnuFile->addSeparator();
    mnuFiuleExit = MenuItem(mnuFile, QStringLiteral("&Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEditUndo = MenuItem(mnuEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuEditRedo = MenuItem(mnuEdit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // The keys other editors use work too; the menu shows the first of each list.
    mnuEditUndo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::CTRL | Qt::Key_Z)});
    // setShortcuts replaces the key given to MenuItem, so that key has to be repeated. Its place
    // at the front matters: shortcut() returns the first entry, and MenuShortcutsFirst compares
    // that one alone, so Ctrl+R is claimed ahead of a focused control while Ctrl+Y is not.
    mnuEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                               QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Nothing has been drawn yet. The toolbar's Undo and Redo are separate actions and are
    // disabled on their own at the end of BuildToolbar.
    mnuEditUndo->setEnabled(false);
    mnuEditRedo->setEnabled(false);

    QMenu* mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuToolsExamples = MenuItem(mnuTools, QStringLiteral("Ex&amples..."));
    mnuToolsRuns = MenuItem(mnuTools, QStringLiteral("R&uns..."));
    mnuToolsColors = MenuItem(mnuTools, QStringLiteral("Colo&rs"));
    mnuTools->addSeparator();
    QMenu* mnuToolsPosition = mnuTools->addMenu(QStringLiteral("P&osition"));
    mnuToolsPositionNew = MenuItem(mnuToolsPosition, QStringLiteral("New posit&ion"));
    mnuToolsPositionCustom = MenuItem(mnuToolsPosition, QStringLiteral("C&ustom..."));
    mnutoolsPositionCenter = MenuItem(mnuToolsPosition, QStringLiteral("&Center picture"));
    mnuToolsResize = MenuItem(mnuTools, QStringLiteral("Resi&ze..."));
    mnuTools->addSeparator();
    mnuToolsReport = MenuItem(mnuTools, QStringLiteral("Save re&port"));
    mnuTools->addSeparator();
    // "o" belongs to Position.
    mnuToolsShowOutline = MenuItem(mnuTools, QStringLiteral("Show out&line"));
    mnuToolsShowOutline->setCheckable(true);
    mnuToolsShowCircles = MenuItem(mnuTools, QStringLiteral("Show &circles"));
    // isChecked() can report the user's choice only on a checkable action, and the circle display
    // reads its setting from there.
    mnuToolsShowCircles->setCheckable(true);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpAbout = MenuItem(mnuHelp, QStringLiteral("&About"), QKeySequence(Qt::CTRL | Qt::Key_H));

    // Never on the menu bar: the canvas's popup.
    mnurefresh = new QMenu(QStringLiteral("refresh"), this);
    mnuRefreshRefresh = mnurefresh->addAction(QStringLiteral("Refresh"));
    mnurefresh->addSeparator();
    mnuRefresPos = mnurefresh->addAction(QStringLiteral("Position: center picture"));
}

void frmMain::BuildToolbar()
{
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar1"), CoolBar1);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setMovable(false);
    Toolbar1->setContentsMargins(0, 0, 0, 0);
    Toolbar1->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 1px; padding: 0px; }"
                                           "QToolButton { padding: 0px 2px; }"));

    // Here index is the place on the bar counted from 1 with separators included, key is the text
    // Toolbar1_ButtonClick looks up, and picture is the number ToolbarPicture takes. The two
    // numbers drift apart: About stands at 13 but uses picture 11.
    struct ButtonDesign {
        int index;
        const char* caption;
        const char* key;
        int picture;
    };
    // Rows must rise by index, since the loop below only moves forward. A gap in the numbers
    // becomes a separator.
    static const ButtonDesign kButtons[] = {
        {1, "New", "new", 1},          {2, "Load", "load", 2},          {4, "Save", "save", 3},
        {5, "Print", "print", 5},      {7, "Undo", "undo", 6},          {8, "Redo", "redo", 7},
        {10, "Position", "setpos", 8}, {11, "Examples", "examples", 9}, {13, "About", "about", 11},
    };
    int next = 1;
    for (const ButtonDesign& b : kButtons) {
        // Fills the gap up to the button's place. After Load at 2, next is 3; Save wants 4, so one
        // separator goes in at 3. Print at 5 follows Save directly and gets none.
        for (; next < b.index; ++next)
            Toolbar1->addSeparator();
        QAction* button = Toolbar1->addAction(ToolbarPicture(b.picture), QString::fromLatin1(b.caption));
        const QString key = QString::fromLatin1(b.key);
        button->setData(key);
        // The key is captured by value, because the loop's string is gone by the time the button
        // is pressed.
        connect(button, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        // Stored under the bar index, so the array must reach 13. The separator places 3, 6, 9 and
        // 12 are not written here.
        Toolbar1Buttons[static_cast<size_t>(b.index)] = button;
        next = b.index + 1;
    }

    // Drop-down buttons: the main part clicks the button, the arrow opens the items.
    auto addItems = [this](int index, std::initializer_list<std::pair<const char*, const char*>> items) {
        // Looks the button up by bar index, so this can only run after the loop above has stored
        // it.
        QAction* button = Toolbar1Buttons[static_cast<size_t>(index)];
        // QAction::setMenu takes no ownership; the window as parent is what frees the menu.
        auto* menu = new QMenu(this);
        for (const auto& [caption, keyText] : items) {
            QAction* item = menu->addAction(QString::fromLatin1(caption));
            const QString key = QString::fromLatin1(keyText);
            item->setData(key);
            // Items report to the second table, not the buttons' one, so a key such as "print" may
            // occur in both.
            connect(item, &QAction::triggered, this, [this, key] { Toolbar1_ButtonMenuClick(key); });
        }
        button->setMenu(menu);
        if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(button)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    };
    addItems(5, {{"Print", "print"}, {"Print setup", "print setup"}});
    addItems(10, {{"New posi&tion", "new pos"}, {"C&ustom...", "custom pos"}, {"&Center picture", "center pos"}});

    Toolbar1Buttons[7]->setEnabled(false);
    Toolbar1Buttons[8]->setEnabled(false);
}

namespace {
using Handler = void (frmMain::*)();

// Runs the handler of an exact key; any other key does nothing.
void Dispatch(frmMain& form, const std::initializer_list<std::pair<const char*, Handler>>& table, const QString& key)
{
    for (const auto& [name, handler] : table) {
        // The whole key is compared and case counts, so "print setup" is not taken for "print",
        // nor "Print" for "print".
        if (key == QLatin1String(name)) {
            (form.*handler)();
            return;
        }
    }
}
} // namespace

void frmMain::Toolbar1_ButtonClick(const QString& key)
{
    // Handlers are called directly, not through the menu's actions. A disabled menu item therefore
    // does not hold back its toolbar button, which needs its own setEnabled.
    Dispatch(*this,
             {
                 {"setpos", &frmMain::mnuToolsPositionNew_Click},
                 {"save", &frmMain::mnuFileSave_Click},
                 {"examples", &frmMain::mnuToolsExamples_Click},
                 {"about", &frmMain::mnuHelpAbout_Click},
                 {"load", &frmMain::mnuLoad_Click},
                 {"print", &frmMain::mnuFilePrint_Click},
                 {"undo", &frmMain::mnuEditUndo_Click},
                 {"redo", &frmMain::mnuEditRedo_Click},
                 {"new", &frmMain::mnuFileNew_Click},
             },
             key);
}

void frmMain::Toolbar1_ButtonMenuClick(const QString& key)
{
    Dispatch(*this,
             {
                 {"print", &frmMain::mnuFilePrint_Click},
                 {"print setup", &frmMain::mnuFilePrintSetup_Click},
                 {"new pos", &frmMain::mnuToolsPositionNew_Click},
                 {"custom pos", &frmMain::mnuToolsPositionCustom_Click},
                 {"center pos", &frmMain::mnutoolsPositionCenter_Click},
             },
             key);
}

// ---- Start and Clear

void frmMain::cmdStart_Click()
{
    ApplicationState& app = App();
    m_Pic.SetScaleMode(PictureSurface::kScalePixels);
    m_Pic1.SetScaleMode(PictureSurface::kScalePixels);
    app.IsModified = kTrue;
    // The caption is the running flag, so this text must match the one set below to the letter. A
    // click during a run ends here: it raises the stop flags and returns, leaving the earlier
    // call, still drawing, to finish and record the run.
    if (cmdStart->text() == QStringLiteral("Stop")) {
        app.StopRequested = kTrue;
        m_stopAll = true;
        return;
    }
    // Taken before the run puts anything on the canvas, so it holds the state from before the
    // drawing.
    TakeRunSnapshot();
    // An earlier Stop leaves this at kTrue, so it is cleared before drawing begins.
    app.StopRequested = kFalse;
    // Has to change before the drawing call, or a click during the run would start a second one
    // instead of stopping the first.
    cmdStart->setText(QStringLiteral("Stop"));
    const int16_t width = m_Pic.DrawWidth();
    m_Pic.SetAutoRedraw(false);
    HideOutlineForRun();
    // A pen one unit wide takes the pixel routine; other widths go through the pen.
    if (width == 1)
        mdlGyrano::DrawCurvePixels(*this);
    else
        mdlGyrano::DrawCurvePen(*this);

    // The record is built after the run, from the controls as they stand now. The
    // history keeps every run: a count that wrapped to nothing would lose them.
    app.HistoryCount = app.HistoryCount + 1;
    // The count is raised first and then used as the index, so the first run goes from 0 to 1 and
    // lands in History[1]. StopRequested is not tested here, so a stopped run is recorded like a
    // full one.
    RedimHistory(app.HistoryCount);
    ParameterRecordFields fields;
    // The record holds 16-bit values, so the ranges of these scroll bars must stay within 32767.
    fields.firstRadius = static_cast<int16_t>(HScroll2->value());
    fields.secondRadius = static_cast<int16_t>(HScroll3->value());
    fields.innerOffset = static_cast<int16_t>(HScroll4->value());
    fields.penColor = m_PicPenColor.BackColor();
    fields.backgroundColor = m_PicBGrColor.BackColor();
    fields.penWidthText = Text1->text();
    const int16_t mode = m_Pic.ScaleMode();
    // CenterX and CenterY are pixels, so converting from the canvas's mode is right only while
    // that mode is still pixels. At 15 twips to the pixel, a centre at 400 is recorded as 6000.
    // This is why the return to twips waits until the record is built.
    fields.positionX = ScaleX(static_cast<float>(app.CenterX), mode, MeasurementUnits::kTwips);
    fields.positionY = ScaleY(static_cast<float>(app.CenterY), mode, MeasurementUnits::kTwips);
    fields.sizeX = ScaleX(m_Pic.ScaleWidth(), mode, MeasurementUnits::kTwips);
    fields.sizeY = ScaleY(m_Pic.ScaleHeight(), mode, MeasurementUnits::kTwips);
    fields.graphicLevel = ShownGraphicLevel(HScroll1->value());
    app.History[app.HistoryCount] = BuildParameterRecord(fields);
    m_shadow.RecordLatestRun(app.History[app.HistoryCount]);

    frmMain_Paint();
    // The finished drawing is on screen when the run returns, not a frame later.
    FramePacer::Instance().ShowNow();
    // Both surfaces leave pixel mode together, as they entered it.
    m_Pic.SetScaleMode(PictureSurface::kScaleTwips);
    m_Pic1.SetScaleMode(PictureSurface::kScaleTwips);
    EnUndo(true);
    ShowOutlineAfterRun();
    // The turns were held back while the run drew them: together they are one change.
    Changes().Announce();
}

void frmMain::cmdClear_Click()
{
    ApplicationState& app = App();
    // The snapshot must come before the clearing below, while the old picture is still there.
    TakeSnapshot(m_Picture1);
    // Two boxes cleared to the same plain fill share one buffer, so that a run writes each
    // pixel once, until either is drawn on alone.
    const bool alike = m_Pic.Picture().isNull() && m_Pic1.Picture().isNull()
                       && m_Pic.BackColor() == m_Pic1.BackColor()
                       && m_Pic.PersistentImage().size() == m_Pic1.PersistentImage().size();
    // Cleared before m_Pic, because ClsAs takes the already cleared m_Pic1 as its model.
    m_Pic1.Cls();
    if (alike)
        m_Pic.ClsAs(m_Pic1);
    else
        m_Pic.Cls();
    m_shadow.Cls();
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    // Count and array are emptied together, so the next run starts again at History[1].
    RedimHistory(0, false);
}

// ---- Printing, the report and the other windows

void frmMain::mnuFilePrint_Click()
{
    float x = 0;
    float y = 0;
    // A print that did nothing must not pass for one that printed.
    QString error;
    // Comes before the print, which reads m_Pic1 as it stands at that moment.
    FinishRebuild();
    mdlPrint::PrintPictureToFit(m_Pic1, x, y, &error);
    if (!error.isEmpty())
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmMain::mnuFilePrintSetup_Click()
{
    mdlPrint::PrintSetup(this);
}

void frmMain::mnuToolsExamples_Click()
{
    ExamplesForm().ShowOwnedBy(this);
}

void frmMain::mnuToolsRuns_Click()
{
    RunsForm().ShowOwnedBy(this);
}

void frmMain::mnuToolsColors_Click()
{
    ColorsForm().TakeKeyboard();
}

void frmMain::mnuToolsPositionCustom_Click()
{
    ShowCustomPosDialog(this);
}

void frmMain::mnuToolsResize_Click()
{
    ShowResizeDialog(this);
    // Repaints whatever the dialog's outcome, since no result is looked at.
    frmMain_Paint();
}

void frmMain::mnuToolsReport_Click()
{
    // Records start at index 1, so the count is also the index of the latest one; after a Clear it
    // is 0.
    SaveReport(CommonDialog1(), this, App().FileName, App().History, App().HistoryCount);
}

void frmMain::mnuHelpAbout_Click()
{
    ShowAboutBox(this);
}
