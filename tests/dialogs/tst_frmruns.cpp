// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"

#include "dialogs/frmColors.h"
#include "dialogs/frmRuns.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One set of inputs for a drawn run. levelBar is the raw position of HScroll1, and 0 means the bar
// is left as it stands. The runs list shows the level the other way round, as 17 minus the
// position: 16 is listed as 1, 14 as 3.
struct Settings {
    int R, r, d, levelBar, width;
    OleColor colour;
    int centreX, centreY;
};

// Only sets the inputs; nothing is drawn until Start is called. The centre goes straight into the
// shared App() state, so it stays in force for later runs until something else sets it.
void Apply(frmMain& f, const Settings& s)
{
    f.HScroll2->setValue(s.R);
    f.HScroll3->setValue(s.r);
    f.HScroll4->setValue(s.d);
    if (s.levelBar > 0)
        f.HScroll1->setValue(s.levelBar);
    f.PicPenColor().SetBackColor(s.colour);
    f.Text1->setText(QString::number(s.width));
    App().CenterX = s.centreX;
    App().CenterY = s.centreY;
}

// Callers read the canvas and the list right after this returns, so the run has to be finished
// within the click.
void Start(frmMain& f)
{
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
}

// A row that does not exist gives an empty list, because topLevelItem returns null for it, so a
// comparison fails with a message instead of crashing.
QStringList Row(const frmRuns& w, int row)
{
    QStringList cells;
    const QTreeWidgetItem* item = w.lstRuns->topLevelItem(row);
    for (int c = 0; item && c < w.lstRuns->columnCount(); ++c)
        cells << item->text(c);
    return cells;
}

// Refreshes explicitly, so callers can compare rows at once without waiting for the window to
// update itself.
frmRuns& OpenRuns(frmMain& f)
{
    f.mnuToolsRuns->trigger();
    frmRuns& w = RunsForm();
    w.Refresh();
    return w;
}

} // namespace

// Lets Settings travel through a test data column and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Settings)

class TestRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void cleanup() { fixture.TearDown(); }
    void toolsMenuItem();
    void listsTheCanvasRunsNewestFirst();
    void useDrawsTheRunAgain_data();
    void useDrawsTheRunAgain();
    void keyboardAndNames();
    void escapeCloses_data();
    void escapeCloses();
    void colourText_data();
    void colourText();

private:
    MainWindowFixture fixture;
};

void TestRuns::toolsMenuItem()
{
    frmMain& f = fixture.StartUp();
    // The menu is found by position: the third entry of the menu bar. A menu inserted before it
    // would make this look at the wrong one.
    QMenu* tools = f.menuBar()->actions().at(2)->menu();
    QVERIFY(tools->actions().contains(f.mnuToolsRuns));
    QCOMPARE(f.mnuToolsRuns->text(), QStringLiteral("R&uns..."));
    // Every access key of the menu leads to one item only.
    QMap<QChar, QString> keys;
    for (const QAction* a : tools->actions()) {
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        if (a->isSeparator() || amp < 0)
            continue;
        // The letter after the ampersand is the access key, so "R&uns..." gives u. Lower case
        // makes &U and &u count as the same key.
        const QChar key = a->text().at(amp + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(keys.value(key) + QStringLiteral(" and ") + a->text()));
        keys.insert(key, a->text());
    }
    // One window, modeless and owned by the main window.
    f.mnuToolsRuns->trigger();
    frmRuns* first = &RunsForm();
    QVERIFY(first->isVisible());
    QCOMPARE(first->parentWidget(), &f);
    QVERIFY(first->windowFlags() & Qt::Tool);
    f.mnuToolsRuns->trigger();
    QCOMPARE(&RunsForm(), first);
    QTest::mouseClick(first->cmdClose, Qt::LeftButton);
    // Waits with the event loop running, since the window need not be gone the moment the click
    // returns.
    QTRY_VERIFY(!RunsFormExists());
}

