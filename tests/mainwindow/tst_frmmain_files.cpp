// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "mainwindow/MainWindowFixture.h"

#include "canvas/PictureFile.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmExamples.h"
#include "mainwindow/ColorButton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

namespace {
using Kind = CommonDialog::Kind;

} // namespace

// Drives a live frmMain through its menu actions, toolbar keys, buttons and shortcuts, then
// compares the application state, both canvases and the files on disk with what the command should
// leave. A test starts the window through the fixture, queues the answers for message boxes and
// file dialogs, triggers a command and reads back what the fixture recorded. Answers have to be
// queued first, because the boxes and dialogs run inside the triggering call. The fixture is torn
// down after each row, while the temporary folder is shared by the whole run.
class TestMainFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test, so the application is prepared before any
    // window exists.
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Runs before each test and each data row; a failed check here keeps the test body from
    // running without a folder to write to.
    void init() { QVERIFY(dir.isValid()); }
    // Runs after each test and data row even if a failed check left the body early, which is why
    // the tests do no teardown of their own.
    void cleanup() { fixture.TearDown(); }
    void menusAndToolbar();
    void toolbarDispatch();
    void everyToolbarKey_data();
    void everyToolbarKey();
    void shortcutsFollowEnablement();
    void commandsOpenTheirWindows();
    void undoRedoSequence();
    void newChangeEndsRedo_data();
    void newChangeEndsRedo();
    void undoAfterClearAndBackground();
    void undoAfterCanvasGrew();
    void fileStates();
    void saveAsRefusesOtherNames_data();
    void saveAsRefusesOtherNames();
    void saveAsProposesABitmapName();
    void yesThenUnsavedStopsTheCommand_data();
    void yesThenUnsavedStopsTheCommand();
    void saveQuestionOfNewAndLoad_data();
    void saveQuestionOfNewAndLoad();
    void saveLoadRoundTrip();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveIntoReadOnlyFolder();
    void saveOverLoadedPictureGoesThroughSaveAs();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void fileArgumentLoadsAtStart_data();
    void fileArgumentLoadsAtStart();
    void loadedPictureUnderCurves();
    void commandsBetweenTurns();
    void dialogKeepsItsProperties();
    void realFileDialogs();

private:
    // Only builds a path inside the temporary folder: nothing is created or checked. Tests use
    // this to name files in folders that do not exist, so that a write fails.
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Its lists dialogs, modals and boxes grow during a test, so a test that checks only its
    // latest command clears them first. Its answers, dialogAnswer and modalAnswer go the other way
    // and decide how the next questions end.
    MainWindowFixture fixture;
    // One folder serves all tests and rows, so a file written by one row is still there for the
    // next.
    QTemporaryDir dir;
};

