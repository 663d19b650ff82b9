// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "mainwindow/MainWindowFixture.h"

#include "canvas/FramePacer.h"
#include "canvas/PictureBox.h"
#include "core/CurveGeometry.h"
#include "dialogs/frmColors.h"
#include "mainwindow/ColorButton.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The filter sees the widget's events before the widget does, so counting starts at
    // construction, and earlier paints are not included.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints and counting does not
        // change what is shown.
        return false;
    }
};

// What the window system was last given of a widget's area, from the window's backing store.
QImage OnScreen(QWidget* widget)
{
    // grabWindow takes its offset in the window's coordinates, so the widget's origin is mapped
    // there first. The window's id is used, which also works for a child without a native handle
    // of its own.
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    // QImage's equality compares the pixel format too, so the grab is brought to RGB32 before it
    // is compared with a surface's image.
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Positions and sizes are in twips at 15 per pixel: the centre (232, 136) gives 3480 and 2040, and
// the inner size 461 x 269 gives 6915 and 4035. The shown level is 17 minus the bar's value, so
// the bar at 12 is recorded as 5.
const QString kDefaultRecord = QStringLiteral(
    "Radius of the first circle: 50; Radius of the second circle: 32; Inner Offset: 10; Pen Color: 0; "
    "Background Color: 16777215; Pen Width: 1; PositionX: 3480; PositionY: 2040; SizeX: 6915; SizeY: 4035; "
    "Graphic level: 5");
} // namespace

class TestMainRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // the next StartUp() does not meet the previous window.
    void cleanup() { fixture.TearDown(); }
    void startUpState();
    void firstRunUsesFinestStep();
    void defaultRecord();
    void recordIsTheSameInEveryLocale_data();
    void recordIsTheSameInEveryLocale();
    void stopDuringThirdPump();
    void clearEmptiesCanvasAndHistory();
    void runCopiesNoCanvas_data();
    void runCopiesNoCanvas();
    void storeAfterCopyAheadStays();
    void historyKeepsEveryRun();
    void recordKeepsWhatTheControlsShow();
    void centreMovedDuringRunIsRecorded();
    void progressBar();
    void runRepaintsAtTheDisplayPace();

private:
    MainWindowFixture fixture;
};

void TestMainRun::startUpState()
{
    frmMain& f = fixture.StartUp();
    const ApplicationState& app = App();
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - New.bmp"));
    QCOMPARE(app.FileName, QStringLiteral("New.bmp"));
    QCOMPARE(app.IsModified, kFalse);
    QCOMPARE(app.HasFileName, kFalse);
    QCOMPARE(app.CenterX, 232);
    QCOMPARE(app.CenterY, 136);
    // The state starts at 1 although the bar stands at 12, and the label has no number yet. The
    // two agree once the bar has moved, which firstRunUsesFinestStep relies on.
    QCOMPARE(app.GraphicLevel, 1.0f);
    QCOMPARE(app.PenWidth, int16_t{1});
    QCOMPARE(app.NewPositionMode, kFalse);
    QCOMPARE(app.HistoryCount, 0);
    QVERIFY(app.History.isEmpty());
    QCOMPARE(f.HScroll1->value(), 12);
    QCOMPARE(f.Label3->text(), QStringLiteral("Graphic level:"));
    QCOMPARE(f.Panels[0]->text(), QString());
    QCOMPARE(f.Panels[1]->text(), QStringLiteral("Time of drawing:"));
    QCOMPARE(f.Panels[2]->text(), QStringLiteral("X: 0, Y: 0"));
    QCOMPARE(f.Frame4->title(), QStringLiteral("Radius of the first circle 50"));
    QCOMPARE(f.Frame5->title(), QStringLiteral("Radius of the second circle 32"));
    QCOMPARE(f.Frame6->title(), QStringLiteral("Inner Offset 10"));
    QCOMPARE(f.Text1->text(), QStringLiteral("1"));
    QCOMPARE(f.Pic().DrawWidth(), int16_t{1});
    QCOMPARE(f.Pic1().DrawWidth(), int16_t{1});
    QCOMPARE(f.PicLine().DrawWidth(), int16_t{1});
    QCOMPARE(f.Pic().InnerWidthPixels(), 461);
    QCOMPARE(f.Pic().InnerHeightPixels(), 269);
    QCOMPARE(f.Pic1().InnerWidthPixels(), 461);
    QCOMPARE(f.Picture1().Width(), 6975.0f);
    QCOMPARE(f.cmdStart->text(), QStringLiteral("Start"));
    QVERIFY(!f.mnuEditUndo->isEnabled());
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QVERIFY(!f.Toolbar1Buttons[7]->isEnabled());
    QVERIFY(!f.Toolbar1Buttons[8]->isEnabled());
    // Pointers are compared, so this checks which surface receives a chosen colour, not what
    // colour it holds.
    QCOMPARE(app.ColorTarget, &f.PicPenColor());
    QCOMPARE(f.BtnEnh3->MarkingColor(), ColorButton::kMarked);
    QCOMPARE(f.BtnEnh4->MarkingColor(), ColorButton::kUnmarked);
    // Asked before this test first calls ColorsForm(), so the answer describes start-up itself.
    QVERIFY(ColorsFormExists());
    QVERIFY(ColorsForm().isVisible());
    QCOMPARE(ColorsForm().parentWidget(), &f);
    QVERIFY(ColorsForm().windowFlags() & Qt::Tool);
    QVERIFY(!(ColorsForm().windowFlags() & Qt::WindowCloseButtonHint));
}

