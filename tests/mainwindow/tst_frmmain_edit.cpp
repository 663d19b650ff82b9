// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "DrawingScenes.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "dialogs/frmRuns.h"
#include "document/DocumentFile.h"
#include "document/Recovery.h"

#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
using namespace DrawingScenes;

// One run as the main window's controls draw it.
struct RunSettings {
    // The order matters, since kRuns fills the fields by position. Draw puts levelBar, R, r and d
    // into HScroll1 to HScroll4 and width into Text1.
    int R, r, d, levelBar, width;
    OleColor colour;
    int centreX, centreY;
};
using Runs = QList<RunSettings>;

constexpr OleColor kBackground = 0x40C0E0;

// Pixels and pen, two colours; the first over the loaded picture, all after a new background.
const Runs kRuns{
    {50, 25, 10, 14, 1, 0x000000, 150, 100},
    {40, -24, 12, 15, 3, 0x0000FF, 330, 150},
    {60, 17, 20, 13, 1, 0x0000FF, 250, 130},
    {30, 28, 5, 16, 4, 0x000000, 200, 90},
};

// What the user does in the Runs window, to the runs counted from the oldest.
enum class Action { Remove, Recolour, Widen, Later, Hide, Show };
// One edit and its outcome. Only Recolour and Widen read value; the others pass 0. Perform does
// not read expected, so a caller that checks the result in another way may leave it empty.
struct EditStep {
    Action action;
    QList<int> runs;
    int value; // the colour or the width
    Runs expected; // what a fresh window draws to give the same canvas
};
using EditSteps = QList<EditStep>;

void SaveAs(MainWindowFixture& fixture, frmMain& f, const QString& path)
{
    fixture.AnswerFile(path);
    f.mnuFileSaveAs->trigger();
    fixture.dialogAnswer = {};
}

// Sets every field again for each run, so nothing carries over from the run before. A fresh window
// given a shorter or reordered list therefore draws just what that list says.
void Draw(frmMain& f, Scene& scene, const Runs& runs)
{
    Scene::Background(f, kBackground);
    scene.LoadPicture(f);
    for (const RunSettings& s : runs) {
        f.HScroll1->setValue(s.levelBar);
        f.HScroll2->setValue(s.R);
        f.HScroll3->setValue(s.r);
        f.HScroll4->setValue(s.d);
        f.PicPenColor().SetBackColor(s.colour);
        f.Text1->setText(QString::number(s.width));
        App().CenterX = s.centreX;
        App().CenterY = s.centreY;
        scene.Run(f);
    }
}

// Selects runs by their place from the oldest, while the window lists the newest first. With four
// runs, run 1 is item 4 - 1 - 1 = 2. Every index must be below the number of listed runs.
void Choose(frmRuns& w, const QList<int>& fromOldest)
{
    w.Refresh();
    w.lstRuns->clearSelection();
    const int count = w.lstRuns->topLevelItemCount();
    for (int i = 0; i < fromOldest.size(); ++i) {
        QTreeWidgetItem* item = w.lstRuns->topLevelItem(count - 1 - fromOldest[i]);
        // The first item becomes current and replaces the selection. The others are only added to
        // it, as making them current in the same way would drop those chosen before.
        if (i == 0)
            w.lstRuns->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        else
            item->setSelected(true);
    }
}