// Pins the captions, shortcuts and dispatch keys. The data strings on the toolbar actions are the
// keys that the two toolbar click methods take, so a changed key breaks a button even when its
// caption still looks right.
void TestMainFiles::menusAndToolbar()
{
    frmMain& f = fixture.StartUp();
    QStringList menus;
    for (QAction* a : f.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Tools", "&Help"}));
    // An empty key sequence in this table is an expectation too: the item must have no shortcut.
    const struct {
        QAction* item;
        const char* caption;
        QKeySequence key;
    } items[] = {
        {f.mnuFileNew, "&New", QKeySequence(QStringLiteral("Ctrl+N"))},
        {f.mnuLoad, "&Load", QKeySequence(QStringLiteral("Ctrl+L"))},
        {f.mnuFileSave, "&Save", QKeySequence(QStringLiteral("Ctrl+S"))},
        {f.mnuFileSaveAs, "Save &as...", QKeySequence()},
        {f.mnuFilePrint, "&Print", QKeySequence(QStringLiteral("Ctrl+P"))},
        {f.mnuFilePrintSetup, "Print set&up...", QKeySequence()},
        {f.mnuFiuleExit, "&Exit", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {f.mnuEditUndo, "&Undo", QKeySequence(QStringLiteral("Ctrl+U"))},
        {f.mnuEditRedo, "&Redo", QKeySequence(QStringLiteral("Ctrl+R"))},
        {f.mnuToolsExamples, "Ex&amples...", QKeySequence()},
        {f.mnuToolsColors, "Colo&rs", QKeySequence()},
        {f.mnuToolsPositionNew, "New posit&ion", QKeySequence()},
        {f.mnuToolsPositionCustom, "C&ustom...", QKeySequence()},
        {f.mnutoolsPositionCenter, "&Center picture", QKeySequence()},
        {f.mnuToolsResize, "Resi&ze...", QKeySequence()},
        {f.mnuToolsReport, "Save re&port", QKeySequence()},
        {f.mnuHelpAbout, "&About", QKeySequence(QStringLiteral("Ctrl+H"))},
        {f.mnuRefreshRefresh, "Refresh", QKeySequence()},
        {f.mnuRefresPos, "Position: center picture", QKeySequence()},
    };
    for (const auto& i : items) {
        QCOMPARE(i.item->text(), QString::fromLatin1(i.caption));
        QCOMPARE(i.item->shortcut(), i.key);
    }
    // The popup is never on the menu bar.
    QVERIFY(!f.menuBar()->actions().contains(f.mnurefresh->menuAction()));

    // The toolbar is flattened to "caption=key" with "-" for a separator. Counting from 1 with
    // separators included gives the indices used with Toolbar1Buttons: Save is 4, Print 5, Undo 7,
    // Redo 8 and Position 10.
    QStringList captions;
    for (QAction* a : f.Toolbar1->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->data().toString());
    QCOMPARE(captions, (QStringList{"New=new", "Load=load", "-", "Save=save", "Print=print", "-", "Undo=undo",
                                    "Redo=redo", "-", "Position=setpos", "Examples=examples", "-", "About=about"}));
    QStringList items5;
    for (QAction* a : f.Toolbar1Buttons[5]->menu()->actions())
        items5 << a->text() + QLatin1Char('=') + a->data().toString();
    QCOMPARE(items5, (QStringList{"Print=print", "Print setup=print setup"}));
    // The captions carry an access key here, "New posi&tion", and differ from the menu bar's "New
    // posit&ion", so the two menus are compared with separate texts.
    QStringList items10;
    for (QAction* a : f.Toolbar1Buttons[10]->menu()->actions())
        items10 << a->text() + QLatin1Char('=') + a->data().toString();
    QCOMPARE(items10, (QStringList{"New posi&tion=new pos", "C&ustom...=custom pos", "&Center picture=center pos"}));
}

void TestMainFiles::toolbarDispatch()
{
    frmMain& f = fixture.StartUp();
    // "Position" switches new-position mode on, by the button or its drop-down item.
    f.Toolbar1Buttons[10]->trigger();
    QCOMPARE(App().NewPositionMode, kTrue);
    // Reset by hand, since otherwise the next check would pass on the value left by the button.
    App().NewPositionMode = kFalse;
    f.Toolbar1_ButtonMenuClick(QStringLiteral("new pos"));
    QCOMPARE(App().NewPositionMode, kTrue);
    // Keys are exact; anything else does nothing.
    App().NewPositionMode = kFalse;
    // Differs from the valid key only in letter case, so a comparison that ignores case would
    // switch the mode on and fail the next line.
    f.Toolbar1_ButtonClick(QStringLiteral("SetPos"));
    QCOMPARE(App().NewPositionMode, kFalse);
    // Save on the toolbar is Save: at start-up it asks for a name.
    f.Toolbar1Buttons[4]->trigger();
    // Comparing the whole list also shows that no other file dialog was opened on the way.
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
}

// The dropDown column selects which of the two click methods gets the key, and trace names the
// effects that everyToolbarKey must find afterwards. An empty trace means that none of the effects
// it looks for may appear.
void TestMainFiles::everyToolbarKey_data()
{
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("trace");
    QTest::newRow("setpos") << false << "setpos" << QStringList{"position"};
    QTest::newRow("save") << false << "save" << QStringList{"dialog Save"};
    QTest::newRow("load") << false << "load" << QStringList{"dialog Open"};
    QTest::newRow("new") << false << "new" << QStringList{"modal frmResize"};
    QTest::newRow("examples") << false << "examples" << QStringList{"examples"};
    QTest::newRow("about") << false << "about" << QStringList{"modal frmAbout"};
    // The key goes straight to the click method, past the disabled action, so Undo runs although
    // nothing was drawn and Redo becomes available. The redo row is its mirror image. Through the
    // shortcut, the same command does nothing at start-up.
    QTest::newRow("undo") << false << "undo" << QStringList{"redo on"};
    QTest::newRow("redo") << false << "redo" << QStringList{"undo on"};
    // The trace has no entry for message boxes, so the complaint about a missing printer does not
    // show here; commandsOpenTheirWindows checks it.
    QTest::newRow("print") << false << "print" << QStringList{};
    QTest::newRow("keys are exact") << false << "SetPos" << QStringList{};
    QTest::newRow("menu: print") << true << "print" << QStringList{};
    QTest::newRow("menu: print setup") << true << "print setup" << QStringList{"dialog Printer"};
    QTest::newRow("menu: new pos") << true << "new pos" << QStringList{"position"};
    QTest::newRow("menu: custom pos") << true << "custom pos" << QStringList{"modal frmCustomPos"};
    QTest::newRow("menu: center pos") << true << "center pos" << QStringList{"centre"};
    // The two click methods have separate key sets: "setpos" belongs to the button and must do
    // nothing as a drop-down key, whereas "print" is known to both.
    QTest::newRow("menu: a button's key") << true << "setpos" << QStringList{};
}

// Sends one key and then collects the effects by looking at the recorded dialogs and the resulting
// state. The list is built in the fixed order of the checks below, not in the order of events, and
// must match exactly, so an extra side effect fails as surely as a missing one.
void TestMainFiles::everyToolbarKey()
{
    QFETCH(bool, dropDown);
    QFETCH(QString, key);
    QFETCH(QStringList, trace);
    frmMain& f = fixture.StartUp();
    // Gives the centring command something to change: any other value afterwards counts as
    // "centre".
    App().CenterX = 0;
    if (dropDown)
        f.Toolbar1_ButtonMenuClick(key);
    else
        f.Toolbar1_ButtonClick(key);
    QStringList seen;
    // Indexed by the numeric value of Kind, so the names must stay in the order of that
    // enumeration. A new kind needs a new entry here, or the lookup runs past the end.
    const char* kinds[] = {"Open", "Save", "Color", "Printer"};
    for (Kind kind : fixture.dialogs)
        seen << QStringLiteral("dialog ") + QLatin1String(kinds[int(kind)]);
    for (const QString& modal : fixture.modals)
        seen << QStringLiteral("modal ") + modal;
    if (App().NewPositionMode != kFalse)
        seen << QStringLiteral("position");
    if (f.mnuEditUndo->isEnabled())
        seen << QStringLiteral("undo on");
    if (f.mnuEditRedo->isEnabled())
        seen << QStringLiteral("redo on");
    if (App().CenterX != 0)
        seen << QStringLiteral("centre");
    // Existence is asked first, so ExamplesForm() is not touched in rows that never opened the
    // window.
    if (ExamplesFormExists() && ExamplesForm().isVisible())
        seen << QStringLiteral("examples");
    QCOMPARE(seen, trace);
}

// Checks that menu item and toolbar key lead to the same window, then follows report and print
// through both outcomes: nothing to report and then one record, no printer and then an output
// file.
void TestMainFiles::commandsOpenTheirWindows()
{
    frmMain& f = fixture.StartUp();
    f.mnuToolsResize->trigger();
    f.mnuToolsPositionCustom->trigger();
    f.Toolbar1_ButtonMenuClick(QStringLiteral("custom pos"));
    f.mnuHelpAbout->trigger();
    f.Toolbar1_ButtonClick(QStringLiteral("about"));
    // Modal windows are recorded in opening order. The two repeated names come from triggering the
    // same command once by menu and once by toolbar key.
    QCOMPARE(fixture.modals, (QStringList{"frmResize", "frmCustomPos", "frmCustomPos", "frmAbout", "frmAbout"}));
    // The examples window is modeless and stays beside the main window.
    f.Toolbar1_ButtonClick(QStringLiteral("examples"));
    QVERIFY(ExamplesFormExists());
    QVERIFY(ExamplesForm().isVisible());
    QCOMPARE(ExamplesForm().parentWidget(), &f);
    // The report asks for a file only when there is history, then writes it.
    f.mnuToolsReport->trigger();
    // Nothing has been drawn yet, so the report command must return without asking for a file.
    QVERIFY(fixture.dialogs.isEmpty());
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString report = Path(QStringLiteral("report.txt"));
    fixture.AnswerFile(report);
    f.mnuToolsReport->trigger();
    // One run leaves one record, at index 1, because index 0 is a spare slot. The report is
    // therefore that single record in Latin-1 with a CR LF ending, and the spare slot adds no
    // line.
    QCOMPARE(ReadAll(report), App().History[1].toLatin1() + "\r\n");
    // Printing with nowhere to print says why, from the menu and from the drop-down.
    f.mnuFilePrint->trigger();
    f.Toolbar1_ButtonMenuClick(QStringLiteral("print"));
    // One box from the menu and one from the drop-down key; both must carry the same text, style
    // and title.
    QCOMPARE(fixture.boxes.size(), 2);
    for (const MessageBox::Request& box : fixture.boxes) {
        QVERIFY2(box.prompt.startsWith(QLatin1String("No printer is installed.")), qPrintable(box.prompt));
        QCOMPARE(box.style, MessageBox::kCritical | MessageBox::kSystemModal);
        QCOMPARE(box.title, QStringLiteral("Tesmar_Gyrano"));
    }
    // With somewhere to print, Print prints at once: no dialog, no message.
    const QString pdf = Path(QStringLiteral("printed.pdf"));
    // Naming an output file gives the print somewhere to go, so the same command that failed above
    // can now succeed without a printer.
    mdlPrint::Printer().setOutputFileName(pdf);
    // The lists still hold the windows and boxes from the steps above; without clearing them, the
    // emptiness check after printing would fail.
    fixture.boxes.clear();
    fixture.dialogs.clear();
    fixture.modals.clear();
    f.mnuFilePrint->trigger();
    // QFileInfo reports size 0 for a file that does not exist, so this one check covers both a
    // missing and an empty PDF.
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(fixture.boxes.isEmpty() && fixture.dialogs.isEmpty() && fixture.modals.isEmpty());
}

// Goes through real key events instead of triggering the actions, so it covers the shortcut itself
// and the enabled state that guards it.
void TestMainFiles::shortcutsFollowEnablement()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    f.activateWindow();
    // Window shortcuts are matched only in the active window. Keys sent before activation would do
    // nothing, and the checks that expect no effect would pass for the wrong reason.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Nothing to undo yet: Ctrl+U does nothing.
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier);
    // An Undo that ran would have switched Redo on, so a disabled Redo shows that the key had no
    // effect.
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 1);
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(App().HistoryCount, 0);
    // Undo is now disabled: a second Ctrl+U changes nothing; Ctrl+R redoes.
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(App().HistoryCount, 0);
    QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(App().HistoryCount, 1);
    // Redo switched itself off when it ran, so a second press must not append the record again:
    // the count stays at 1 and does not reach 2.
    QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(App().HistoryCount, 1);
}

