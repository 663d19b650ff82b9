// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "mainwindow/MainWindowFixture.h"

#include "canvas/PictureBox.h"
#include "mainwindow/ColorButton.h"
#include "mainwindow/mdlToolTip.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// Drives the main window's drawing canvas through both its handlers, which take twips, and real Qt
// mouse events, which carry widget pixels. A twip is a fifteenth of a pixel, and a widget position
// lies 2 pixels further right and down than the canvas position it stands for; the expected
// numbers rest on these two conversions. Each test starts a window through the shared fixture and
// then reads the surfaces Pic and Pic1, the pointer of PicBox, or the program state behind App().
// Pic and Pic1 have to stay in step, so the drag tests set and check both. The tooltip tests use
// the same window but look at the tip windows it registers.
class TestMainCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Qt Test calls this after each test function and after each data row, so no row inherits a
    // window from the one before.
    void cleanup() { fixture.TearDown(); }
    void pointerReadOut_data();
    void pointerReadOut();
    void drag_data();
    void drag();
    void dragNeedsTheLeftButtonAlone();
    void newPosition();
    void rightPressKeepsNewPositionMode();
    void dragDuringRun();
    void centerPicture();
    void pointers();
    void tooltips();
    void tooltipBookkeeping();

private:
    // A canvas larger than the viewport, so it can be panned.
    frmMain& StartWithLargeCanvas()
    {
        frmMain& f = fixture.StartUp();
        f.SetOuterSizePixels(620, 480);
        f.frmMain_Resize();
        // At 15 twips to the pixel this is 800 x 600 pixels, more than the 620 x 480 window, which
        // leaves room to pan both ways. Both surfaces get the same size because a drag moves them
        // together.
        for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
            s->SetWidth(12000);
            s->SetHeight(9000);
        }
        return f;
    }
    MainWindowFixture fixture;
};

void TestMainCanvas::pointerReadOut_data()
{
    // The locale decides the decimal separator alone; digits and the minus sign are expected in
    // ASCII for each row. Swedish locale data has its own minus character, U+2212, so that row
    // fails if the number is formatted by the locale without further care.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("fraction");
    QTest::newRow("C") << "C"
                       << "X: 120.5, Y: -2";
    QTest::newRow("Swedish: ASCII minus sign") << "sv_SE"
                                               << "X: 120,5, Y: -2";
    QTest::newRow("Arabic: ASCII digits") << "ar_EG" << QStringLiteral("X: 120\u066B5, Y: -2");
}

void TestMainCanvas::pointerReadOut()
{
    QFETCH(QString, locale);
    QFETCH(QString, fraction);
    // Has to be a named object: a temporary would restore the old locale at the end of this
    // statement, before the window starts and formats anything.
    const ScopedLocale scoped(locale);
    frmMain& f = fixture.StartUp();
    QTest::mouseMove(f.PicBox, QPoint(1, 1)); // the pointer may still rest where the last window saw it
    // Widget pixel (122, 47) less the 2 pixel offset gives 120 and 45.
    QTest::mouseMove(f.PicBox, QPoint(122, 47));
    QCOMPARE(f.Panels[2]->text(), QStringLiteral("X: 120, Y: 45"));
    // In canvas units (twips) the handler converts to pixels, fractions included.
    f.Pic_MouseMove(0, 0, 1807.5f, -30);
    // 1807.5 / 15 = 120.5 and -30 / 15 = -2. The whole number must show no decimals, and a
    // position left of or above the canvas is shown as negative, not clamped.
    QCOMPARE(f.Panels[2]->text(), fraction);
}

void TestMainCanvas::drag_data()
{
    // A press at (3000, 3000) twips, then one move; the canvas starts at left/top.
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("newLeft");
    QTest::addColumn<float>("newTop");
    // The new edge is the old edge plus the pointer's travel: 2700 - 3000 = -300 across and 2850 -
    // 3000 = -150 down.
    QTest::newRow("left and up inside the limits") << 0.0f << 0.0f << 2700.0f << 2850.0f << -300.0f << -150.0f;
    QTest::newRow("right with the left edge at 0 is refused") << 0.0f << 0.0f << 3300.0f << 3000.0f << 0.0f << 0.0f;
    QTest::newRow("right while the left edge stays negative")
        << -600.0f << 0.0f << 3300.0f << 3000.0f << -300.0f << 0.0f;
    // -300 + 300 = 0, and the move is still refused: the new edge has to be below 0, not merely at
    // or below it. A canvas dragged away from 0 therefore does not get back to exactly 0 by such a
    // step.
    QTest::newRow("a step landing exactly on 0 is refused") << -300.0f << 0.0f << 3300.0f << 3000.0f << -300.0f << 0.0f;
    // -300 + 900 = 600 would pull the edge into the viewport. The step is dropped whole and not
    // shortened to end at 0.
    QTest::newRow("an overshooting step does nothing")
        << -300.0f << -300.0f << 3900.0f << 3900.0f << -300.0f << -300.0f;
}