// Does the step with the window's own controls and keys, and waits for the canvas.
void Perform(MainWindowFixture& fixture, frmMain& f, frmRuns& w, const EditStep& step)
{
    Choose(w, step.runs);
    switch (step.action) {
    case Action::Remove:
        QTest::keyClick(w.lstRuns, Qt::Key_Delete);
        break;
    case Action::Recolour:
        // The lambda holds step by reference, which is fine because the dialog is answered within
        // the click and the lambda is dropped right after. It accepts a colour dialog only.
        fixture.dialogAnswer = [&step](Kind kind, CommonDialog& d) {
            d.Color = step.value;
            return kind == Kind::Color;
        };
        QTest::mouseClick(w.cmdPenColour, Qt::LeftButton);
        fixture.dialogAnswer = {};
        break;
    case Action::Widen:
        // Setting the number alone edits nothing; the button applies it to the selected runs.
        w.spnWidth->setValue(step.value);
        QTest::mouseClick(w.cmdWidth, Qt::LeftButton);
        break;
    case Action::Later:
        // Up in the list is later in drawing order, because the newest run is on top.
        QTest::keyClick(w.lstRuns, Qt::Key_Up, Qt::ControlModifier);
        break;
    case Action::Hide:
    case Action::Show:
        // The same key hides a visible run and shows a hidden one, so the step's action has to
        // match the state the run is in.
        QTest::keyClick(w.lstRuns, Qt::Key_Space);
        break;
    }
    // The canvas is rebuilt in the background; meanwhile nothing more can be edited.
    QVERIFY(f.RebuildingCanvas());
    QVERIFY(!w.cmdRemove->isEnabled());
    QVERIFY(!w.cmdHide->isEnabled());
    // Runs the event loop until the rebuild is done; callers may then save or compare the canvas
    // at once.
    QTRY_VERIFY(!f.RebuildingCanvas());
    // After a removal nothing may be selected, and then the button rightly stays disabled.
    QVERIFY(w.cmdRemove->isEnabled() || w.lstRuns->selectedItems().isEmpty());
}

// The Pen Color fields of the history, in order.
QStringList HistoryColours()
{
    QStringList colours;
    // History is counted from 1, and its last entry is at HistoryCount.
    for (int i = 1; i <= App().HistoryCount; ++i) {
        const QString line = App().History[i];
        const qsizetype at = line.indexOf(QStringLiteral("Pen Color: "));
        // The label is 11 characters long. In "Pen Color: 255;" it starts at 0 and the semicolon
        // is at 14, so 14 - 0 - 11 = 3 characters are taken, giving "255".
        colours << line.mid(at + 11, line.indexOf(QLatin1Char(';'), at) - at - 11);
    }
    return colours;
}

// Colours in decimal, the way the history writes them: 0x00A000 becomes "40960".
QStringList ColoursOf(const Runs& runs)
{
    QStringList colours;
    for (const RunSettings& s : runs)
        colours << QString::number(s.colour);
    return colours;
}

// The list is taken by value, so kRuns itself stays as it is.
Runs Without(Runs runs, int i)
{
    runs.removeAt(i);
    return runs;
}

// Sets both fields, so a caller that changes one must repeat the other: recolouring run 0 passes
// its width of 1 again.
Runs With(Runs runs, int i, OleColor colour, int width)
{
    runs[i].colour = colour;
    runs[i].width = width;
    return runs;
}

} // namespace

// Lets the steps travel through the QVariant cells of the test table. It has to stand outside the
// namespace and before the column is added.
Q_DECLARE_METATYPE(EditSteps)

class TestMainEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { fixture.TearDown(); }
    void editRebuildsAsDrawnAnew_data();
    void editRebuildsAsDrawnAnew();
    void documentKeepsEdits();
    void noEditWhileRunDraws();

private:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The BMP that a fresh window saves after drawing these runs.
    QByteArray FreshBmp(const Runs& runs, const QString& name);

    MainWindowFixture fixture;
    QTemporaryDir dir;
};

// Starts a window of its own, so callers are done with theirs before they call it.
QByteArray TestMainEdit::FreshBmp(const Runs& runs, const QString& name)
{
    frmMain& g = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    Draw(g, scene, runs);
    const QString path = Path(name);
    SaveAs(fixture, g, path);
    return ReadAll(path);
}

void TestMainEdit::editRebuildsAsDrawnAnew_data()
{
    QTest::addColumn<EditSteps>("steps");
    const Runs& r = kRuns;
    QTest::newRow("remove the middle run") << EditSteps{{Action::Remove, {1}, 0, Without(r, 1)}};
    QTest::newRow("recolour the first") << EditSteps{{Action::Recolour, {0}, 0x00A000, With(r, 0, 0x00A000, 1)}};
    QTest::newRow("widen a pixel run") << EditSteps{{Action::Widen, {2}, 5, With(r, 2, 0x0000FF, 5)}};
    QTest::newRow("pen run down to pixels") << EditSteps{{Action::Widen, {1}, 1, With(r, 1, 0x0000FF, 1)}};
    // Run 1 moves one place later and changes places with run 2.
    QTest::newRow("swap two") << EditSteps{{Action::Later, {1}, 0, Runs{r[0], r[2], r[1], r[3]}}};
    // Runs 0 and 1 both pass run 2 and keep their order between themselves.
    QTest::newRow("move two together")
        << EditSteps{{Action::Later, {0, 1}, 0, Runs{r[2], r[0], r[1], r[3]}}};
    // The only row with two steps. Both name run 2, since a hidden run keeps its place in the
    // list.
    QTest::newRow("hide one and show it again")
        << EditSteps{{Action::Hide, {2}, 0, Without(r, 2)}, {Action::Show, {2}, 0, r}};
}