// Covers the single level of undo: two runs, then Undo and Redo toggling between their canvases,
// then a third run that makes Redo unavailable. After each step both surfaces, the history, the
// menu items and the toolbar buttons must agree.
void TestMainFiles::undoRedoSequence()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // Stored so that the test can show later that a run draws anything at all.
    const QImage blank = f.Pic1().Image();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage one = f.Pic1().Image();
    const QString firstRecord = App().History[1];
    // The runs need different settings: with two equal canvases, the steps below could not tell an
    // undone state from a redone one.
    f.HScroll2->setValue(80);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage two = f.Pic1().Image();
    const QString secondRecord = App().History[2];

    // One command and the full state expected right after it. The steps build on each other, so
    // their order matters.
    struct Step {
        QAction* command;
        QImage canvas;
        int count;
        bool undo;
        bool redo;
    };
    // Only the second run can be undone; then the two commands toggle.
    const Step steps[] = {
        {f.mnuEditUndo, one, 1, false, true},
        {f.mnuEditRedo, two, 2, true, false},
        {f.mnuEditUndo, one, 1, false, true},
        {f.mnuEditRedo, two, 2, true, false},
    };
    for (const Step& s : steps) {
        s.command->trigger();
        // Both surfaces are compared with the same image, because Undo and Redo have to keep Pic
        // and Pic1 in step.
        QCOMPARE(f.Pic1().PersistentImage(), s.canvas);
        QCOMPARE(f.Pic().PersistentImage(), s.canvas);
        QCOMPARE(App().HistoryCount, s.count);
        // The list holds the spare slot as well as the records, so a count of 1 goes with a size
        // of 2. Undo has to drop the record from the list, not just lower the count.
        QCOMPARE(App().History.size(), s.count + 1);
        QCOMPARE(f.mnuEditUndo->isEnabled(), s.undo);
        // Button 7 is Undo and button 8 is Redo; they must follow their menu items.
        QCOMPARE(f.Toolbar1Buttons[7]->isEnabled(), s.undo);
        QCOMPARE(f.mnuEditRedo->isEnabled(), s.redo);
        QCOMPARE(f.Toolbar1Buttons[8]->isEnabled(), s.redo);
        // Undo moves the second record here, and Redo appends it to the history without emptying
        // this field. The value is therefore the same after all four steps.
        QCOMPARE(App().RedoRecord, secondRecord);
        // Undo does not count as going back to a saved state: the drawing stays modified.
        QCOMPARE(App().IsModified, kTrue);
    }
    QCOMPARE(App().History[1], firstRecord);
    // If a run drew nothing, all the canvas comparisons above would hold for equal blank images
    // and prove nothing.
    QVERIFY(blank != one);

    // A run after Undo ends Redo: the undone canvas would replace the new run.
    f.mnuEditUndo->trigger();
    // After the Undo above, the history holds one record; this run makes it two. A Redo that still
    // worked would bring it to three and put the second canvas over the new one.
    f.HScroll2->setValue(30);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage third = f.Pic1().Image();
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QVERIFY(!f.Toolbar1Buttons[8]->isEnabled());
    // Triggered in spite of its disabled state; the count and the canvas below must not move.
    f.mnuEditRedo->trigger();
    QCOMPARE(App().HistoryCount, 2);
    QCOMPARE(f.Pic1().PersistentImage(), third);
}

// The names select the branch in newChangeEndsRedo; a name it does not know would fall into the
// background colour branch.
void TestMainFiles::newChangeEndsRedo_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a new run") << "run";
    QTest::newRow("Clear") << "clear";
    QTest::newRow("a new background colour") << "background";
}

// Start, Undo, then a change that takes an undo snapshot: Redo is off, its key and its
// button do nothing, and the changed canvas stays.
void TestMainFiles::newChangeEndsRedo()
{
    QFETCH(QString, change);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    f.mnuEditUndo->trigger();
    // Redo has to be on at this point, or finding it off after the change would say nothing about
    // the change.
    QVERIFY(f.mnuEditRedo->isEnabled());
    if (change == QLatin1String("run")) {
        f.HScroll2->setValue(30);
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    } else if (change == QLatin1String("clear")) {
        QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    } else {
        // The click opens the colour window, GetColors hands it the colour, and only the click on
        // Apply carries it over to the canvas, so these steps have to keep their order.
        QTest::mouseClick(f.BtnEnh4, Qt::LeftButton);
        ColorsForm().GetColors(0x4080C0);
        QTest::mouseClick(ColorsForm().cmdApply, Qt::LeftButton);
    }
    // Taken after the change and before the attempts to redo, so it is the picture that has to
    // survive them.
    const QImage changed = f.Pic1().Image();
    const int count = App().HistoryCount;
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QVERIFY(!f.Toolbar1Buttons[8]->isEnabled());
    // Only the new run has to leave Undo enabled. For Clear and the background colour, either
    // state passes.
    QVERIFY(f.mnuEditUndo->isEnabled() || change != QLatin1String("run"));
    f.activateWindow();
    // The colour window may have become the active one, and Ctrl+R reaches the main window's
    // shortcut only when that window is active.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
    f.Toolbar1Buttons[8]->trigger();
    QCOMPARE(f.Pic1().PersistentImage(), changed);
    QCOMPARE(App().HistoryCount, count);
}

