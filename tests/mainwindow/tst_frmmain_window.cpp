// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"

#include "core/TurnOffsetRing.h"
#include "dialogs/frmColors.h"
#include "mainwindow/ResizeRules.h"
#include "mainwindow/StopResize.h"
#include "platform/Twips.h"

#include <QAction>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Rows of the pen-width sample that the line covers, at its middle column.
int SampleThickness(PictureSurface& line)
{
    // Counts black pixels in one column, so a pen of width 4 drawn across the sample gives 4. The
    // mask drops the alpha byte, leaving only the colour to compare with black.
    const QImage& image = line.PersistentImage();
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += (image.pixel(image.width() / 2, y) & 0xFFFFFF) == 0;
    return rows;
}
} // namespace

// Drives the main window through one shared MainWindowFixture: a slot calls StartUp(), acts on the
// controls as a user would, then compares the controls, the App() state and the drawn surfaces.
// canvasRules and startPlace instead pass plain numbers to the layout functions, and
// minimumWaitsForTheFrame works on a bare QWidget. Answers to boxes and file dialogs are queued in
// the fixture before the action that asks for them, because the question is put and answered
// inside that action.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the application is prepared
    // before any StartUp().
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Runs after each test function and each data row, also when a failed comparison has returned
    // early, so no test needs its own TearDown().
    void cleanup() { fixture.TearDown(); }
    void penWidth_data();
    void penWidth();
    void emptyBoxRunsInPixelMode();
    void graphicLevelCaptions();
    void captionsFollowTheBars();
    void canvasRules_data();
    void canvasRules();
    void minimumWindow();
    void widenedWindowAfterPanning_data();
    void widenedWindowAfterPanning();
    void minimisedWindowKeepsLayout();
    void startPlace_data();
    void startPlace();
    void startsCentred();
    void minimumWaitsForTheFrame();
    void closeQuestion_data();
    void closeQuestion();
    void closeWithoutChangesAsksNothing();
    void closeDuringRun();

private:
    MainWindowFixture fixture;
};

void TestMainWindow::penWidth_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // The buttons work within 1 to 9: a click at either end leaves both the text and the width as
    // they were.
    QTest::newRow("> at 9 changes nothing") << "9"
                                            << ">"
                                            << "9" << 9;
    QTest::newRow("< at 1 changes nothing") << "1"
                                            << "<"
                                            << "1" << 1;
    QTest::newRow("> from 3") << "3"
                              << ">"
                              << "4" << 4;
    QTest::newRow("< from 3") << "3"
                              << "<"
                              << "2" << 2;
    // A refused character leaves the box empty, and an empty box goes with width 1, not 0.
    QTest::newRow("typing 0 does nothing") << ""
                                           << "type 0"
                                           << "" << 1;
    QTest::newRow("typing a letter does nothing") << ""
                                                  << "type q"
                                                  << "" << 1;
    QTest::newRow("typing 7 into an empty box") << ""
                                                << "type 7"
                                                << "7" << 7;
    // The caret stands behind the 3 with nothing selected, so the full box refuses the 5 and does
    // not swap the digit.
    QTest::newRow("one digit at most") << "3"
                                       << "type 5"
                                       << "3" << 3;
    QTest::newRow("deleting the digit") << "4"
                                        << "backspace"
                                        << "" << 1;
    // "paste" selects the 4 first, so 73 replaces it and is cut to its first character, 7.
    // "paste+" selects nothing, so the 4 already fills the box.
    QTest::newRow("a paste keeps one character") << "4"
                                                 << "paste 73"
                                                 << "7" << 7;
    QTest::newRow("a paste into a full box adds nothing") << "4"
                                                          << "paste+ 73"
                                                          << "4" << 4;
    QTest::newRow("a drop keeps one character") << ""
                                                << "drop 58"
                                                << "5" << 5;
    // Inserted text does not pass the filter for typed keys: x! is cut to x, which stays in the
    // box while the width falls back to 1.
    QTest::newRow("a pasted letter counts as empty") << "4"
                                                     << "paste x!"
                                                     << "x" << 1;
}

