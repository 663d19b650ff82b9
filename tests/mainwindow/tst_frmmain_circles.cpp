// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"
#include "PrintedPage.h"
#include "TestSupport.h"

#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "core/CurveGeometry.h"
#include "platform/UserChoices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

// Checks the circles drawn over the canvas during a run: that the choice to show them is kept,
// that they follow the curve, and that they stay out of files and print. The event pump's hook
// lets a test look at the window, or save from it, while the run is still going on.
class TestMainCircles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { fixture.TearDown(); }
    void menuItemIsRemembered();
    void followTheRunAndGo_data();
    void followTheRunAndGo();
    void neverInWhatIsSaved();

private:
    // The canvas saved as BMP, exported as SVG and printed, in that order.
    QList<QByteArray> Outputs(frmMain& f, const QString& name);

    MainWindowFixture fixture;
    // Shared by all tests and removed with this object, so each file written into it needs a name
    // of its own.
    QTemporaryDir dir;
};

// The choice has to outlive the window. Stored as false, it gives a second window with the item
// unchecked; triggering the item there stores true, which a third window then reads.
void TestMainCircles::menuItemIsRemembered()
{
    frmMain& f = fixture.StartUp();
    QMenu* tools = f.menuBar()->actions().at(2)->menu();
    QVERIFY(tools->actions().contains(f.mnuToolsShowCircles));
    QCOMPARE(f.mnuToolsShowCircles->text(), QStringLiteral("Show &circles"));
    QVERIFY(f.mnuToolsShowCircles->isCheckable());
    UserChoices::SetShowCircles(false);
    frmMain& off = fixture.StartUp();
    QVERIFY(!off.mnuToolsShowCircles->isChecked());
    off.mnuToolsShowCircles->trigger();
    QVERIFY(UserChoices::ShowCircles());
    frmMain& on = fixture.StartUp();
    QVERIFY(on.mnuToolsShowCircles->isChecked());
}

// The sign of r picks the side: positive rolls outside the fixed circle, negative inside.
void TestMainCircles::followTheRunAndGo_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("width");
    QTest::newRow("epitrochoid, pixels") << 25 << 1;
    QTest::newRow("hypotrochoid, pen") << -30 << 3;
}

// After every turn the circles stand where the run is: about its centre, the arm ending
// on the point just drawn; when the run ends they are gone.
void TestMainCircles::followTheRunAndGo()
{
    QFETCH(int, r);
    QFETCH(int, width);
    UserChoices::SetShowCircles(true);
    frmMain& f = fixture.StartUp();
    f.HScroll1->setValue(12);
    f.HScroll3->setValue(r);
    f.Text1->setText(QString::number(width));
    // Set before the run starts, so circles drawn about any other point fail the centre check.
    App().CenterX = 200;
    App().CenterY = 120;
    int pumps = 0;
    EventPump::SetHook([&] {
        // Counted before the checks, since a failed QVERIFY leaves the lambda at once.
        ++pumps;
        const std::optional<PictureBox::Circles>& c = f.PicBox->CirclesShown();
        QVERIFY(c);
        QCOMPARE(c->centre, QPointF(200, 120));
        QCOMPARE(c->fixedRadius, double(f.HScroll2->value()));
        // With a fixed radius of 100, r = 25 puts the rolling centre 125 away and the circles
        // touch from outside. With r = -30 the radius is 30 and the centre 70 away, so they touch
        // from inside at 70 + 30 = 100.
        QCOMPARE(c->rollingRadius, double(std::abs(r)));
        // The rolling circle touches the fixed one, the pen lies on the drawn curve.
        QCOMPARE(std::hypot(c->rollingCentre.x() - 200, c->rollingCentre.y() - 120),
                 std::abs(double(f.HScroll2->value() + r)));
        const QPoint pen(RoundToPixel(c->pen.x()), RoundToPixel(c->pen.y()));
        QCOMPARE(f.Pic1().PersistentImage().pixel(pen), qRgb(0, 0, 0));
    });
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The hook refers to locals of this function and must be gone before they are.
    EventPump::SetHook({});
    // One pump per turn. This also proves that the checks in the hook ran at all.
    QCOMPARE(pumps, int(CurveTurnCount(int16_t(f.HScroll2->value()), int16_t(r))));
    QVERIFY(!f.PicBox->CirclesShown());
}