// Follows the history through Clear: the run's record is gone afterwards, so Undo finds a count of
// 0 and moves the empty slot 0 into RedoRecord. Redo then appends that empty record, which makes
// the count 1 although nothing is drawn.
void TestMainFiles::undoAfterClearAndBackground()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage drawn = f.Pic1().Image();
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    // Undo brings the cleared drawing back and moves the empty spare slot.
    f.mnuEditUndo->trigger();
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
    QCOMPARE(App().HistoryCount, 0);
    // An empty string shows that the record of the cleared run was not the one moved.
    QCOMPARE(App().RedoRecord, QString());
    // Redo clears again and appends an empty record.
    f.mnuEditRedo->trigger();
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
    QCOMPARE(App().HistoryCount, 1);
    QCOMPARE(App().History[1], QString());
    // Redoing a Clear leaves the drawing unmodified, as Clear itself does, even though the history
    // count is now 1.
    QCOMPARE(App().IsModified, kFalse);
}

// Undo must cope with a canvas whose size has changed since the snapshot: a larger one is filled
// up with the snapshot's background, a smaller one cuts the snapshot off. Sizes are set in twips
// and checked in pixels.
void TestMainFiles::undoAfterCanvasGrew()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // Both surfaces get the same distinct background, so the area that Undo has to fill can be
    // recognised by its colour.
    f.Pic1().SetBackColor(0x00FF00);
    f.Pic().SetBackColor(0x00FF00);
    // A mark that only the snapshot holds tells a restored canvas from a merely cleared one.
    f.Pic1().SetPixelV(10, 10, 0xFF0000);
    // Column 460 is the last one of the start-up canvas, which is 461 pixels wide. The mark
    // therefore shows whether the snapshot comes back up to its edge.
    f.Pic1().SetPixelV(460, 268, 0xFF0000);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The marks are painted over after the run took its snapshot, so a red pixel later on can only
    // come from the snapshot.
    f.Pic1().SetPixelV(10, 10, 0x00FF00);
    f.Pic1().SetPixelV(460, 268, 0x00FF00);
    // The canvas grows after the snapshot: Undo draws the snapshot at the top-left,
    // the rest is plain in the snapshot's background colour.
    for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        s->SetWidth(9000);
        s->SetHeight(6000);
    }
    f.mnuEditUndo->trigger();
    const QImage& image = f.Pic1().PersistentImage();
    // At 15 twips per pixel, 9000 by 6000 is 600 by 400 pixels outside; the drawing area is 4
    // pixels smaller each way, hence 596 by 396.
    QCOMPARE(image.size(), QSize(596, 396));
    QCOMPARE(image.pixel(590, 390), OleToRgb(0x00FF00));
    // The first column beyond the old canvas: it must be plain background, while its neighbour at
    // 460 holds the restored mark. Stretching the snapshot instead of placing it at the top-left
    // would fail here.
    QCOMPARE(image.pixel(461, 268), OleToRgb(0x00FF00));
    QCOMPARE(image.pixel(10, 10), OleToRgb(0xFF0000));
    QCOMPARE(image.pixel(460, 268), OleToRgb(0xFF0000));
    QCOMPARE(f.Pic().PersistentImage(), image);
    // Shrunk: the snapshot is clipped.
    f.mnuEditRedo->trigger();
    for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        s->SetWidth(1500);
        s->SetHeight(1500);
    }
    f.mnuEditUndo->trigger();
    // 1500 twips are 100 pixels, less 4 for the frame. The canvas keeps its new size; Undo must
    // not enlarge it to fit the snapshot.
    QCOMPARE(f.Pic1().PersistentImage().size(), QSize(96, 96));
}

// Walks one window through the states of file name, named flag and modified flag: start, cancelled
// and failed saves, Save As, Save, Clear, Load and New. Each step starts from the state the last
// one left, so moving a step changes what the later ones expect.
void TestMainFiles::fileStates()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // A reference, not a copy, so the lambda below reads the current values at each call.
    const ApplicationState& app = App();
    // The title is checked with the state because it must follow FileName. A failed comparison
    // returns only from this lambda: the failure is recorded, but the test goes on with its next
    // step.
    auto check = [&](const QString& name, int16_t has, int16_t modified) {
        QCOMPARE(app.FileName, name);
        QCOMPARE(app.HasFileName, has);
        QCOMPARE(app.IsModified, modified);
        QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + name);
    };
    check(QStringLiteral("New.bmp"), kFalse, kFalse);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    check(QStringLiteral("New.bmp"), kFalse, kTrue);

    // Save at start-up goes through Save As, proposing the current name; cancel changes nothing.
    fixture.AnswerFile(QString());
    f.mnuFileSave->trigger();
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
    QCOMPARE(CommonDialog1().FileName, QStringLiteral("New.bmp"));
    // Caption and pattern alternate between the bars. The blanks around the first bar belong to
    // the expected text; they are gone once NameFilters() has turned the string into a filter
    // list.
    QCOMPARE(CommonDialog1().Filter,
             QStringLiteral("Bitmap files (*.bmp) | *.bmp|Tesmar Gyrano drawing (*.gyrano)|*.gyrano"));
    QCOMPARE(CommonDialog1().DefaultExt, QStringLiteral("bmp"));
    QCOMPARE(CommonDialog1().DialogTitle, QString());
    QVERIFY(CommonDialog1().CancelError);
    check(QStringLiteral("New.bmp"), kFalse, kTrue);

    // A failed write changes nothing either.
    fixture.AnswerFile(Path(QStringLiteral("missing/dir/a.bmp")));
    // The folder in this path does not exist, so the dialog is accepted but the write fails. Name,
    // flag and title may change only after a successful write.
    f.mnuFileSaveAs->trigger();
    check(QStringLiteral("New.bmp"), kFalse, kTrue);

    const QString first = Path(QStringLiteral("first.bmp"));
    fixture.AnswerFile(first);
    f.mnuFileSaveAs->trigger();
    check(first, kTrue, kFalse);
    QVERIFY(QFile::exists(first));

    // Save now writes without a dialog.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Removes the Save dialogs recorded so far, so the next check speaks only for the plain Save.
    fixture.dialogs.clear();
    f.mnuFileSave->trigger();
    QVERIFY(fixture.dialogs.isEmpty());
    check(first, kTrue, kFalse);
    // A bitmap loses nothing, so the file can be compared with the canvas pixel by pixel.
    QCOMPARE(PictureFile::Load(first), f.Pic1().PersistentImage());

    // Clear: not modified, nothing else.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    // Clear drops the modified flag but keeps name and named flag, so a following New or Load has
    // nothing to ask about.
    check(first, kTrue, kFalse);

    // Load keeps HasFileName and takes the path.
    const QString jpeg = Path(QStringLiteral("photo.jpg"));
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QVERIFY(photo.save(jpeg, "JPEG"));
    fixture.AnswerFile(jpeg);
    f.mnuLoad->trigger();
    // The named flag stays set from the earlier Save As although this JPEG was never written by
    // the program. saveOverLoadedPictureGoesThroughSaveAs shows that Save still does not overwrite
    // it.
    check(jpeg, kTrue, kFalse);
    QCOMPARE(App().HistoryCount, 0);
    QVERIFY(!f.mnuEditUndo->isEnabled());
    QCOMPARE(CommonDialog1().DialogTitle, QStringLiteral("Load picture..."));
    QCOMPARE(CommonDialog1().FilterIndex, 1);
    QCOMPARE(CommonDialog1().NameFilters().size(), 11);
    QCOMPARE(CommonDialog1().NameFilters().constLast(), QStringLiteral("Tesmar Gyrano drawing (*.gyrano) (*.gyrano)"));

    // New: the untitled state, a 2600 twip canvas, Undo and Redo off, empty history.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The run made the drawing modified, so New asks whether to save. The answer No lets it go on
    // and discard the drawing.
    fixture.answers << MessageBox::kNo;
    f.mnuFileNew->trigger();
    check(QStringLiteral("New.bmp"), kFalse, kFalse);
    // 2600 twips are 173.33 pixels at 15 twips each. The size is kept in whole pixels, and 173
    // times 15 is 2595.
    QCOMPARE(f.Pic().Width(), 2595.0f);
    QCOMPARE(f.Pic1().Height(), 2595.0f);
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
    QVERIFY(!f.mnuEditUndo->isEnabled());
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QCOMPARE(App().HistoryCount, 0);
    // An empty history still has its spare slot, so the size is 1, not 0.
    QCOMPARE(App().History.size(), 1);
    // ... and the Resize dialog opens at once; cancelling it keeps 2600 twips.
    QCOMPARE(fixture.modals, QStringList{QStringLiteral("frmResize")});
}