void TestMainWindow::penWidth()
{
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, width);
    frmMain& f = fixture.StartUp();
    f.Text1->setText(start);
    f.Text1->setFocus();
    // Puts the caret behind the digit without selecting it, so that backspace removes the digit
    // and an insertion comes after it.
    f.Text1->end(false);
    // The action is a button's sign or a verb with its text; mid() skips the verb and the space,
    // so mid(5) of "type q" is q. "paste " ends in a space and therefore does not match "paste+ ".
    if (action == QLatin1String(">"))
        QTest::mouseClick(f.BtnEnh1, Qt::LeftButton);
    else if (action == QLatin1String("<"))
        QTest::mouseClick(f.BtnEnh2, Qt::LeftButton);
    else if (action.startsWith(QLatin1String("type ")))
        QTest::keyClicks(f.Text1, action.mid(5));
    else if (action == QLatin1String("backspace"))
        QTest::keyClick(f.Text1, Qt::Key_Backspace);
    else if (action.startsWith(QLatin1String("paste "))) {
        // insert() replaces the selection and respects the length limit as a paste does, without
        // touching the clipboard.
        f.Text1->selectAll();
        f.Text1->insert(action.mid(6));
    } else if (action.startsWith(QLatin1String("paste+ "))) {
        f.Text1->insert(action.mid(7));
    } else if (action.startsWith(QLatin1String("drop "))) {
        // Both events hold only a pointer to this data. sendEvent() returns after the event is
        // handled, so a local object lives long enough.
        QMimeData data;
        data.setText(action.mid(5));
        // A real drag enters the widget before it drops, so the box gets the two events in that
        // order.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Text1, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Text1, &drop);
    }
    // The width has to arrive in App(), in all three surfaces and in the sample as painted.
    // Counting the rows shows that the sample was redrawn, not just given a new DrawWidth.
    QCOMPARE(f.Text1->text(), text);
    QCOMPARE(App().PenWidth, static_cast<int16_t>(width));
    QCOMPARE(f.Pic().DrawWidth(), static_cast<int16_t>(width));
    QCOMPARE(f.Pic1().DrawWidth(), static_cast<int16_t>(width));
    QCOMPARE(f.PicLine().DrawWidth(), static_cast<int16_t>(width));
    QCOMPARE(SampleThickness(f.PicLine()), width);
}

void TestMainWindow::emptyBoxRunsInPixelMode()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // Starting from 7 makes a leftover wide pen visible: centred on row 136 it would reach 3 rows
    // up and blacken row 133, which has to stay white.
    f.Text1->setText(QStringLiteral("7"));
    f.Text1->clear();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Pixel mode draws single pixels: the first point has white neighbours.
    const QImage& image = f.Pic1().PersistentImage();
    QCOMPARE(image.pixel(272, 136), 0xFF000000);
    QCOMPARE(image.pixel(272, 133), 0xFFFFFFFF);
    // The history keeps the text of the box and not the width 1 that goes with it, so nothing
    // stands between the colon and the semicolon.
    QVERIFY(App().History[1].contains(QStringLiteral("; Pen Width: ; ")));
}

void TestMainWindow::graphicLevelCaptions()
{
    frmMain& f = fixture.StartUp();
    // The captions show 17 minus the bar's value: 16 gives 1, 1 gives 16 and 12 gives 5.
    // App().GraphicLevel keeps the bar's own value.
    for (const auto& [bar, shown] : {std::pair{16, 1}, std::pair{1, 16}, std::pair{12, 5}}) {
        f.HScroll1->setValue(bar);
        const QString text = QStringLiteral("Graphic level: %1").arg(shown);
        QCOMPARE(f.Label3->text(), text);
        QCOMPARE(f.Panels[0]->text(), text);
        QCOMPARE(App().GraphicLevel, static_cast<float>(bar));
    }
}

void TestMainWindow::captionsFollowTheBars()
{
    frmMain& f = fixture.StartUp();
    f.HScroll2->setValue(150);
    // -80 is the lowest value of this bar, so it is taken without clamping and the title shows it
    // with its sign.
    f.HScroll3->setValue(-80);
    f.HScroll4->setValue(0);
    QCOMPARE(f.Frame4->title(), QStringLiteral("Radius of the first circle 150"));
    QCOMPARE(f.Frame5->title(), QStringLiteral("Radius of the second circle -80"));
    QCOMPARE(f.Frame6->title(), QStringLiteral("Inner Offset 0"));
    // Ranges and large changes as designed.
    QCOMPARE(f.HScroll2->minimum(), 1);
    QCOMPARE(f.HScroll3->minimum(), -80);
    QCOMPARE(f.HScroll4->maximum(), 30);
    QCOMPARE(f.HScroll1->maximum(), 16);
    QCOMPARE(f.HScroll2->pageStep(), 10);
    QCOMPARE(f.HScroll1->pageStep(), 1);
    // Dragging the thumb updates the caption on the way.
    f.HScroll2->setSliderDown(true);
    // While the slider is down, setSliderPosition() emits sliderMoved as a real drag does, so the
    // title has to follow before the release.
    f.HScroll2->setSliderPosition(75);
    QCOMPARE(f.Frame4->title(), QStringLiteral("Radius of the first circle 75"));
    f.HScroll2->setSliderDown(false);
}

