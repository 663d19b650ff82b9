// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ImageCopyAhead.h"
#include "canvas/PictureSurface.h"

#include <QGuiApplication>
#include <QTest>

#include <functional>

// Copies of a surface's image share its pixels until one side is written; every
// way of writing the surface must leave the copies as they were.
namespace {

constexpr OleColor kRed = 0x0000FF;
constexpr OleColor kGreen = 0x00FF00;
using Operation = std::function<void(PictureSurface&)>;

struct Step {
    const char* name;
    Operation write;
};

QImage Filled(int w, int h, OleColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(OleToRgb(colour));
    return image;
}

void DirectWrite(PictureSurface& s)
{
    s.PrepareDirectWrite();
    s.SetPixelV(1, 1, kRed);
}

// A white drawing area of w x h pixels with one red pixel, its buffer the surface's own.
void Blank(PictureSurface& s, int w, int h)
{
    s.SetScaleMode(PictureSurface::kScalePixels);
    s.SetGeometryPixels(QRect(0, 0, w, h));
    s.SetBackColor(0xFFFFFF);
    DirectWrite(s);
}

const Step kSteps[] = {
    {"direct write", DirectWrite},
    {"dot of width 1", [](PictureSurface& s) { s.PSet(1, 1, kRed); }},
    {"dot of width 3",
     [](PictureSurface& s) {
         s.SetDrawWidth(3);
         s.PSet(1, 1, kRed);
     }},
    {"segment", [](PictureSurface& s) { s.Line(0, 1, 9, 1, kRed); }},
    {"filled box", [](PictureSurface& s) { s.Line(0, 0, 4, 4, kRed, PictureSurface::LineKind::FilledBox); }},
    {"clear", [](PictureSurface& s) { s.Cls(); }},
    {"background colour", [](PictureSurface& s) { s.SetBackColor(kRed); }},
    {"smaller picture painted", [](PictureSurface& s) { s.PaintPicture(Filled(3, 3, kRed), 0, 0); }},
    {"picture of the same size painted", [](PictureSurface& s) { s.PaintPicture(Filled(10, 8, kRed), 0, 0); }},
    {"text", [](PictureSurface& s) { s.Print(QStringLiteral("W")); }},
    {"grown", [](PictureSurface& s) { s.SetGeometryPixels(QRect(0, 0, 20, 20)); }},
    // A painter moves the pixels to a buffer of the surface's own; direct writes
    // that follow must land there, not in the copy that kept the old buffer.
    {"painter, then direct write",
     [](PictureSurface& s) {
         s.Line(0, 5, 9, 5, kGreen);
         DirectWrite(s);
     }},
    {"picture shared, then direct write",
     [](PictureSurface& s) {
         s.SetPicture(Filled(10, 8, kGreen));
         DirectWrite(s);
     }},
};

} // namespace

class TestSurfaceSharing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesKeepTheirPixels_data();
    void copiesKeepTheirPixels();
    void copyShares();
    void copyAheadHoldsTheCanvas_data();
    void copyAheadHoldsTheCanvas();
};

void TestSurfaceSharing::copiesKeepTheirPixels_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("persistentView"); // the copy is taken from PersistentImage()
    for (int i = 0; i < int(std::size(kSteps)); ++i) {
        QTest::addRow("Image(), %s", kSteps[i].name) << i << false;
        QTest::addRow("PersistentImage(), %s", kSteps[i].name) << i << true;
    }
}

void TestSurfaceSharing::copiesKeepTheirPixels()
{
    QFETCH(int, step);
    QFETCH(bool, persistentView);
    PictureSurface s(QStringLiteral("Pic1"), 2);
    Blank(s, 14, 12);
    const QImage copy = persistentView ? QImage(s.PersistentImage()) : s.Image();
    const QImage expected = copy.copy();

    // What the same step gives on a surface that shares with nothing.
    PictureSurface alone(QStringLiteral("alone"), 2);
    Blank(alone, 14, 12);
    kSteps[step].write(alone);

    kSteps[step].write(s);
    QCOMPARE(copy, expected);
    QCOMPARE(s.PersistentImage(), alone.PersistentImage());
    // Once more after the write: nothing may still point into the copy.
    s.PrepareDirectWrite();
    s.SetPixelV(2, 2, kGreen);
    QCOMPARE(copy, expected);
    QCOMPARE(s.Point(2, 2), kGreen);
}

// A copy costs no pixels until it is written: snapshots of a large canvas are cheap.
void TestSurfaceSharing::copyShares()
{
    PictureSurface s(QStringLiteral("Pic1"), 2);
    s.SetGeometryPixels(QRect(0, 0, 104, 104));
    const QImage copy = s.Image();
    QCOMPARE(copy.constBits(), s.PersistentImage().constBits());
    PictureSurface snapshot(QStringLiteral("Picture1"));
    snapshot.SetAutoSize(true);
    snapshot.SetPicture(copy);
    QCOMPARE(snapshot.PersistentImage().constBits(), copy.constBits());
    DirectWrite(s);
    QVERIFY(s.PersistentImage().constBits() != copy.constBits());
    QCOMPARE(snapshot.PersistentImage(), copy);
}

void TestSurfaceSharing::copyAheadHoldsTheCanvas_data()
{
    QTest::addColumn<int>("step"); // -1: a store into a buffer made the surface's own before the copy began
    QTest::addColumn<bool>("finished"); // the copy has been made before the write
    for (bool finished : {false, true}) {
        const char* when = finished ? "made" : "under way";
        QTest::addRow("copy %s, stored in place", when) << -1 << finished;
        for (int i = 0; i < int(std::size(kSteps)); ++i)
            QTest::addRow("copy %s, %s", when, kSteps[i].name) << i << finished;
    }
}

// Whatever is written while a copy is made ahead, a copy handed out holds the canvas as
// it is then; ThreadSanitizer sees whether a store races the copy.
void TestSurfaceSharing::copyAheadHoldsTheCanvas()
{
    QFETCH(int, step);
    QFETCH(bool, finished);
    PictureSurface s(QStringLiteral("Pic1"), 2);
    Blank(s, 404, 302);
    ImageCopyAhead ahead;
    ahead.Start(s.PersistentImage());
    if (finished)
        QTRY_VERIFY(ahead.Ready(s.PersistentImage()));
    if (step < 0)
        s.SetPixelV(7, 5, kGreen);
    else
        kSteps[step].write(s);
    const QImage copy = ahead.Take(s.PersistentImage());
    if (step < 0)
        QVERIFY(copy.isNull());
    if (!copy.isNull()) {
        QCOMPARE(copy, s.PersistentImage());
        QVERIFY(copy.constBits() != s.PersistentImage().constBits());
    }
}

QTEST_MAIN(TestSurfaceSharing)
#include "tst_surfacesharing.moc"