// Names with a wrong extension, including one that differs only in case. A name with no extension
// at all is another matter: saveAsProposesABitmapName shows that it gets ".bmp" added.
void TestMainFiles::saveAsRefusesOtherNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case extension") << "picture.BMP";
    QTest::newRow("another picture type") << "picture.png";
    QTest::newRow("a dot in the folder, none in the name") << "a.b/picture.jpeg";
}

void TestMainFiles::saveAsRefusesOtherNames()
{
    QFETCH(QString, name);
    frmMain& f = fixture.StartUp();
    // The run sets the modified flag, so finding it still set at the end shows that the refused
    // save did not pass for a real one.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.AnswerFile(Path(name));
    f.mnuFileSaveAs->trigger();
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Please choose a valid bitmap file..."));
    QCOMPARE(fixture.boxes[0].title, QStringLiteral("Gyrano"));
    QCOMPARE(fixture.boxes[0].style, MessageBox::kCritical | MessageBox::kSystemModal);
    // The refusal ends the command: the dialog is not opened a second time for another try.
    QCOMPARE(fixture.dialogs.size(), 1);
    QVERIFY(!QFile::exists(Path(name)));
    QCOMPARE(App().IsModified, kTrue);
    QCOMPARE(App().HasFileName, kFalse);
}

// Covers both ends of the Save As dialog: the name it offers for a loaded JPEG, and what becomes
// of a typed name without an extension.
void TestMainFiles::saveAsProposesABitmapName()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    const QString jpeg = Path(QStringLiteral("test.jpg"));
    // The pixels are left uninitialised because only the file's name and type matter here.
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(jpeg, "JPEG"));
    fixture.AnswerFile(jpeg);
    f.mnuLoad->trigger();
    QCOMPARE(App().FileName, jpeg);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The loaded picture's own name would be refused: its bitmap twin is proposed.
    QString proposed;
    // The proposed name must be read before it is overwritten, since the dialog uses the same
    // field for the proposal and for the answer. Returning true accepts the dialog.
    fixture.dialogAnswer = [&](Kind, CommonDialog& d) {
        proposed = d.FileName;
        d.FileName = Path(QStringLiteral("typed"));
        return true;
    };
    f.mnuFileSaveAs->trigger();
    QCOMPARE(proposed, Path(QStringLiteral("test.bmp")));
    QCOMPARE(CommonDialog1().DefaultExt, QStringLiteral("bmp"));
    // A name typed without an extension is saved as a bitmap.
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(App().FileName, Path(QStringLiteral("typed.bmp")));
    // Shows that the added extension is also the name on disk and that the content was really
    // written as a bitmap.
    QCOMPARE(PictureFile::Load(App().FileName), f.Pic1().PersistentImage());
}

// Crosses the three commands that can discard a drawing with three ways in which its save can fall
// through, nine rows in all.
void TestMainFiles::yesThenUnsavedStopsTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // what the Save As dialog is given; empty cancels
    for (const char* command : {"New", "Load", "Exit"}) {
        QTest::addRow("%s, dialog cancelled", command) << command << QString();
        QTest::addRow("%s, a name it refuses", command) << command << QStringLiteral("test.jpg");
        // The extension is acceptable but the folder does not exist, so this row gets past the
        // name check and fails at the write.
        QTest::addRow("%s, the write fails", command) << command << QStringLiteral("missing/a.bmp");
    }
}

// Yes asked to keep the drawing: when the save does not happen, nothing is thrown away.
void TestMainFiles::yesThenUnsavedStopsTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    const QString jpeg = Path(QStringLiteral("test.jpg"));
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(jpeg, "JPEG"));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Picture and title are kept from before the command, for comparison with what is left after
    // it.
    const QImage drawn = f.Pic1().Image();
    const QString title = f.windowTitle();
    fixture.answers << MessageBox::kYes;
    // A Save dialog is cancelled for an empty answer and otherwise accepted with that name. An
    // Open dialog is accepted, so a Load that wrongly went on would not be hidden by a cancelled
    // dialog.
    fixture.dialogAnswer = [&](Kind kind, CommonDialog& d) {
        if (kind != Kind::Save || answer.isEmpty())
            return kind == Kind::Open;
        d.FileName = Path(answer);
        return true;
    };
    // Only the Exit rows set this. QWidget::close() returns false when the window refuses to
    // close; for New and Load the check below holds from the start.
    bool closed = false;
    if (command == QLatin1String("New"))
        f.mnuFileNew->trigger();
    else if (command == QLatin1String("Load"))
        f.mnuLoad->trigger();
    else
        closed = f.close();
    QVERIFY(!closed);
    QVERIFY(f.isVisible());
    // The Save As dialog, and neither the open dialog nor the Resize dialog after it.
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
    // New would go on to open the Resize dialog, so an empty list shows that it stopped before
    // that.
    QVERIFY(fixture.modals.isEmpty());
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(App().IsModified, kTrue);
    // The record and its Undo must survive as well, not only the picture.
    QCOMPARE(App().HistoryCount, 1);
    QVERIFY(f.mnuEditUndo->isEnabled());
}

void TestMainFiles::saveQuestionOfNewAndLoad_data()
{
    QTest::addColumn<bool>("load");
    QTest::newRow("New") << false;
    QTest::newRow("Load") << true;
}