// Goes through the menu actions as a user would, with the fixture answering the file dialogs. The
// printer is shared, so its output file is set for this one page and then reset.
QList<QByteArray> TestMainCircles::Outputs(frmMain& f, const QString& name)
{
    const QString bmp = dir.filePath(name + QStringLiteral(".bmp"));
    fixture.AnswerFile(bmp);
    f.mnuFileSaveAs->trigger();
    const QString svg = dir.filePath(name + QStringLiteral(".svg"));
    fixture.AnswerFile(svg);
    f.mnuFileExport->trigger();
    fixture.dialogAnswer = {};
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    mdlPrint::Printer().setOutputFileName(pdf);
    f.mnuFilePrint->trigger();
    mdlPrint::Printer().setOutputFileName(QString());
    // Compared as rendered pixels, because a PDF also records when it was made and two equal pages
    // would differ in their bytes. If no page can be read the entry stays empty, which the caller
    // rejects.
    const std::optional<PrintedPage> page = ReadPage(pdf);
    QByteArray printed;
    if (page)
        printed = QByteArray(reinterpret_cast<const char*>(page->image.constBits()), page->image.sizeInBytes());
    return {ReadAll(bmp), ReadAll(svg), printed};
}

// With the circles on the canvas, saved, exported and printed output is what it is without them.
void TestMainCircles::neverInWhatIsSaved()
{
    // Saved between two turns, with the circles on screen and with them off.
    QList<QByteArray> midRun;
    for (const bool on : {true, false}) {
        UserChoices::SetShowCircles(on);
        frmMain& f = fixture.StartUp();
        MainWindowFixture::QuickSettings(f);
        f.HScroll3->setValue(-30);
        const QString bmp = dir.filePath(QStringLiteral("mid-%1.bmp").arg(on));
        int pumps = 0;
        EventPump::SetHook([&] {
            // Acts at the second pump only, when part of the curve is drawn and the run is not yet
            // over.
            if (++pumps != 2)
                return;
            QCOMPARE(f.PicBox->CirclesShown().has_value(), on);
            fixture.AnswerFile(bmp);
            f.mnuFileSaveAs->trigger();
            fixture.dialogAnswer = {};
        });
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        EventPump::SetHook({});
        midRun << ReadAll(bmp);
    }
    // Two empty results would compare equal and prove nothing.
    QVERIFY(!midRun[0].isEmpty());
    QVERIFY(midRun[0] == midRun[1]);

    // Circles over the finished drawing: on screen, and in none of the outputs.
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage plain = f.PicBox->grab().toImage();
    const QPointF c(App().CenterX, App().CenterY);
    // A touching pair set by hand: radius 50 about c, radius 25 about a point 75 to the right (50
    // + 25), and the pen 10 short of that centre, at 65.
    f.PicBox->SetCircles(PictureBox::Circles{c, 50, c + QPointF(75, 0), 25, c + QPointF(65, 0)});
    // Shows that the circles really are visible; otherwise the equal outputs below would mean
    // little.
    QVERIFY(f.PicBox->grab().toImage() != plain);
    QVERIFY(f.PicBox->CirclesPaints() > 0);
    const QList<QByteArray> with = Outputs(f, QStringLiteral("with"));
    f.PicBox->SetCircles(std::nullopt);
    // Taking them away must bring back the very same pixels, so they were never painted into the
    // drawing itself.
    QCOMPARE(f.PicBox->grab().toImage(), plain);
    const QList<QByteArray> without = Outputs(f, QStringLiteral("without"));
    for (int i = 0; i < with.size(); ++i) {
        QVERIFY(!with[i].isEmpty());
        QVERIFY(with[i] == without[i]);
    }
}

QTEST_MAIN(TestMainCircles)
#include "tst_frmmain_circles.moc"