void TestMainWindow::canvasRules_data()
{
    // inner width/height, outer width/height, left, top, frame width/height -> left, top
    QTest::addColumn<QList<float>>("in");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    // The right edge is at -3000 + 9060 = 6060, which leaves a gap of 940 in the viewport of 7000.
    // The canvas moves until its outer edge is flush: 7000 - 9060 = -2060.
    QTest::newRow("gap right of a wide canvas")
        << QList<float>{9000, 3000, 9060, 3060, -3000, 0, 7000, 4000} << -2060.0f << 0.0f;
    // The same rule downwards: -2500 + 6060 = 3560 falls short of 4000, so the top becomes 4000 -
    // 6060 = -2060.
    QTest::newRow("gap below a tall canvas")
        << QList<float>{3000, 6000, 3060, 6060, 0, -2500, 7000, 4000} << 0.0f << -2060.0f;
    // An inside equal to the viewport counts as neither wider nor narrower. The outer edge ends at
    // -100 + 7060 = 6960, 40 short of the viewport, and still nothing moves.
    QTest::newRow("exactly as wide as the viewport stays")
        << QList<float>{7000, 3000, 7060, 3060, -100, 0, 7000, 4000} << -100.0f << 0.0f;
    // The canvas ends at 500 + 3060 = 3560, within the viewport of 7000, so it goes back to 0.
    QTest::newRow("narrow canvas back to the left")
        << QList<float>{3000, 3000, 3060, 3060, 500, 0, 7000, 4000} << 0.0f << 0.0f;
    QTest::newRow("short canvas back to the top")
        << QList<float>{3000, 3000, 3060, 3060, 0, 600, 7000, 4000} << 0.0f << 0.0f;
    // Here the right edge, 5000 + 3060 = 8060, lies beyond the viewport, and that keeps a narrow
    // canvas where it is.
    QTest::newRow("narrow canvas reaching past the edge stays")
        << QList<float>{3000, 3000, 3060, 3060, 5000, 0, 7000, 4000} << 5000.0f << 0.0f;
    QTest::newRow("wide canvas without a gap stays")
        << QList<float>{9000, 3000, 9060, 3060, -1000, 0, 7000, 4000} << -1000.0f << 0.0f;
    // -2060 is the very place the gap rule gives, so applying the rules again to their own result
    // changes nothing.
    QTest::newRow("right edge exactly at the viewport stays")
        << QList<float>{9000, 3000, 9060, 3060, -2060, 0, 7000, 4000} << -2060.0f << 0.0f;
}

void TestMainWindow::canvasRules()
{
    QFETCH(QList<float>, in);
    QFETCH(float, left);
    QFETCH(float, top);
    CanvasPlacement c;
    c.innerWidth = in[0];
    c.innerHeight = in[1];
    // The backing copy starts with the same size and place as the visible canvas, and the rules
    // have to move the two together.
    c.outerWidth = c.backingWidth = in[2];
    c.outerHeight = c.backingHeight = in[3];
    c.left = c.backingLeft = in[4];
    c.top = c.backingTop = in[5];
    ApplyCanvasRules(c, in[6], in[7]);
    QCOMPARE(c.left, left);
    QCOMPARE(c.top, top);
    QCOMPARE(c.backingLeft, left);
    QCOMPARE(c.backingTop, top);
}

void TestMainWindow::minimumWindow()
{
    frmMain& f = fixture.StartUp();
    f.SetOuterSizePixels(620, 480);
    // Called directly so that the layout runs even if the window already had this size and no
    // resize event came.
    f.frmMain_Resize();
    // At 15 twips per pixel the window is 620 * 15 = 9300 twips wide. Frame1 begins at 2040 and
    // leaves 240 on its right, which gives 7020. The sum takes the outer width as the client
    // width, so it holds for a window without side borders.
    QCOMPARE(f.Frame1->width() * 15, 7020);
    QCOMPARE(f.Frame1->height() * 15, 4080);
    // Nothing smaller than 620 x 480 pixels, frame included.
    f.SetOuterSizePixels(300, 200);
    QCOMPARE(f.frameGeometry().size(), QSize(620, 480));
    // Larger windows are free.
    f.SetOuterSizePixels(1000, 700);
    QCOMPARE(f.frameGeometry().size(), QSize(1000, 700));
    QCOMPARE(f.Frame1->width() * 15, 15000 - 2040 - 240);
    // The bottom frames follow the client width.
    QCOMPARE(f.Frame7->width(), f.Frame3->width());
    QCOMPARE(f.Frame3->width(), TwipsToPixelsX(f.ScaleWidth() + 500));
    // A canvas smaller than the viewport goes back to the corner.
    f.Pic().Move(600, 600);
    f.Pic1().Move(600, 600);
    f.frmMain_Resize();
    QCOMPARE(f.Pic().Left(), 0.0f);
    QCOMPARE(f.Pic1().Top(), 0.0f);
}