void TestRuns::listsTheCanvasRunsNewestFirst()
{
    frmMain& f = fixture.StartUp();
    frmRuns& w = OpenRuns(f);
    QCOMPARE(w.lstRuns->topLevelItemCount(), 0);
    QVERIFY(!w.cmdUse->isEnabled());

    // One turn of 1440 pixels, then two turns of 515 dots.
    Apply(f, {50, 25, 10, 16, 1, 0, 232, 136});
    Start(f);
    Apply(f, {60, -24, 12, 14, 3, 255, 150, 100});
    Start(f);
    // The list follows the canvas by itself; a look it took during the run shows that
    // run part drawn, until its next look.
    QTRY_COMPARE(w.lstRuns->topLevelItemCount(), 2);
    const QStringList newest{"60", "-24", "12", "3", "3", "#FF0000", "1030", "Yes"};
    const QStringList oldest{"50", "25", "10", "1", "1", "#000000", "1440", "Yes"};
    QTRY_COMPARE_WITH_TIMEOUT(Row(w, 0), newest, 60000);
    QCOMPARE(Row(w, 1), oldest);
    // The list showed the first run while it was drawn, and the choice stayed on it.
    QCOMPARE(w.lstRuns->currentItem(), w.lstRuns->topLevelItem(1));
    QVERIFY(!w.lstRuns->topLevelItem(0)->icon(5).isNull());

    // What Undo takes away is not listed; Redo brings it back.
    f.mnuEditUndo->trigger();
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 1);
    QCOMPARE(Row(w, 0), oldest);
    f.mnuEditRedo->trigger();
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 2);
    QCOMPARE(Row(w, 0), newest);

    // The choice stays on its run when a newer one comes.
    w.lstRuns->setCurrentItem(w.lstRuns->topLevelItem(1));
    Start(f);
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 3);
    QCOMPARE(Row(w, w.lstRuns->indexOfTopLevelItem(w.lstRuns->currentItem())), oldest);

    // Clear and a background colour take all of them away.
    f.cmdClear->click();
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 0);
    QVERIFY(!w.cmdUse->isEnabled());
    Start(f);
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 1);
    f.BtnEnh4_Click();
    ColorsForm().txtRed->setText(QStringLiteral("10"));
    ColorsForm().cmdApply_Click();
    w.Refresh();
    QCOMPARE(w.lstRuns->topLevelItemCount(), 0);
}

void TestRuns::useDrawsTheRunAgain_data()
{
    QTest::addColumn<Settings>("past");
    QTest::addColumn<bool>("firstAfterStartUp"); // drawn before the graphic-level bar ever moved
    QTest::addColumn<int>("secondRadiusBar"); // what Use puts on the bar

    QTest::newRow("pixels") << Settings{70, -30, 20, 9, 1, 0x00FF00, 200, 120} << false << -30;
    QTest::newRow("dots of width 4") << Settings{40, 28, 5, 15, 4, 0x0000FF, 260, 150} << false << 28;
    // With r at 0 the run is drawn with 10, and Use puts that 10 on the bar, not the 0 that was
    // set.
    QTest::newRow("r of 0, drawn as 10") << Settings{50, 0, 10, 12, 2, 0xFF00FF, 232, 136} << false << 10;
    // A levelBar of 0 makes Apply skip HScroll1, so this run uses the start-up position 1, listed
    // as 17 - 1 = 16.
    QTest::newRow("right after start-up: level 1") << Settings{50, 25, 10, 0, 1, 0, 232, 136} << true << 25;
}