// Checks the wording of the question and that Cancel leaves everything alone. The two rows share
// the body because New and Load ask the same question.
void TestMainFiles::saveQuestionOfNewAndLoad()
{
    QFETCH(bool, load);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage drawn = f.Pic1().Image();
    // Queued before the command, because the question is asked and answered inside trigger().
    fixture.answers << MessageBox::kCancel;
    (load ? f.mnuLoad : f.mnuFileNew)->trigger();
    QCOMPARE(fixture.boxes.size(), 1);
    // Compared to the letter, including the missing space before the opening quote.
    QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Save changes to the file\"New.bmp\" before closing?"));
    QCOMPARE(fixture.boxes[0].style, 4147);
    QCOMPARE(fixture.boxes[0].title, QStringLiteral("Tesmar_Gyrano"));
    // Cancel abandons the command.
    QVERIFY(fixture.dialogs.isEmpty());
    QVERIFY(fixture.modals.isEmpty());
    // Picture and record are still there, so the question comes before anything is discarded.
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
    QCOMPARE(App().HistoryCount, 1);
}

void TestMainFiles::saveLoadRoundTrip()
{
    frmMain& f = fixture.StartUp();
    f.PicPenColor().SetBackColor(0x3366CC);
    f.Text1->setText(QStringLiteral("3"));
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage drawn = f.Pic1().Image();
    const QString path = Path(QStringLiteral("round.bmp"));
    // This answer stays in force for both dialogs below: Save As writes the file and Load reads
    // the same one.
    fixture.AnswerFile(path);
    f.mnuFileSaveAs->trigger();
    // Clear makes the canvas differ from the file, so the equality below can only come from
    // loading. It also resets the modified flag, which keeps Load from asking whether to save.
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    f.mnuLoad->trigger();
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
    QCOMPARE(f.Pic().PersistentImage(), drawn);
    QCOMPARE(f.Pic().Left(), 0.0f);
    QCOMPARE(f.Pic1().Top(), 0.0f);
}

void TestMainFiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("saveAs");
    // Multiplied by the file size to get the limit. A share of 1.0 still fails, since the limit is
    // held one byte below the full size.
    QTest::addColumn<double>("share"); // of the new file that reaches the disk
    QTest::newRow("Save, disk full at once") << false << 0.0;
    QTest::newRow("Save, disk full half way") << false << 0.5;
    QTest::newRow("Save, disk full at the last byte") << false << 1.0;
    QTest::newRow("Save As, disk full half way") << true << 0.5;
    QTest::newRow("Save As, disk full at the last byte") << true << 1.0;
}

// Saves a file once, then limits how much can be written and saves again. Whatever the point of
// failure, the old file must keep its bytes, no partial file may stay behind and the state must
// still say modified.
void TestMainFiles::failedSaveKeepsOldFile()
{
    QFETCH(bool, saveAs);
    QFETCH(double, share);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString path = Path(QStringLiteral("keep.bmp"));
    fixture.AnswerFile(path);
    f.mnuFileSaveAs->trigger();
    // The bytes of the good file serve twice: as the content that must survive and as the size
    // from which the limit is worked out.
    const QByteArray before = ReadAll(path);
    QVERIFY(!before.isEmpty());
    // The disk fills up during the next save: it fails and must not touch the old file.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Gives Save As a current name other than the one it is about to fail on. A failed save that
    // took over the chosen name would then show up in FileName.
    if (saveAs)
        App().FileName = QStringLiteral("other.bmp");
    const qint64 size = before.size();
    {
        // The cap at size - 1 guarantees a failure. For a file of 1000 bytes, shares of 0.0, 0.5
        // and 1.0 give limits of 0, 500 and 999; with 1000 the save would fit. The object lives
        // only in this block, so the checks after it run outside its scope.
        const DiskFull full{rlim_t(std::min<qint64>(qint64(size * share), size - 1))};
        // If the limit were not in force, the save would succeed and the checks below would blame
        // the wrong thing.
        QVERIFY(full.Active());
        (saveAs ? f.mnuFileSaveAs : f.mnuFileSave)->trigger();
    }
    QCOMPARE(ReadAll(path), before);
    // The wildcards on both sides and the Hidden flag also catch a temporary file named after the
    // target, with a prefix or a suffix. Only the old file itself may be found.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*keep.bmp*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("keep.bmp")});
    QCOMPARE(App().IsModified, kTrue);
    QCOMPARE(App().FileName, saveAs ? QStringLiteral("other.bmp") : path);
    // The user is told which file was not saved, and why.
    QCOMPARE(fixture.boxes.size(), 1);
    const MessageBox::Request& box = fixture.boxes[0];
    // "Cannot write " and ": " make 15 characters besides the path, so a length of more than path
    // plus 16 means that at least two characters of reason follow.
    QVERIFY2(
        box.prompt.startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": "))
            && box.prompt.size() > QDir::toNativeSeparators(path).size() + 16,
        qPrintable(box.prompt));
    QCOMPARE(box.style, MessageBox::kCritical | MessageBox::kSystemModal);
    QCOMPARE(box.title, MessageBox::ApplicationTitle());
}

// A folder that takes no new files: Save and Save As write the existing file in place.
void TestMainFiles::saveIntoReadOnlyFolder()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    const QString path = Path(QStringLiteral("kept.bmp"));
    // The file has to be there before the folder becomes read-only, since no new one can be made
    // afterwards. Its 3 by 3 size differs from the canvas, so old content cannot pass for a save.
    QVERIFY(PictureFile::SaveBmp(QImage(3, 3, QImage::Format_RGB32), path));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.AnswerFile(path);
    {
        // Kept in a block of its own, because later tests create files in the same folder.
        const ReadOnlyFolder folder(dir.path());
        // In a folder that still takes new files, the saves below would succeed without proving
        // anything about writing in place.
        QVERIFY(folder.Active());
        f.mnuFileSaveAs->trigger();
        QCOMPARE(App().IsModified, kFalse);
        // Another run sets the modified flag again, so the plain Save has its own change to write.
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        f.mnuFileSave->trigger();
    }
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(App().HasFileName, kTrue);
    // The canvas now holds the second run, so this match shows that the last Save reached the file
    // as well as the Save As before it.
    QCOMPARE(PictureFile::Load(path), f.Pic1().PersistentImage());
}

// A loaded JPEG inherits the named flag from an earlier bitmap. Save must not rely on that flag
// alone, or it would write over the JPEG; it has to go through the dialog with a bitmap name.
void TestMainFiles::saveOverLoadedPictureGoesThroughSaveAs()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.AnswerFile(Path(QStringLiteral("named.bmp")));
    f.mnuFileSaveAs->trigger();
    const QString jpeg = Path(QStringLiteral("photo.jpg"));
    QVERIFY(QImage(30, 30, QImage::Format_RGB32).save(jpeg, "JPEG"));
    const QByteArray original = ReadAll(jpeg);
    fixture.AnswerFile(jpeg);
    f.mnuLoad->trigger();
    // The condition the test depends on: without the flag, Save would open the dialog anyway, as
    // at start-up.
    QCOMPARE(App().HasFileName, kTrue);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The earlier Save As and Load dialogs are dropped, so the list shows only what Save opens.
    fixture.dialogs.clear();
    fixture.AnswerFile(QString());
    f.mnuFileSave->trigger();
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
    // Same folder and base name, with the extension changed: photo.jpg becomes photo.bmp.
    QCOMPARE(CommonDialog1().FileName, Path(QStringLiteral("photo.bmp")));
    QCOMPARE(ReadAll(jpeg), original);
}