void TestMainCanvas::drag()
{
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, newLeft);
    QFETCH(float, newTop);
    frmMain& f = StartWithLargeCanvas();
    // Both surfaces start from the same place, so the checks on Pic1 below show that it was moved
    // along with Pic.
    f.Pic().Move(left, top);
    f.Pic1().Move(left, top);
    // The first argument is the button mask: 1 is left, 2 right and 4 middle.
    f.Pic_MouseDown(1, 0, 3000, 3000);
    f.Pic_MouseMove(1, 0, x, y);
    QCOMPARE(f.Pic().Left(), newLeft);
    QCOMPARE(f.Pic().Top(), newTop);
    QCOMPARE(f.Pic1().Left(), newLeft);
    QCOMPARE(f.Pic1().Top(), newTop);
}

void TestMainCanvas::dragNeedsTheLeftButtonAlone()
{
    frmMain& f = StartWithLargeCanvas();
    f.Pic_MouseDown(1, 0, 3000, 3000);
    // Left with right, left with middle, all three, none, and right alone. Had one of these moves
    // been taken as a drag, the edge would have gone to 2000 - 3000 = -1000.
    for (int held : {3, 5, 7, 0, 2})
        f.Pic_MouseMove(held, 0, 2000, 2000);
    QCOMPARE(f.Pic().Left(), 0.0f);
    // A canvas no larger than the viewport cannot move at all.
    frmMain& g = fixture.StartUp();
    g.Pic_MouseDown(1, 0, 3000, 3000);
    g.Pic_MouseMove(1, 0, 2000, 2000);
    QCOMPARE(g.Pic().Left(), 0.0f);
    QCOMPARE(g.Pic().Top(), 0.0f);
    // Through real mouse events, the canvas follows the pointer.
    frmMain& h = StartWithLargeCanvas();
    QTest::mousePress(h.PicBox, Qt::LeftButton, {}, QPoint(200, 200));
    // Built by hand to state the buttons exactly: a move has no button of its own, while the held
    // left button stands in the buttons mask, which is what makes it a drag. The travel of -20 and
    // -10 pixels becomes -300 and -150 twips.
    QMouseEvent move(QEvent::MouseMove, QPointF(180, 190), h.PicBox->mapToGlobal(QPointF(180, 190)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.PicBox, &move);
    QCOMPARE(h.Pic().Left(), -300.0f);
    QCOMPARE(h.Pic().Top(), -150.0f);
    QTest::mouseRelease(h.PicBox, Qt::LeftButton, {}, QPoint(180, 190));
}

void TestMainCanvas::newPosition()
{
    frmMain& f = fixture.StartUp();
    f.mnuToolsPositionNew->trigger();
    QCOMPARE(App().NewPositionMode, kTrue);
    // The cross pointer is checked after a move over the canvas, not straight after the menu
    // command.
    QTest::mouseMove(f.PicBox, QPoint(52, 72));
    QCOMPARE(f.PicBox->MousePointer(), PictureBox::kPointerCross);
    // The click at (102, 62) less the offset sets the centre to (100, 60) in pixels, and it also
    // ends the mode, so the next click would not set it again.
    QTest::mouseClick(f.PicBox, Qt::LeftButton, {}, QPoint(102, 62));
    QCOMPARE(App().NewPositionMode, kFalse);
    QCOMPARE(App().CenterX, 100);
    QCOMPARE(App().CenterY, 60);
    QTest::mouseMove(f.PicBox, QPoint(60, 60));
    QCOMPARE(f.PicBox->MousePointer(), PictureBox::kPointerCustom);
    // The next run is drawn about the new centre; its record says so.
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The pixel lies 40 to the right of the new centre at its height. Black there shows that the
    // run used the clicked centre and not the one the window started with.
    QCOMPARE(f.Pic1().PersistentImage().pixel(140, 60), 0xFF000000);
    // The record keeps twips: 100 x 15 = 1500 and 60 x 15 = 900.
    QVERIFY(App().History[1].contains(QStringLiteral("PositionX: 1500; PositionY: 900;")));
    // The middle button sets the centre too.
    f.Toolbar1_ButtonMenuClick(QStringLiteral("new pos"));
    QTest::mouseClick(f.PicBox, Qt::MiddleButton, {}, QPoint(12, 22));
    QCOMPARE(App().CenterX, 10);
    QCOMPARE(App().CenterY, 20);
}

void TestMainCanvas::rightPressKeepsNewPositionMode()
{
    frmMain& f = fixture.StartUp();
    f.mnuToolsPositionNew->trigger();
    // Checked first, so that the visible popup below can only come from the press.
    QVERIFY(!f.mnurefresh->isVisible());
    QTest::mousePress(f.PicBox, Qt::RightButton, {}, QPoint(20, 20));
    // The canvas popup opens with its two items.
    QVERIFY(f.mnurefresh->isVisible());
    QVERIFY(f.mnurefresh->actions().contains(f.mnuRefreshRefresh));
    QVERIFY(f.mnurefresh->actions().contains(f.mnuRefresPos));
    QCOMPARE(App().NewPositionMode, kTrue);
    // 232 is the starting centre. Had the right press set it, it would be 20 - 2 = 18.
    QCOMPARE(App().CenterX, 232);
    f.mnurefresh->close();
}

// During a run the canvas speaks pixels; a drag still moves it with the pointer.
void TestMainCanvas::dragDuringRun()
{
    frmMain& f = StartWithLargeCanvas();
    MainWindowFixture::QuickSettings(f);
    EventPump::SetHook([&f] {
        // The hook can be called many times in one run. It waits until the surface has switched to
        // pixels, and once the drag has moved the edge to -300 the second condition keeps it from
        // dragging again, so the result is that of a single drag.
        if (f.Pic().ScaleMode() != PictureSurface::kScalePixels || f.Pic().Left() != 0)
            return;
        QTest::mousePress(f.PicBox, Qt::LeftButton, {}, QPoint(200, 200));
        QMouseEvent move(QEvent::MouseMove, QPointF(180, 190), f.PicBox->mapToGlobal(QPointF(180, 190)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.PicBox, &move);
        QTest::mouseRelease(f.PicBox, Qt::LeftButton, {}, QPoint(180, 190));
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The same -20 and -10 pixels as in a drag outside a run must give the same twips, although
    // the handler now gets its coordinates in pixels.
    QCOMPARE(f.Pic().Left(), -300.0f);
    QCOMPARE(f.Pic().Top(), -150.0f);
    QCOMPARE(f.Pic1().Left(), -300.0f);
}

void TestMainCanvas::centerPicture()
{
    frmMain& f = fixture.StartUp();
    for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        s->SetWidth(15 * 468);
        s->SetHeight(15 * 271);
        // A canvas panned away from the origin: the centre must come from its size alone, whatever
        // part of it is in view.
        s->Move(-900, -600);
    }
    // A drawing area of 464 x 267 pixels: 232 and 133.5, which goes to 134.
    for (QAction* command : {f.mnutoolsPositionCenter, f.mnuRefresPos}) {
        // Cleared before each command, or the second would pass on the value the first left
        // behind.
        App().CenterX = 0;
        App().CenterY = 0;
        command->trigger();
        QCOMPARE(App().CenterX, 232);
        QCOMPARE(App().CenterY, 134);
    }
    App().CenterX = 0;
    f.Toolbar1_ButtonMenuClick(QStringLiteral("center pos"));
    QCOMPARE(App().CenterX, 232);
}

void TestMainCanvas::pointers()
{
    frmMain& f = fixture.StartUp();
    QCOMPARE(f.PicBox->MousePointer(), PictureBox::kPointerCustom);
    // A copy, so it still holds the resting icon after the press has replaced the one in PicBox.
    const QCursor open = f.PicBox->MouseIcon();
    QCOMPARE(open.hotSpot(), QPoint(8, 10));
    QTest::mousePress(f.PicBox, Qt::LeftButton, {}, QPoint(20, 20));
    // Compared as images because that compares the pixels; the custom shape and pointer number are
    // the same for both icons.
    QVERIFY(f.PicBox->MouseIcon().pixmap().toImage() != open.pixmap().toImage());
    QTest::mouseRelease(f.PicBox, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(f.PicBox->MouseIcon().pixmap().toImage(), open.pixmap().toImage());
    // The middle button outside new-position mode changes nothing but the pointer on release.
    QTest::mouseClick(f.PicBox, Qt::MiddleButton, {}, QPoint(30, 30));
    QCOMPARE(App().CenterX, 232);
    // Back and forward buttons are not heard at all, their releases neither.
    QTest::mousePress(f.PicBox, Qt::LeftButton, {}, QPoint(20, 20));
    // Taken while the left button is held. A release of another button that was wrongly heard
    // would bring back the resting icon in the middle of the drag.
    const QImage closed = f.PicBox->MouseIcon().pixmap().toImage();
    for (Qt::MouseButton extra : {Qt::BackButton, Qt::ForwardButton}) {
        QTest::mouseClick(f.PicBox, extra, {}, QPoint(25, 25));
        QCOMPARE(f.PicBox->MouseIcon().pixmap().toImage(), closed);
    }
    QTest::mouseRelease(f.PicBox, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(f.PicBox->MouseIcon().pixmap().toImage(), open.pixmap().toImage());
}

void TestMainCanvas::tooltips()
{
    frmMain& f = fixture.StartUp();
    mdlToolTip::ToolTipWindow* tips = mdlToolTip::ToolTipWnd();
    QVERIFY(tips);
    // The design's nine, and the four bars that say their value can be typed.
    QCOMPARE(tips->Tools().size(), 13);
    QCOMPARE(tips->Tools().value(f.cmdStart).text, QStringLiteral("Press this button for start /stop of drawing"));
    QCOMPARE(tips->Tools().value(static_cast<QWidget*>(f.BtnEnh4)).text,
             QStringLiteral("Press to change Background color"));
    QStringList same;
    for (const auto& tool : tips->Tools())
        if (tool.text == QLatin1String("The current colour"))
            same << tool.text;
    QCOMPARE(same.size(), 2);
    QCOMPARE(tips->TipBkColor, 0xEC6842);
    QCOMPARE(tips->TipTextColor, 0xFFFFFF);
    QCOMPARE(tips->MaxTipWidth, 150);
    QCOMPARE(tips->InitialDelay, 1000);
    QCOMPARE(tips->AutoPopDelay, 3000);
    QVERIFY(tips->Balloon);
    // Hovering starts the initial delay; when it runs out the balloon shows, centred below.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(f.cmdClear, &enter);
    QVERIFY(tips->InitialTimer().isActive());
    QCOMPARE(tips->InitialTimer().interval(), 1000);
    // Emits the signal by name to skip the one second wait. This does not stop the timer itself,
    // so the later check that it is inactive also needs the tooltip code to have stopped it.
    QMetaObject::invokeMethod(&tips->InitialTimer(), "timeout");
    QWidget* balloon = tips->VisibleTip();
    QVERIFY(balloon);
    QVERIFY(balloon->width() <= 150);
    QVERIFY(balloon->height() > QFontMetrics(balloon->font()).height() * 2); // the text wraps
    const QPoint bottom = f.cmdClear->mapToGlobal(QPoint(f.cmdClear->width() / 2, f.cmdClear->height()));
    // One pixel of slack, since halving an odd width in whole pixels can round either way.
    QVERIFY(qAbs(balloon->geometry().center().x() - bottom.x()) <= 1);
    QVERIFY(balloon->y() >= bottom.y());
    QCOMPARE(tips->AutoPopTimer().interval(), 3000);
    // Once it has hidden itself, resting on the control does not bring it back.
    QMetaObject::invokeMethod(&tips->AutoPopTimer(), "timeout");
    QVERIFY(!tips->VisibleTip());
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), f.cmdClear->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.cmdClear, &move);
    QVERIFY(!tips->InitialTimer().isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.cmdClear, &leave);
    QVERIFY(!tips->VisibleTip());
}

void TestMainCanvas::tooltipBookkeeping()
{
    fixture.StartUp();
    // The window has already made its own tip windows, so the test counts from here; this number
    // is also the index of the first one it adds.
    const auto before = mdlToolTip::ToolTipWnds().size();
    auto* owner = new QWidget;
    mdlToolTip::CreateToolTip(owner, 0);
    mdlToolTip::CreateToolTip(owner, 0);
    QCOMPARE(mdlToolTip::ToolTipWnds().size(), before + 2);
    auto* button = new QPushButton(owner);
    mdlToolTip::AddToolTip(button, QStringLiteral("tip"), 0, 0, 0, 10, 10, 0);
    // Only the newer window got the tool.
    QCOMPARE(mdlToolTip::ToolTipWnd()->Tools().size(), 1);
    QCOMPARE(mdlToolTip::ToolTipWnds().at(before)->Tools().size(), 0);
    // Comes before the owner is deleted, so that the null entries below are the work of this call
    // and not a side effect of the owner's end.
    mdlToolTip::DestroyToolTips();
    for (const auto& window : mdlToolTip::ToolTipWnds())
        QVERIFY(window.isNull());
    delete owner;
}

QTEST_MAIN(TestMainCanvas)
#include "tst_frmmain_canvas.moc"