void TestMainRun::firstRunUsesFinestStep()
{
    frmMain& f = fixture.StartUp();
    // The number of turns is the second radius divided by its greatest common divisor with the
    // first: 25 / gcd(50, 25) = 1. The default 32 would give 32 / 2 = 16.
    f.HScroll3->setValue(25); // one turn
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().AngleStep, CurveAngleStep(1, kPixelDivisor));
    // A literal count pins the step itself. The line above would still pass if CurveAngleStep
    // changed, because both of its sides would change together.
    QCOMPARE(CurvePointsPerTurn(App().AngleStep), 23038);
    // Moving the bar away and back makes the run agree with what it shows.
    f.HScroll1->setValue(11);
    // A Qt slider emits valueChanged only when its value differs, so setting 12 on a bar already
    // at 12 would leave the state at 1. The detour through 11 makes the second change real.
    f.HScroll1->setValue(12);
    QCOMPARE(f.Label3->text(), QStringLiteral("Graphic level: 5"));
    QCOMPARE(f.Panels[0]->text(), QStringLiteral("Graphic level: 5"));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().AngleStep, CurveAngleStep(12, kPixelDivisor));
}

void TestMainRun::defaultRecord()
{
    frmMain& f = fixture.StartUp();
    // The spy must exist before the click, because the whole run happens inside it. Radii 50 and
    // 32 take 16 turns, which is the lower bound checked at the end.
    QSignalSpy status(&f.Pic(), &PictureSurface::Changed);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const ApplicationState& app = App();
    QCOMPARE(app.HistoryCount, 1);
    // Entry 0 is an empty placeholder and run n is stored at index n, so the list is one longer
    // than HistoryCount.
    QCOMPARE(app.History.size(), 2);
    QCOMPARE(app.History[0], QString());
    QCOMPARE(app.History[1], kDefaultRecord);
    QCOMPARE(app.IsModified, kTrue);
    QVERIFY(f.mnuEditUndo->isEnabled());
    QVERIFY(f.Toolbar1Buttons[7]->isEnabled());
    QVERIFY(!f.mnuEditRedo->isEnabled());
    QCOMPARE(f.cmdStart->text(), QStringLiteral("Start"));
    QCOMPARE(f.Pic().ScaleMode(), PictureSurface::kScaleTwips);
    QVERIFY(f.Panels[1]->text().startsWith(QStringLiteral("Time of drawing: ")));
    QVERIFY(IsBlank(f.picProgress().PersistentImage()));
    // The curve is on both surfaces: its first pixel at (353, 152).
    QCOMPARE(f.Pic1().PersistentImage().pixel(353, 152), 0xFF000000);
    // Whole images are compared, so a stroke that reached just one of the two surfaces fails here
    // even if the pixel above is right.
    QCOMPARE(f.Pic().PersistentImage(), f.Pic1().PersistentImage());
    // The snapshot for Undo is the blank canvas from before the run.
    QVERIFY(IsBlank(f.Picture1().Picture()));
    // The visible canvas was refreshed once a turn, not once a point.
    QVERIFY(status.size() >= 16 && status.size() < 100);
}

void TestMainRun::recordIsTheSameInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("Arabic digits") << "ar_EG";
    QTest::newRow("Persian digits") << "fa_IR";
    QTest::newRow("Swedish minus sign") << "sv_SE";
}

