// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"

#include "canvas/PictureBox.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmExamples.h"
#include "platform/Twips.h"

#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace MeasurementUnits;

namespace {
// What the layout gives at one logical resolution.
struct Expected {
    double dpi;
    QRect frame1;
    QRect cmdStart;
    QSize smallestFrame1; // in a window of 620 x 480 pixels
    QSize largerFrame1; // in a window of 1000 x 700 pixels
    QPoint centre;
    QSize about;
    QSize examples;
};

// Design twips over the twips per pixel, halves to even.
const Expected kAt144{144,
                      QRect(204, 72, 698, 410),
                      QRect(24, 72, 146, 38),
                      QSize(392, 168),
                      QSize(772, 388),
                      QPoint(349, 205),
                      QSize(574, 460),
                      QSize(501, 556)};
const Expected kAt96{96,
                     QRect(136, 48, 465, 273),
                     QRect(16, 48, 97, 25),
                     QSize(468, 272),
                     QSize(848, 492),
                     QPoint(232, 136),
                     QSize(383, 307),
                     QSize(334, 371)};
} // namespace

// Runs at a desktop's 144 dpi, set through the environment as a desktop sets it. With
// Qt's scaling off the program sees 144 logical dpi, 10 twips per pixel: the design's
// twips scale and pixel quantities do not. With scaling on (Qt's default) it sees 96
// logical dpi at a device pixel ratio of 1.5, and everything is as at 96 dpi.
class TestResolution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { fixture.TearDown(); }
    void conversions_data();
    void conversions();
    void mainWindowLayout();
    void runDrawsInPixels();
    void dialogSizes();

private:
    MainWindowFixture fixture;
    Expected expected = kAt144;
};

void TestResolution::initTestCase()
{
    mdlConst::PrepareApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool scaled = screen->devicePixelRatio() > 1;
    expected = scaled ? kAt96 : kAt144;
    QCOMPARE(screen->logicalDotsPerInchX() * screen->devicePixelRatio(), 144.0);
    QCOMPARE(screen->logicalDotsPerInchX(), expected.dpi);
    QCOMPARE(screen->logicalDotsPerInchY(), expected.dpi);
    QCOMPARE(TwipsPerPixelX(), float(1440 / expected.dpi));
    QCOMPARE(TwipsPerPixelY(), float(1440 / expected.dpi));
}

void TestResolution::conversions_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("axis");
    QTest::addColumn<float>("expected");
    const float dpi = float(expected.dpi);
    const int h = int(Axis::Horizontal);
    const int v = int(Axis::Vertical);
    QTest::newRow("pixel to twips") << 3.0f << int(kPixels) << int(kTwips) << h << 3 * 1440 / dpi;
    QTest::newRow("twips to pixels, vertical") << 720.0f << int(kTwips) << int(kPixels) << v << dpi / 2;
    QTest::newRow("inch to pixels") << 1.0f << int(kInches) << int(kPixels) << h << dpi;
    QTest::newRow("points to pixels") << 72.0f << int(kPoints) << int(kPixels) << v << dpi;
    QTest::newRow("character width to pixels") << 12.0f << int(kCharacters) << int(kPixels) << h << dpi;
    QTest::newRow("character height to pixels") << 6.0f << int(kCharacters) << int(kPixels) << v << dpi;
    QTest::newRow("pixels to millimeters") << dpi << int(kPixels) << int(kMillimeters) << v << 25.4f;
    QTest::newRow("pixels to centimeters") << dpi << int(kPixels) << int(kCentimeters) << h << 2.54f;
}

void TestResolution::conversions()
{
    QFETCH(float, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, axis);
    QFETCH(float, expected);
    QCOMPARE(Convert(value, int16_t(from), int16_t(to), Axis(axis)), expected);
    QCOMPARE(Convert(expected, int16_t(to), int16_t(from), Axis(axis)), value);
}

void TestResolution::mainWindowLayout()
{
    frmMain& f = fixture.StartUp();
    QCOMPARE(f.Frame1->geometry(), expected.frame1);
    QCOMPARE(f.cmdStart->geometry(), expected.cmdStart);
    QCOMPARE(f.PicBox->size(), expected.frame1.size());
    // The minimum stays 620 x 480 pixels, whatever the resolution.
    f.SetOuterSizePixels(300, 200);
    QCOMPARE(f.frameGeometry().size(), QSize(620, 480));
    QCOMPARE(f.Frame1->size(), expected.smallestFrame1);
    f.SetOuterSizePixels(1000, 700);
    QCOMPARE(f.Frame1->size(), expected.largerFrame1);
    QCOMPARE(f.Frame3->width(), TwipsToPixelsX(f.ScaleWidth() + 500));
}

void TestResolution::runDrawsInPixels()
{
    frmMain& f = fixture.StartUp();
    // Half the design viewport in pixels.
    QCOMPARE(App().CenterX, expected.centre.x());
    QCOMPARE(App().CenterY, expected.centre.y());
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The curve's radii are pixels of the picture: the first point lies 40 right of the centre.
    const QImage& picture = f.Pic1().PersistentImage();
    QCOMPARE(picture.devicePixelRatio(), 1.0);
    QCOMPARE(picture.pixel(expected.centre + QPoint(40, 0)), 0xFF000000);
    QCOMPARE(picture.pixel(expected.centre + QPoint(40, -3)), 0xFFFFFFFF);
}

void TestResolution::dialogSizes()
{
    frmAbout about(nullptr);
    QCOMPARE(about.size(), expected.about);
    frmMain& f = fixture.StartUp();
    frmExamples& examples = ExamplesForm();
    examples.ShowOwnedBy(&f);
    QCOMPARE(examples.frameGeometry().size(), expected.examples);
    examples.close();
}

QTEST_MAIN(TestResolution)
#include "tst_resolution.moc"