void TestMainWindow::widenedWindowAfterPanning_data()
{
    // A canvas of 9000 twips inside (9060 with its border), panned to its right end in
    // the smallest window, whose viewport is 7020 wide; then the window is widened.
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<float>("left");
    // 687 * 15 = 10305 twips less 2040 and 240 give the viewport of 8025, and 8025 - 9060 = -1035.
    QTest::newRow("viewport 8025: flush right again") << 687 << -1035.0f;
    // 754 * 15 - 2280 = 9030, which lies between the inside of 9000 and the outside of 9060. The
    // inside decides, so the canvas counts as narrow and returns to 0.
    QTest::newRow("viewport 9030, wider than the inside: back to 0") << 754 << 0.0f;
}

void TestMainWindow::widenedWindowAfterPanning()
{
    QFETCH(int, windowWidth);
    QFETCH(float, left);
    frmMain& f = fixture.StartUp();
    f.SetOuterSizePixels(620, 480);
    f.frmMain_Resize();
    for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        s->SetWidth(9060);
        s->SetHeight(3060);
        // 7020 - 9060 = -2040 puts the right border exactly on the viewport's edge, as panning
        // fully to the right does.
        s->Move(7020 - 9060, 0);
    }
    f.SetOuterSizePixels(windowWidth, 480);
    f.frmMain_Resize();
    QCOMPARE(f.Pic().Left(), left);
    QCOMPARE(f.Pic1().Left(), left);
}

void TestMainWindow::minimisedWindowKeepsLayout()
{
    frmMain& f = fixture.StartUp();
    f.frmMain_Resize();
    const QSize frame = f.Frame1->size();
    f.setWindowState(Qt::WindowMinimized);
    // The state is set first, so this size arrives while the window is minimised. In a normal
    // window 700 x 500 would give Frame1 another size.
    f.resize(700, 500);
    f.frmMain_Resize();
    QCOMPARE(f.Frame1->size(), frame);
}

void TestMainWindow::startPlace_data()
{
    // 617 x 433 pixels of design client area and a menu bar of 22.
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("outer");
    // 617 x 455 grows to 620 x 480 and is then centred: (1920 - 620) / 2 = 650 and (1080 - 480) /
    // 2 = 300.
    QTest::newRow("no frame: grown to the minimum")
        << QSize(0, 0) << QRect(0, 0, 1920, 1080) << QRect(650, 300, 620, 480);
    // The frame brings the window to 627 x 493, above the minimum both ways. Halves are cut off:
    // 1293 / 2 gives 646 and 587 / 2 gives 293.
    QTest::newRow("a frame that covers the minimum")
        << QSize(10, 38) << QRect(0, 0, 1920, 1080) << QRect(646, 293, 627, 493);
    // The outer size would be 619 x 485, so only the width is raised, to 620.
    QTest::newRow("a thin frame: grown in width only")
        << QSize(2, 30) << QRect(0, 0, 1920, 1080) << QRect(650, 297, 620, 485);
    // The offset of the available area is added after centring: 40 + (1040 - 493) / 2 gives 313.
    QTest::newRow("centred in the area a panel leaves")
        << QSize(10, 38) << QRect(0, 40, 1920, 1040) << QRect(646, 313, 627, 493);
}

void TestMainWindow::startPlace()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, outer);
    QCOMPARE(StartWindowRect(QSize(617, 455), frame, QSize(620, 480), available), outer);
}

void TestMainWindow::startsCentred()
{
    // Once its frame is known: the whole window centred on the screen.
    frmMain& f = fixture.StartUp();
    // The frame's size is known only once the window system has shown the window; before that,
    // frameGeometry() equals geometry().
    QVERIFY(QTest::qWaitForWindowActive(&f));
    const QRect screen = f.screen()->availableGeometry();
    // Built from the design size and the real menu bar, not from the window's current size, which
    // may already have been raised to the minimum.
    const QSize client(617, 433 + f.menuBar()->sizeHint().height());
    const QSize frameNow = f.frameGeometry().size() - f.geometry().size();
    QCOMPARE(f.frameGeometry(), StartWindowRect(client, frameNow, QSize(620, 480), screen));
}