void TestMainRun::recordIsTheSameInEveryLocale()
{
    QFETCH(QString, locale);
    // The locale is set before the window is built and the named object keeps it until the
    // function returns. An unnamed temporary would end on this line.
    const ScopedLocale scoped(locale);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    f.HScroll3->setValue(-25);
    // Set after StartUp(), which puts the centre at 232. Together with the radius of -25 it gives
    // the record two minus signs, one of them on a converted value: -10 x 15 = -150.
    App().CenterX = -10;
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().History[1],
             QStringLiteral("Radius of the first circle: 50; Radius of the second circle: -25; Inner Offset: 10; "
                            "Pen Color: 0; Background Color: 16777215; Pen Width: 1; PositionX: -150; "
                            "PositionY: 2040; SizeX: 6915; SizeY: 4035; Graphic level: 1"));
}

void TestMainRun::stopDuringThirdPump()
{
    frmMain& f = fixture.StartUp();
    int pumps = 0;
    // -1 stands for a third pump that never came, which differs from 0, a bar still white at that
    // pixel.
    int percentShown = -1;
    EventPump::SetHook([&] {
        if (++pumps == 3) {
            // The bar shows 19% here; Stop is pressed now.
            percentShown = f.picProgress().PersistentImage().pixel(1, 1) != 0xFFFFFFFF;
            // The click lands inside the first click's handler, which is still drawing, and the
            // same button then acts as Stop. With 16 turns, three pumps are 3 / 16 = 18.75%, shown
            // as 19%.
            QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        }
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Exactly three means that the run ended without pumping again after Stop.
    QCOMPARE(pumps, 3);
    QCOMPARE(percentShown, 1);
    QCOMPARE(App().StopRequested, kFalse);
    QCOMPARE(f.cmdStart->text(), QStringLiteral("Start"));
    QVERIFY(IsBlank(f.picProgress().PersistentImage()));
    QVERIFY(f.Panels[1]->text().startsWith(QStringLiteral("Time of drawing: ")));
    QVERIFY(f.Panels[1]->text().endsWith(QStringLiteral(" seconds")));
    // The stopped run is recorded like a finished one, and can be undone.
    QCOMPARE(App().HistoryCount, 1);
    QVERIFY(App().History[1].startsWith(QStringLiteral("Radius of the first circle: 50;")));
    QVERIFY(f.mnuEditUndo->isEnabled());
    QVERIFY(IsBlank(f.Picture1().Picture()));
    QVERIFY(!IsBlank(f.Pic1().PersistentImage()));
    // Undo must bring back the blank snapshot even though the curve was left unfinished.
    f.mnuEditUndo->trigger();
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
}

void TestMainRun::runCopiesNoCanvas_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("a blank canvas") << false;
    QTest::newRow("a picture under the drawing") << true;
}

// With the canvas copied ahead, neither the Undo snapshot nor the run copies it, and the
// snapshot still holds the canvas as it was before the run.
void TestMainRun::runCopiesNoCanvas()
{
    QFETCH(bool, picture);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    if (picture) {
        // The photo has the canvas's exact inner size, so it covers every pixel and no blank
        // margin is left to hide a difference.
        QImage photo(f.Pic1().InnerWidthPixels(), f.Pic1().InnerHeightPixels(), QImage::Format_RGB32);
        photo.fill(qRgb(200, 220, 240));
        f.Pic().SetPicture(photo);
        f.Pic1().SetPicture(f.Pic().Picture());
    }
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // A different offset gives the second run a different curve. The same curve drawn over itself
    // could leave the pixels as they were, and the check that the canvas changed would fail.
    f.HScroll4->setValue(f.HScroll4->value() + 7);
    // QTRY_VERIFY keeps processing events until the condition holds, which lets the copy be made
    // between runs.
    QTRY_VERIFY(f.CanvasCopiedAhead());
    // The explicit copy() matters: a plain QImage assignment would share the canvas's buffer, and
    // the run's first write would then have to detach it, adding the very copy this test counts.
    const QImage before = f.Pic1().PersistentImage().copy();
    // The counter is shared by all surfaces and earlier steps may have raised it, so the value is
    // read just before the click and compared for equality afterwards.
    const int copies = PictureSurface::CopiesOnWrite();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(PictureSurface::CopiesOnWrite(), copies);
    QVERIFY(f.Pic1().PersistentImage() != before);
    QCOMPARE(f.Pic().PersistentImage(), f.Pic1().PersistentImage());
    QCOMPARE(f.Picture1().Picture(), before);
    // The snapshot must also be usable: Undo returns both the visible canvas and its twin to the
    // pixels from before the second run.
    f.mnuEditUndo->trigger();
    QCOMPARE(f.Pic1().PersistentImage(), before);
    QCOMPARE(f.Pic().PersistentImage(), before);
}

// A pixel stored into the canvas after it was copied ahead is in the next run's snapshot
// and canvas: the stale copy is not swapped in.
void TestMainRun::storeAfterCopyAheadStays()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QTRY_VERIFY(f.CanvasCopiedAhead());
    // Pure green is the same number whether red or blue comes first, so this value and qRgb(0,
    // 255, 0) below agree without a conversion.
    f.Pic1().SetPixelV(3, 3, 0x00FF00);
    // Checked with no event processing in between: the store itself must make the copy stale.
    QVERIFY(!f.CanvasCopiedAhead());
    const QImage before = f.Pic1().PersistentImage().copy();
    QCOMPARE(before.pixel(3, 3), qRgb(0, 255, 0));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(f.Picture1().Picture(), before);
    // The pixel lies in the corner, far from the curve's centre, so the run does not draw over it.
    // It would vanish if the older copy became the canvas.
    QCOMPARE(f.Pic1().PersistentImage().pixel(3, 3), qRgb(0, 255, 0));
}