void TestRuns::useDrawsTheRunAgain()
{
    QFETCH(Settings, past);
    QFETCH(bool, firstAfterStartUp);
    QFETCH(int, secondRadiusBar);
    frmMain& f = fixture.StartUp();
    Apply(f, past);
    Start(f);
    // QImage shares its data until one side is changed, so this copy keeps the first picture while
    // the canvas is drawn on.
    const QImage drawn = f.Pic1().PersistentImage();
    QVERIFY(!IsBlank(drawn));

    // Another run with every setting changed.
    const Settings other{90, 17, 3, 16, 6, 0x123456, 100, 90};
    Apply(f, other);
    Start(f);

    frmRuns& w = OpenRuns(f);
    QCOMPARE(w.lstRuns->topLevelItemCount(), 2);
    if (firstAfterStartUp)
        QCOMPARE(Row(w, 1).at(3), QStringLiteral("16"));
    // The newest run comes first, so the run under test is in row 1.
    w.lstRuns->setCurrentItem(w.lstRuns->topLevelItem(1));
    QTest::mouseClick(w.cmdUse, Qt::LeftButton);
    // The level bar is not compared here; its position is covered only through the redrawn picture
    // at the end.
    QCOMPARE(f.HScroll2->value(), past.R);
    QCOMPARE(f.HScroll3->value(), secondRadiusBar);
    QCOMPARE(f.HScroll4->value(), past.d);
    QCOMPARE(f.Text1->text(), QString::number(past.width));
    QCOMPARE(f.PicPenColor().BackColor(), past.colour);
    QCOMPARE(App().CenterX, past.centreX);
    QCOMPARE(App().CenterY, past.centreY);
    // The captions follow, as after a move of the bars.
    QCOMPARE(f.Frame4->title(), QStringLiteral("Radius of the first circle %1").arg(past.R));

    // On an empty canvas, Start draws the same pixels again.
    f.cmdClear->click();
    Start(f);
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
}

void TestRuns::keyboardAndNames()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    Start(f);
    f.HScroll2->setValue(80);
    Start(f);
    frmRuns& w = OpenRuns(f);
    // findChildren searches at every depth, so nested controls are checked too. Those that cannot
    // take the focus need no name here.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (child->focusPolicy() == Qt::NoFocus)
            continue;
        QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->metaObject()->className()));
    }
    // As the label's buddy, the list receives the focus when the label's access key is pressed.
    QCOMPARE(w.lblRuns->buddy(), w.lstRuns);
    // Down to the older run, Enter uses it.
    QTest::keyClick(w.lstRuns, Qt::Key_Down);
    QCOMPARE(w.lstRuns->indexOfTopLevelItem(w.lstRuns->currentItem()), 1);
    QTest::keyClick(w.lstRuns, Qt::Key_Return);
    QCOMPARE(f.HScroll2->value(), 50);
    // Use is Alt+U, and Space when it has the focus.
    QTest::keyClick(w.lstRuns, Qt::Key_Up);
    QCOMPARE(w.cmdUse->shortcut(), QKeySequence(Qt::ALT | Qt::Key_U));
    QCOMPARE(w.cmdClose->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    QTest::keyClick(w.cmdUse, Qt::Key_Space);
    QCOMPARE(f.HScroll2->value(), 80);
}

void TestRuns::escapeCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the list") << "lstRuns";
    QTest::newRow("on Use") << "cmdUse";
    QTest::newRow("on Close") << "cmdClose";
}

void TestRuns::escapeCloses()
{
    QFETCH(QString, focus);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    Start(f);
    frmRuns& w = OpenRuns(f);
    QWidget* control = w.findChild<QWidget*>(focus);
    QVERIFY(control);
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_VERIFY(!RunsFormExists());
}

void TestRuns::colourText_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << 0x0000FF << "#FF0000";
    QTest::newRow("green") << 0x00FF00 << "#00FF00";
    QTest::newRow("blue") << 0xFF0000 << "#0000FF";
    QTest::newRow("a mixed colour") << 0x0A0B0C << "#0C0B0A";
}

// Red in the low byte, as every colour is held; written as people read colours.
void TestRuns::colourText()
{
    QFETCH(int, colour);
    QFETCH(QString, text);
    QCOMPARE(frmRuns::ColourText(colour), text);
}

// The tests need a full QApplication because they create widgets. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRuns)
#include "tst_frmruns.moc"