void TestMainFiles::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a picture") << QStringLiteral("junk");
    QTest::newRow("a picture over the pixel limit") << QStringLiteral("huge");
    QTest::newRow("a pipe, which must not block") << QStringLiteral("fifo");
}

// Creates the bad file for the row, loads it by the menu and checks that name, title and canvas
// are those of start-up.
void TestMainFiles::unreadableFileChangesNothing()
{
    QFETCH(QString, kind);
    frmMain& f = fixture.StartUp();
    const QString path = Path(kind + QStringLiteral(".bmp"));
    // QFile::copy does not overwrite and mkfifo fails on an existing path, so anything left under
    // this name has to go first.
    QFile::remove(path);
    if (kind == QLatin1String("junk")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Begins with the two letters that open a bitmap file, so a check of the signature alone
        // would accept it. The file object closes at the end of this branch, which puts the text
        // on disk before the load.
        file.write("BM this is not a picture at all");
    } else if (kind == QLatin1String("huge")) {
        QVERIFY(QFile::copy(QStringLiteral(GYRANO_DATA_DIR "/regressions/rle8-bomb-11585.bmp"), path));
    } else {
        // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a
        // writer and hang the test.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    fixture.AnswerFile(path);
    f.mnuLoad->trigger();
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - New.bmp"));
    // 461 pixels is the width of the start-up canvas, so the failed load did not resize it.
    QCOMPARE(f.Pic1().InnerWidthPixels(), 461);
    // Load from the menu fails without a message here, unlike a file named at start-up, which
    // fileArgumentLoadsAtStart expects to be reported.
    QVERIFY(fixture.boxes.isEmpty());
}

void TestMainFiles::fileArgumentLoadsAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loads");
    // Compared as a prefix only, because the rest of the message can depend on the file and the
    // system.
    QTest::addColumn<QString>("reason"); // how the message begins
    QTest::newRow("a bitmap") << QStringLiteral("bmp") << true << QString();
    QTest::newRow("a relative name") << QStringLiteral("relative") << true << QString();
    QTest::newRow("after an option and --") << QStringLiteral("dashes") << true << QString();
    QTest::newRow("a file URL") << QStringLiteral("url") << true << QString();
    QTest::newRow("not a picture") << QStringLiteral("junk") << false
                                   << QStringLiteral("The file is not a picture in a supported format.");
    QTest::newRow("over the pixel limit")
        << QStringLiteral("huge") << false << QStringLiteral("The picture is too large");
    QTest::newRow("missing") << QStringLiteral("missing") << false << QStringLiteral("Cannot open ");
    QTest::newRow("a folder") << QStringLiteral("folder") << false << QString();
}

// Prepares the file and the argument list first, since the load happens inside StartUp. Rows that
// load end at the early return; the others must come up with the usual new picture and one
// message.
void TestMainFiles::fileArgumentLoadsAtStart()
{
    QFETCH(QString, kind);
    QFETCH(bool, loads);
    QFETCH(QString, reason);
    QString path = Path(kind + QStringLiteral(".bmp"));
    QStringList arguments{path};
    QFile::remove(path);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 230));
    // Only rows that load get a real picture. The others make their own bad file below, or leave
    // the path empty for the "missing" row.
    if (loads)
        QVERIFY(picture.save(path, "BMP"));
    if (kind == QLatin1String("relative")) {
        // A relative name is resolved against the current folder, so that folder has to be the one
        // with the file. FileName is later expected to be the full path, not the short name given
        // here.
        QVERIFY(QDir::setCurrent(dir.path()));
        arguments = QStringList{QStringLiteral("relative.bmp")};
    } else if (kind == QLatin1String("dashes")) {
        // The unknown option must be passed over, and the word after "--" still has to be taken as
        // the file.
        arguments = QStringList{QStringLiteral("--no-such-option"), QStringLiteral("--"), path};
    } else if (kind == QLatin1String("url")) {
        // The URL form has to be turned back into a local path, which is what FileName is compared
        // with.
        arguments = QStringList{QUrl::fromLocalFile(path).toString()};
    } else if (kind == QLatin1String("junk")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    } else if (kind == QLatin1String("huge")) {
        QVERIFY(QFile::copy(QStringLiteral(GYRANO_DATA_DIR "/regressions/rle8-bomb-11585.bmp"), path));
    } else if (kind == QLatin1String("folder")) {
        // Makes a folder whose name ends in ".bmp", so the name alone gives no hint that it cannot
        // be loaded.
        QVERIFY(QDir(dir.path()).mkpath(path));
    }
    frmMain& f = fixture.StartUp(arguments);
    // Whatever happened, the windows are up and the history is empty.
    QVERIFY(f.isVisible());
    QCOMPARE(App().HistoryCount, 0);
    QCOMPARE(App().IsModified, kFalse);
    // A file given at start-up does not set the named flag.
    QCOMPARE(App().HasFileName, kFalse);
    if (loads) {
        QCOMPARE(App().FileName, path);
        QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + path);
        // Saved and loaded as a bitmap, so the pixels must match exactly and no tolerance is
        // needed.
        QCOMPARE(f.Pic1().PersistentImage(), picture);
        QCOMPARE(f.Pic().Left(), 0.f);
        QVERIFY(fixture.boxes.isEmpty());
        // A run then draws over the picture, as after Load.
        MainWindowFixture::QuickSettings(f);
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        QVERIFY(f.Pic1().PersistentImage() != picture);
        return;
    }
    // The usual new picture, and the reason in a message box.
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - New.bmp"));
    QCOMPARE(f.Pic1().InnerWidthPixels(), 461);
    QCOMPARE(fixture.boxes.size(), 1);
    const MessageBox::Request box = fixture.boxes.constFirst();
    // Prints the actual message when the prefix does not match, which a plain check would hide.
    QVERIFY2(box.prompt.startsWith(reason), qPrintable(box.prompt));
    QCOMPARE(box.style, MessageBox::kCritical | MessageBox::kSystemModal);
    QCOMPARE(box.title, QStringLiteral("Tesmar_Gyrano"));
}