void TestMainRun::clearEmptiesCanvasAndHistory()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 2);
    // Taken before Clear, because Clear moves this drawing into the Undo snapshot compared below.
    const QImage drawn = f.Pic1().Image();
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
    QVERIFY(IsBlank(f.Pic().PersistentImage()));
    QCOMPARE(App().HistoryCount, 0);
    QCOMPARE(App().History.size(), 1);
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(f.Picture1().Picture(), drawn);
    // Undo stays available with an empty history: it depends on the snapshot, not on HistoryCount.
    QVERIFY(f.mnuEditUndo->isEnabled());
    // Closing after Clear asks nothing.
    f.close();
    QVERIFY(fixture.boxes.isEmpty());
}

void TestMainRun::historyKeepsEveryRun()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    App().HistoryCount = 9998;
    // The count and the list are set together because a run writes at HistoryCount + 1: from 9998
    // the first record goes to index 9999 and leaves 10000 entries.
    RedimHistory(9998);
    for (int expected : {9999, 10000, 10001}) {
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        QCOMPARE(App().HistoryCount, expected);
        QCOMPARE(App().History.size(), expected + 1);
        QVERIFY(App().History[expected].startsWith(QStringLiteral("Radius of the first circle: ")));
    }
}

void TestMainRun::recordKeepsWhatTheControlsShow()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    f.HScroll3->setValue(0);
    QCOMPARE(f.Frame5->title(), QStringLiteral("Radius of the second circle 0"));
    // An empty box leaves the last valid width, 1, in the state, while the record quotes the box's
    // text. That is why "Pen Width: " is followed by nothing below.
    f.Text1->clear();
    QCOMPARE(App().PenWidth, int16_t{1});
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // This refers to an element inside the history list, so it holds only while no further run
    // changes that list.
    const QString& record = App().History[1];
    QVERIFY2(record.contains(QStringLiteral("; Radius of the second circle: 0;")), qPrintable(record));
    QVERIFY2(record.contains(QStringLiteral("; Pen Width: ; PositionX: ")), qPrintable(record));
    QVERIFY(record.endsWith(QStringLiteral("; Graphic level: 1")));
    // Drawn in pixel mode with r = 10: the step is the pixel step.
    QCOMPARE(App().AngleStep, CurveAngleStep(16, kPixelDivisor));
    // The point lies 40 pixels right of the centre (232, 136), which is the first radius 50 less
    // the inner offset 10.
    QCOMPARE(f.Pic1().PersistentImage().pixel(272, 136), 0xFF000000);
}

void TestMainRun::centreMovedDuringRunIsRecorded()
{
    frmMain& f = fixture.StartUp();
    // The centre changes at every pump, after the run has begun. The record shows 100 x 15 = 1500,
    // so it is put together from the state at the end.
    EventPump::SetHook([] { App().CenterX = 100; });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QVERIFY(App().History[1].contains(QStringLiteral("; PositionX: 1500; PositionY: 2040;")));
}