void TestMainWindow::minimumWaitsForTheFrame()
{
    // Before the window is framed the limit does not grow it; once shown it does.
    QWidget w;
    w.resize(300, 200);
    StopResize::SetMinMax(&w, 620, 480, 0, 0);
    QCOMPARE(w.size(), QSize(300, 200));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Differs from the current size, so that a resize event really reaches the limit.
    w.resize(310, 210);
    QCOMPARE(w.frameGeometry().size(), QSize(620, 480));
    // With the limit lifted, the same 310 x 210 that was just raised to 620 x 480 stays.
    StopResize::RestoreWndProc();
    w.resize(310, 210);
    QCOMPARE(w.size(), QSize(310, 210));
}

void TestMainWindow::closeQuestion_data()
{
    // saveCompletes decides whether a file name is queued for the save dialog. Without one the
    // dialog counts as cancelled, and a cancelled save also cancels the close.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saveDialogs");
    QTest::addColumn<bool>("saveCompletes");
    QTest::newRow("Yes saves, then closes") << MessageBox::kYes << true << 1 << true;
    QTest::newRow("Yes, then a cancelled save keeps everything") << MessageBox::kYes << false << 1 << false;
    QTest::newRow("No closes") << MessageBox::kNo << true << 0 << false;
    QTest::newRow("Cancel keeps everything") << MessageBox::kCancel << false << 0 << false;
}

void TestMainWindow::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, saveDialogs);
    QFETCH(bool, saveCompletes);
    QTemporaryDir dir;
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // The run makes the drawing modified; without a change close() asks nothing.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Hidden here so that finding it visible after a refused close shows that the close brought it
    // back.
    ColorsForm().hide();
    fixture.answers << answer;
    if (saveCompletes)
        fixture.AnswerFile(dir.filePath(QStringLiteral("closing.bmp")));
    f.close();
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Save changes to the file\"New.bmp\" before closing?"));
    QCOMPARE(fixture.boxes[0].style, 4147);
    QCOMPARE(fixture.boxes[0].title, QStringLiteral("Tesmar_Gyrano"));
    QCOMPARE(fixture.dialogs.count(CommonDialog::Kind::Save), saveDialogs);
    QCOMPARE(f.isVisible(), !closed);
    if (closed) {
        // ColorTarget points to a control of the main window, so it must not outlast the close.
        QCOMPARE(App().ColorTarget, nullptr);
    } else {
        QCOMPARE(App().IsModified, kTrue);
        QCOMPARE(App().HistoryCount, 1);
        QVERIFY(ColorsForm().isVisible());
        QCOMPARE(App().ColorTarget, &f.PicPenColor());
        // The size hook stays.
        f.SetOuterSizePixels(300, 200);
        QCOMPARE(f.frameGeometry().size(), QSize(620, 480));
    }
}

void TestMainWindow::closeWithoutChangesAsksNothing()
{
    frmMain& f = fixture.StartUp();
    f.close();
    QVERIFY(fixture.boxes.isEmpty());
    QVERIFY(!f.isVisible());
}

void TestMainWindow::closeDuringRun()
{
    frmMain& f = fixture.StartUp();
    // Points computed ahead by workers, which must not outlive the run.
    TurnOffsetRing::SetWorkersForRun(2);
    int pumps = 0;
    int workersAtClose = 0;
    // The click on cmdStart returns only when the run is over, so the window can be closed in
    // mid-run only from inside the event pump.
    EventPump::SetHook([&] {
        if (++pumps == 2) {
            workersAtClose = TurnOffsetRing::LiveWorkers();
            // The unfinished run already counts as a change, so the close asks its question; No
            // lets it go on without a save dialog.
            fixture.answers << MessageBox::kNo;
            f.close();
        }
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    TurnOffsetRing::SetWorkersForRun(-1);
    // The run ended before its third turn, on a window that is closed but intact.
    QCOMPARE(pumps, 2);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.cmdStart->text(), QStringLiteral("Start"));
    QCOMPARE(App().StopRequested, kFalse);
    // Two live workers at the moment of closing show that the 0 below means they were ended, not
    // that none had started.
    QCOMPARE(workersAtClose, 2);
    QCOMPARE(TurnOffsetRing::LiveWorkers(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_frmmain_window.moc"