// After each edit the canvas equals a fresh window's drawing of what remains; Undo
// gives back the canvas and the history from before the edit.
void TestMainEdit::editRebuildsAsDrawnAnew()
{
    QFETCH(EditSteps, steps);
    QList<QByteArray> expected;
    // All fresh drawings are made before the window under test starts, one for each step.
    for (int i = 0; i < steps.size(); ++i)
        expected << FreshBmp(steps[i].expected, QStringLiteral("fresh-%1.bmp").arg(i));

    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    Draw(f, scene, kRuns);
    f.mnuToolsRuns->trigger();
    frmRuns& w = RunsForm();
    QByteArray before;
    QStringList historyBefore;
    for (int i = 0; i < steps.size(); ++i) {
        // Taken anew before each step, so after the loop it holds the state before the last edit,
        // which is where a single Undo must lead. In the hide and show row that is the canvas with
        // run 2 hidden.
        before = [&] {
            const QString path = Path(QStringLiteral("before-%1.bmp").arg(i));
            SaveAs(fixture, f, path);
            return ReadAll(path);
        }();
        historyBefore = HistoryColours();
        Perform(fixture, f, w, steps[i]);
        const QString after = Path(QStringLiteral("after-%1.bmp").arg(i));
        SaveAs(fixture, f, after);
        // Two files that could not be read would compare as equal, so an empty one is ruled out
        // first.
        QVERIFY(!ReadAll(after).isEmpty());
        QVERIFY(ReadAll(after) == expected[i]);
        // The history follows the edit: it lists the runs that are still drawn, in their new
        // order, without removed or hidden ones.
        QCOMPARE(HistoryColours(), ColoursOf(steps[i].expected));
        QVERIFY(f.mnuEditUndo->isEnabled());
        QVERIFY(!f.mnuEditRedo->isEnabled());
    }
    f.mnuEditUndo->trigger();
    const QString undone = Path(QStringLiteral("undone.bmp"));
    SaveAs(fixture, f, undone);
    QVERIFY(ReadAll(undone) == before);
    QCOMPARE(HistoryColours(), historyBefore);
    // Redo brings the edit back, history and all.
    f.mnuEditRedo->trigger();
    const QString redone = Path(QStringLiteral("redone.bmp"));
    SaveAs(fixture, f, redone);
    QVERIFY(ReadAll(redone) == expected.last());
    QCOMPARE(HistoryColours(), ColoursOf(steps.last().expected));
}