void TestMainRun::progressBar()
{
    frmMain& f = fixture.StartUp();
    f.NewValue(50);
    const QImage& bar = f.picProgress().PersistentImage();
    if (qEnvironmentVariableIsSet("GYRANO_SAVE_PROGRESS"))
        bar.save(qEnvironmentVariable("GYRANO_SAVE_PROGRESS"));
    const int w = bar.width();
    // Blue over white on the left half, white on the right; the text turns yellow under the bar.
    QCOMPARE(bar.pixel(1, 1), 0xFF0000FFu);
    // Two pixels are left on either side of the middle, so rounding of the bar's edge does not
    // matter.
    QCOMPARE(bar.pixel(w / 2 - 2, 1), 0xFF0000FFu);
    QCOMPARE(bar.pixel(w / 2 + 2, 1), 0xFFFFFFFFu);
    QCOMPARE(bar.pixel(w - 1, bar.height() - 1), 0xFFFFFFFFu);
    bool yellow = false;
    bool black = false;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < w; ++x) {
            // The glyphs' places depend on the font, so any matching pixel will do. Yellow is the
            // inverse of the bar's blue, just as black text is the inverse of white.
            yellow = yellow || (x < w / 2 && bar.pixel(x, y) == 0xFFFFFF00u);
            black = black || (x >= w / 2 && bar.pixel(x, y) == 0xFF000000u);
        }
    QVERIFY(yellow);
    QVERIFY(black);
    // The whole bar at 100%; nothing but the sign at 0.
    f.NewValue(100);
    QCOMPARE(f.picProgress().PersistentImage().pixel(w - 1, 1), 0xFF0000FFu);
    f.NewValue(0);
    QCOMPARE(f.picProgress().PersistentImage().pixel(1, 1), 0xFFFFFFFFu);
}

void TestMainRun::runRepaintsAtTheDisplayPace()
{
    frmMain& f = fixture.StartUp();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    PictureBox* progress = nullptr;
    // The progress surface's widget is found by the address of its surface, since two surfaces
    // with equal content would not tell the boxes apart.
    for (PictureBox* box : f.findChildren<PictureBox*>())
        if (&box->Surface() == &f.picProgress())
            progress = box;
    QVERIFY(progress);
    // A display far slower than any run: every turn but the first falls within one frame.
    FramePacer& pacer = FramePacer::Instance();
    // One hour in nanoseconds, 3.6e12, does not fit in 32 bits, so the first factor is made qint64
    // to have the product computed in 64 bits.
    pacer.SetIntervalNs(qint64{3600} * 1'000'000'000);
    // Installed after the window is exposed, so the paints of its first showing are not counted.
    PaintCounter canvasPaints(f.PicBox);
    PaintCounter progressPaints(progress);
    int pumps = 0;
    int mostCanvasPaints = 0;
    int mostProgressPaints = 0;
    EventPump::SetHook([&] {
        ++pumps;
        // The highest count is sampled at the pumps, so the repaint that shows the finished run
        // after the last pump does not count against the limit.
        mostCanvasPaints = std::max(mostCanvasPaints, canvasPaints.paints);
        mostProgressPaints = std::max(mostProgressPaints, progressPaints.paints);
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    EventPump::SetHook({});
    // The pacer is one instance for the whole process, so an interval of an hour would otherwise
    // hold back repaints in whatever runs next.
    pacer.SetIntervalNs(0);
    // One pump for each of the 16 turns: holding repaints back must not reduce how often events
    // are handled.
    QCOMPARE(pumps, 16);
    QVERIFY2(mostCanvasPaints <= 1, qPrintable(QString::number(mostCanvasPaints)));
    QVERIFY2(mostProgressPaints <= 1, qPrintable(QString::number(mostProgressPaints)));
    // The run's end is shown when it returns, before any other event runs.
    QVERIFY(!pacer.Holding());
    const int b = f.Pic().BorderPixels();
    // The grab includes the widget's border, so it is cut to the inner area before it is compared
    // with the surface.
    const QImage shown = OnScreen(f.PicBox).copy(b, b, f.Pic().InnerWidthPixels(), f.Pic().InnerHeightPixels());
    // Without this, two blank images would satisfy the comparison below.
    QVERIFY(!IsBlank(f.Pic().PersistentImage()));
    QCOMPARE(shown, f.Pic().PersistentImage().convertToFormat(QImage::Format_RGB32));
    const QImage bar = OnScreen(progress);
    // Two pixels of frame on each side are left out, hence 4 less in width and height.
    QCOMPARE(bar.copy(2, 2, bar.width() - 4, bar.height() - 4), f.picProgress().PersistentImage());
}

// The .moc file is included below because a class with Q_OBJECT is defined in this .cpp, not in a
// header.
QTEST_MAIN(TestMainRun)
#include "tst_frmmain_run.moc"