// Follows a picture larger than the canvas through load, run, save and Clear. Two sample points
// stand for the two layers: one lies on a curve, the other shows only the photo.
void TestMainFiles::loadedPictureUnderCurves()
{
    frmMain& f = fixture.StartUp();
    const QString jpeg = Path(QStringLiteral("big.jpg"));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(200, 180, 40));
    // JPEG loses detail even at quality 100, which is why the photo's colour is compared with a
    // tolerance below.
    QVERIFY(photo.save(jpeg, "JPEG", 100));
    fixture.AnswerFile(jpeg);
    // Both surfaces are moved off the origin, so a position of 0 afterwards must be the work of
    // the load.
    f.Pic().Move(-300, -300);
    f.Pic1().Move(-300, -300);
    f.mnuLoad->trigger();
    QCOMPARE(f.Pic1().InnerWidthPixels(), 800);
    QCOMPARE(f.Pic1().InnerHeightPixels(), 600);
    QCOMPARE(f.Pic().Left(), 0.0f);
    QCOMPARE(f.Pic().Top(), 0.0f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString out = Path(QStringLiteral("both.bmp"));
    fixture.AnswerFile(out);
    // Nothing has been saved under a name yet, so Save asks for one and gets the bitmap path set
    // above.
    f.mnuFileSave->trigger();
    const QImage saved = PictureFile::Load(out);
    QCOMPARE(saved.size(), QSize(800, 600));
    // This point lies on the curve drawn with the start-up settings; changing those defaults moves
    // the curve and the point with it.
    QCOMPARE(saved.pixel(353, 152), 0xFF000000);
    // Away from the curve the photo must show through: its red part is 200, and 193 to 207 pass.
    QVERIFY(qAbs(qRed(saved.pixel(700, 500)) - 200) < 8);
    // Clear takes the curves away and keeps the picture.
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    // The point that was black now has the photo's red again, so Clear restores the loaded
    // picture, not a blank canvas.
    QVERIFY(qAbs(qRed(f.Pic1().PersistentImage().pixel(353, 152)) - 200) < 8);
}

// Issues commands from inside a running drawing, through the hook that is called whenever the run
// pumps events. The run must still reach its end, with both surfaces showing the same picture.
void TestMainFiles::commandsBetweenTurns()
{
    frmMain& f = fixture.StartUp();
    const QString jpeg = Path(QStringLiteral("small.jpg"));
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(jpeg, "JPEG"));
    fixture.AnswerFile(jpeg);
    int pumps = 0;
    EventPump::SetHook([&] {
        // Counted up before the comparison, so the first call is case 1. The first five calls each
        // issue one command and the later ones only count.
        switch (++pumps) {
        case 1:
            f.mnuLoad->trigger();
            break;
        case 2:
            f.mnuEditUndo->trigger();
            break;
        case 3:
            // Queued right before New, in case it asks about the unsaved drawing.
            fixture.answers << MessageBox::kNo;
            f.mnuFileNew->trigger();
            break;
        case 4:
            f.mnuFileSave->trigger();
            break;
        case 5:
            QTest::mouseClick(f.cmdClear, Qt::LeftButton);
            break;
        default:
            break;
        }
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Five calls with a command and eleven without: the run keeps pumping after the last command
    // has interfered.
    QCOMPARE(pumps, 16);
    // The caption is back to its resting text, so the run has finished and is not left half way.
    QCOMPARE(f.cmdStart->text(), QStringLiteral("Start"));
    QCOMPARE(f.Pic().PersistentImage(), f.Pic1().PersistentImage());
}

// Load and Save As share one dialog control. Load runs first and leaves its own filters there, and
// Save As has to replace them with its two.
void TestMainFiles::dialogKeepsItsProperties()
{
    frmMain& f = fixture.StartUp();
    // The answer cancels both dialogs, but their settings stay in the control and can be read
    // afterwards.
    fixture.AnswerFile(QString());
    f.mnuLoad->trigger();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    f.mnuFileSaveAs->trigger();
    QCOMPARE(CommonDialog1().DefaultExt, QStringLiteral("bmp"));
    QCOMPARE(CommonDialog1().NameFilters(),
             (QStringList{QStringLiteral("Bitmap files (*.bmp) (*.bmp)"),
                          QStringLiteral("Tesmar Gyrano drawing (*.gyrano) (*.gyrano)")}));
}

// The toolkit's own file dialog, built from the shared control's settings and answered
// like a person would, instead of the responder that skips it.
void TestMainFiles::realFileDialogs()
{
    frmMain& f = fixture.StartUp();
    // Without a responder, the command builds a real QFileDialog, which then arrives at
    // modalAnswer like any other modal window.
    CommonDialog::SetResponder({});
    const QString picture = Path(QStringLiteral("small.bmp"));
    QVERIFY(QImage(30, 20, QImage::Format_RGB32).save(picture, "BMP"));
    // What a file dialog showed when it opened, before the test gave its answer.
    struct Seen {
        QString title;
        QStringList filters;
        QString selectedFilter;
        QString suffix;
        QStringList selected;
    };
    QList<Seen> seen;
    // The lambda below captures this by reference, so it has to be set before each command that
    // opens a dialog.
    QString answer;
    fixture.modalAnswer = [&](QDialog& d) {
        auto* dialog = qobject_cast<QFileDialog*>(&d);
        if (!dialog)
            return int{QDialog::Rejected};
        // Recorded before selectFile(), which would replace the proposed file with the answer.
        seen << Seen{dialog->windowTitle(), dialog->nameFilters(), dialog->selectedNameFilter(),
                     dialog->defaultSuffix(), dialog->selectedFiles()};
        dialog->selectFile(answer);
        d.accept(); // the file dialog's own accept, which checks the name
        // accept() can turn a name down and leave the dialog unaccepted, so the real result is
        // passed on and success is not assumed.
        return d.result();
    };

    answer = picture;
    f.mnuLoad->trigger();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Load picture..."));
    QCOMPARE(seen[0].filters.size(), 11);
    QCOMPARE(seen[0].filters[0],
             QStringLiteral("All pictures file (*.jpg *.gif *.bmp *.ico *.cur *.rle *.emf *.wmf *.png)"));
    QCOMPARE(seen[0].filters[3], QStringLiteral("Bitmap files (*.bmp) (*.bmp*)"));
    QCOMPARE(seen[0].filters[9], QStringLiteral("PNG files (*.png) (*.png*)"));
    QCOMPARE(seen[0].selectedFilter, QStringLiteral("All pictures file"));
    QCOMPARE(seen[0].suffix, QString()); // a pattern list is no default extension
    QCOMPARE(App().FileName, picture);
    QCOMPARE(CommonDialog1().FilterIndex, 1);
    QCOMPARE(f.Pic1().InnerWidthPixels(), 30);

    // Save As proposes the current name in the current folder, and a bitmap by default.
    answer = Path(QStringLiteral("saved.bmp"));
    f.mnuFileSaveAs->trigger();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].title, QStringLiteral("Save As")); // the toolkit's own title for an empty one
    QCOMPARE(seen[1].filters, (QStringList{QStringLiteral("Bitmap files (*.bmp) (*.bmp)"),
                                           QStringLiteral("Tesmar Gyrano drawing (*.gyrano) (*.gyrano)")}));
    // The loaded file is already a bitmap, so its own path is proposed unchanged, whereas a JPEG
    // would have its extension replaced.
    QCOMPARE(seen[1].selected, QStringList{picture});
    QCOMPARE(seen[1].suffix, QStringLiteral("bmp"));
    QCOMPARE(App().FileName, answer);
    QVERIFY(QFile::exists(answer));
}

// Supplies main() with a QApplication and runs the private slots as tests. The class is declared
// in a source file, so its moc output has to be included below, after the declaration.
QTEST_MAIN(TestMainFiles)
#include "tst_frmmain_files.moc"