void TestMainEdit::documentKeepsEdits()
{
    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    Draw(f, scene, kRuns);
    f.mnuToolsRuns->trigger();
    frmRuns& w = RunsForm();
    // The order becomes 1, 0, 2, 3 in terms of kRuns. Later indices count in this new order, in
    // which run 3 is still the last.
    Perform(fixture, f, w, {Action::Later, {0}, 0, {}});
    // Recovery starts between the two edits, so it is the second one that must bring the hidden
    // run into the file.
    QVERIFY(Recovery().Start(Path(QStringLiteral("state"))));
    Perform(fixture, f, w, {Action::Hide, {3}, 0, {}});
    QCOMPARE(App().IsModified, kTrue);
    // The edit reaches the recovery file, hidden run and all.
    QTRY_VERIFY(ReadAll(Recovery().Path()).contains("\"hidden\": true"));
    // Written in the background: the file is let go only once nothing writes it.
    QVERIFY(QTest::qWaitFor([&f] { return f.RecoveryIdle(); }, 60000));
    Recovery().Finish();
    const QString bmp = Path(QStringLiteral("edited.bmp"));
    const QString document = Path(QStringLiteral("edited.gyrano"));
    SaveAs(fixture, f, bmp);
    SaveAs(fixture, f, document);
    const QByteArray saved = ReadAll(document);
    QVERIFY(saved.contains("\"version\": 2"));
    // The export follows the edited drawing and leaves the hidden run out.
    const QString svg = Path(QStringLiteral("edited.svg"));
    ExportAs(fixture, f, svg);
    {
        frmMain& h = fixture.StartUp();
        Scene fresh{fixture, dir.path(), {}, {}};
        // The edited order without the hidden run, drawn from scratch. The edited window exported
        // its file before this one started.
        Draw(h, fresh, Runs{kRuns[1], kRuns[0], kRuns[2]});
        const QString freshSvg = Path(QStringLiteral("fresh.svg"));
        ExportAs(fixture, h, freshSvg);
        QVERIFY(!ReadAll(svg).isEmpty());
        QVERIFY(ReadAll(svg) == ReadAll(freshSvg));
    }

    frmMain& g = fixture.StartUp();
    fixture.AnswerFile(document);
    g.mnuLoad->trigger();
    const VectorShadow& shadow = g.ShadowOf(g.Pic1());
    // The hidden run is loaded along with the others, so there are four and not three.
    QCOMPARE(shadow.Runs().size(), size_t{4});
    // QCOMPARE wants both sides to be of one type, hence the cast.
    QCOMPARE(shadow.Runs()[0].run.firstRadius, int16_t(kRuns[1].R));
    QCOMPARE(shadow.Runs()[1].run.firstRadius, int16_t(kRuns[0].R));
    QVERIFY(shadow.Runs()[3].hidden);
    QVERIFY(!shadow.Runs()[0].hidden);
    const QString again = Path(QStringLiteral("again.bmp"));
    SaveAs(fixture, g, again);
    QVERIFY(ReadAll(again) == ReadAll(bmp));
    // The hidden run is still there to show.
    RunsForm().Refresh();
    // The hidden run is the newest, so it is item 0.
    QCOMPARE(RunsForm().lstRuns->topLevelItem(0)->text(7), QStringLiteral("Hidden"));
    Perform(fixture, g, RunsForm(), {Action::Show, {3}, 0, {}});
    const QString shown = Path(QStringLiteral("shown.bmp"));
    SaveAs(fixture, g, shown);
    // The file of the edited window is written before FreshBmp starts another. Shown again, the
    // run comes back at the end, where it was.
    QVERIFY(ReadAll(shown) == FreshBmp(Runs{kRuns[1], kRuns[0], kRuns[2], kRuns[3]}, QStringLiteral("order.bmp")));
}

void TestMainEdit::noEditWhileRunDraws()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    f.mnuToolsRuns->trigger();
    frmRuns& w = RunsForm();
    // The only run so far, selected so that the buttons are enabled and their change during the
    // next run can be seen.
    Choose(w, {0});
    QVERIFY(w.cmdRemove->isEnabled());
    QVERIFY(w.cmdHide->isEnabled());
    QVERIFY(!w.cmdShow->isEnabled());
    f.HScroll3->setValue(-30);
    f.HScroll1->setValue(10);
    bool seen = false;
    // The hook is called while the second run is drawing and handles events. It checks once: seen
    // is set before the key click, so a nested call returns at once.
    EventPump::SetHook([&] {
        if (seen)
            return;
        seen = true;
        QVERIFY(!w.cmdRemove->isEnabled());
        QVERIFY(!w.cmdPenColour->isEnabled());
        QVERIFY(!w.cmdUp->isEnabled());
        // The key does nothing either.
        QTest::keyClick(w.lstRuns, Qt::Key_Delete);
        // A removal would have started a rebuild.
        QVERIFY(!f.RebuildingCanvas());
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The hook refers to local variables, so it must be gone before they are.
    EventPump::SetHook({});
    // Without this the test would pass even if the hook had never been called.
    QVERIFY(seen);
    // The first run outlived the Delete key, and the second was recorded as usual.
    QCOMPARE(f.ShadowOf(f.Pic1()).Runs().size(), size_t{2});
    QVERIFY(w.cmdRemove->isEnabled());
}

// The moc output has to follow the class, which is declared in this source file.
QTEST_MAIN(TestMainEdit)
#include "tst_frmmain_edit.moc"
