// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PictureSurface.h"

#include "dialogs/MeasurementUnits.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

namespace {

// Unknown names give 0, which has no alpha and so differs from "k" (0xFF000000). A mistyped letter
// therefore does not pass for black when compared with an opaque pixel.
QRgb Colour(const QString& name)
{
    static const QHash<QString, QRgb> colours{
        {QStringLiteral("w"), 0xFFFFFFFF}, {QStringLiteral("k"), 0xFF000000}, {QStringLiteral("r"), 0xFFFF0000},
        {QStringLiteral("g"), 0xFF00FF00}, {QStringLiteral("b"), 0xFF0000FF}, {QStringLiteral("c"), 0xFF00FFFF},
    };
    return colours.value(name, 0);
}

QImage Solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage built from a size starts with undefined pixels, so the fill has to cover it before
    // use.
    image.fill(colour);
    return image;
}

float Twips(const QString& pixels)
{
    return pixels.toFloat() * MeasurementUnits::TwipsPerPixelX();
}

// One operation in a small script: the operation's name, then its arguments.
// Positions are in the surface's scale; "size" and "move" take pixels.
void Apply(PictureSurface& s, const QString& step)
{
    // Splitting is on single spaces, so a doubled space would add an empty argument and shift
    // those after it. The lambdas below turn text that is not a number into 0 without reporting
    // it.
    const QStringList a = step.split(QLatin1Char(' '));
    const QString& op = a.at(0);
    auto f = [&a](int i) { return a.at(i).toFloat(); };
    auto i = [&a](int n) { return a.at(n).toInt(); };
    if (op == QLatin1String("size")) {
        // Width and height are given in twips whatever scale mode is in force, so a row may resize
        // after "pixels". They are set one after the other: going from 6x4 to 2x2 passes through
        // 2x4.
        s.SetWidth(Twips(a.at(1)));
        s.SetHeight(Twips(a.at(2)));
    } else if (op == QLatin1String("move")) {
        s.Move(Twips(a.at(1)), Twips(a.at(2)));
    } else if (op == QLatin1String("autosize")) {
        s.SetAutoSize(true);
    } else if (op == QLatin1String("picture")) {
        s.SetPicture(Solid(i(1), i(2), Colour(a.at(3))));
    } else if (op == QLatin1String("nopicture")) {
        // A null image stands for taking the picture away.
        s.SetPicture(QImage());
    } else if (op == QLatin1String("back")) {
        s.SetBackColor(RgbToOle(Colour(a.at(1))));
    } else if (op == QLatin1String("fore")) {
        s.SetForeColor(RgbToOle(Colour(a.at(1))));
    } else if (op == QLatin1String("cls")) {
        s.Cls();
    } else if (op == QLatin1String("pixels")) {
        s.SetScaleMode(PictureSurface::kScalePixels);
    } else if (op == QLatin1String("twips")) {
        s.SetScaleMode(PictureSurface::kScaleTwips);
    } else if (op == QLatin1String("scale")) {
        s.SetScaleWidth(f(1));
        s.SetScaleHeight(f(2));
    } else if (op == QLatin1String("width")) {
        s.SetDrawWidth(static_cast<int16_t>(i(1)));
    } else if (op == QLatin1String("notxor")) {
        s.SetDrawMode(PictureSurface::kDrawModeNotXorPen);
    } else if (op == QLatin1String("pset")) {
        s.PSet(f(1), f(2), RgbToOle(Colour(a.at(3))));
    } else if (op == QLatin1String("line") || op == QLatin1String("box") || op == QLatin1String("fill")) {
        // The three shapes take the same arguments, two corner points and a colour, and differ
        // only in the kind passed to Line.
        const auto kind = op == QLatin1String("line")  ? PictureSurface::LineKind::Segment
                          : op == QLatin1String("box") ? PictureSurface::LineKind::Box
                                                       : PictureSurface::LineKind::FilledBox;
        s.Line(f(1), f(2), f(3), f(4), RgbToOle(Colour(a.at(5))), kind);
    } else if (op == QLatin1String("paint")) {
        // Without a target size the picture is painted at its own size; "stretch" adds a width and
        // height in scale units.
        s.PaintPicture(Solid(i(1), i(2), Colour(a.at(3))), f(4), f(5));
    } else if (op == QLatin1String("stretch")) {
        s.PaintPicture(Solid(i(1), i(2), Colour(a.at(3))), f(4), f(5), f(6), f(7));
    } else if (op == QLatin1String("print")) {
        // The text was split along with the arguments, so its words are joined again with the
        // spaces they had.
        s.Print(a.mid(1).join(QLatin1Char(' ')));
    } else {
        // QFAIL marks the row as failed but returns only from Apply, so the loop in operations()
        // still goes on to the next step.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// "x,y=c": pixel of the persistent image; "@x,y=c": Point in scale units;
// "picture x,y=c": pixel of the assigned picture; "size=WxH", "at=X,Y": geometry in pixels;
// "any=c": some pixel has the colour.
QString Observe(const PictureSurface& s, const QString& probe)
{
    // Observe returns only the value it found; the expected value after "=" is left to the caller,
    // except for "any", which has to know what to look for.
    const QString key = probe.section(QLatin1Char('='), 0, 0);
    auto xy = [](const QString& text) {
        return QPoint(text.section(QLatin1Char(','), 0, 0).toInt(), text.section(QLatin1Char(','), 1, 1).toInt());
    };
    // Turns a pixel back into its letter. A colour outside the table comes out as hex digits, such
    // as ff808080, so a failed comparison shows what was really there.
    auto name = [](QRgb rgb) {
        for (const char* n : {"w", "k", "r", "g", "b", "c"})
            if (Colour(QLatin1String(n)) == rgb)
                return QString::fromLatin1(n);
        return QString::number(rgb, 16);
    };
    if (key == QLatin1String("size"))
        return QStringLiteral("%1x%2").arg(s.InnerWidthPixels()).arg(s.InnerHeightPixels());
    if (key == QLatin1String("at"))
        return QStringLiteral("%1,%2").arg(s.GeometryPixels().x()).arg(s.GeometryPixels().y());
    // Useful where exact positions can't be foretold, as with text, whose glyph shapes depend on
    // the font. The wanted letter is returned on the first match, so the result equals the probe's
    // own value.
    if (key == QLatin1String("any")) {
        const QRgb wanted = Colour(probe.section(QLatin1Char('='), 1));
        const QImage& image = s.PersistentImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == wanted)
                    return probe.section(QLatin1Char('='), 1);
        return QStringLiteral("none");
    }
    if (key.startsWith(QLatin1Char('@'))) {
        const QStringList p = key.mid(1).split(QLatin1Char(','));
        const OleColor colour = s.Point(p.at(0).toFloat(), p.at(1).toFloat());
        // Point reports a position outside the box as -1, which must be tested before the
        // conversion because it is not a colour.
        return colour == -1 ? QStringLiteral("outside") : name(OleToRgb(colour));
    }
    if (key.startsWith(QLatin1String("picture "))) {
        // Skips the eight characters of "picture ", including the space.
        const QPoint p = xy(key.mid(8));
        return s.Picture().valid(p) ? name(s.Picture().pixel(p)) : QStringLiteral("outside");
    }
    const QPoint p = xy(key);
    // QImage::pixel gives no usable result outside the image, so the position is checked first.
    return s.PersistentImage().valid(p) ? name(s.PersistentImage().pixel(p)) : QStringLiteral("outside");
}

} // namespace

// Most behaviour is covered by rows of steps and probes run through operations(). The other two
// slots test what a row can't express: a copy held across later drawing, and the signals sent.
class TestPictureSurface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void imageIsACopy();
    void drawingReportsItsArea();
};

void TestPictureSurface::operations_data()
{
    // The column names and types must match the QFETCH calls in operations().
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("probes");

    // Picture assign
    QTest::newRow("a picture replaces the image at the top-left")
        << QStringList{"size 6 4", "pset 5 3 b", "picture 4 2 r"}
        << QStringList{"0,0=r", "3,1=r", "4,0=w", "0,2=w", "5,3=w", "size=6x4"};
    QTest::newRow("an AutoSize box takes the picture's size")
        << QStringList{"size 6 4", "autosize", "picture 3 5 g"} << QStringList{"size=3x5", "2,4=g"};
    QTest::newRow("an empty picture leaves the background")
        << QStringList{"size 4 4", "picture 4 4 r", "nopicture"} << QStringList{"0,0=w", "3,3=w"};

    // BackColor
    QTest::newRow("a background colour erases the drawing")
        << QStringList{"size 4 4", "pixels", "pset 1 1 r", "back b"} << QStringList{"1,1=b", "3,3=b"};
    QTest::newRow("a background colour erases an assigned picture")
        << QStringList{"size 6 4", "picture 4 2 r", "back b"} << QStringList{"0,0=b", "3,1=b", "5,3=b"};
    // Setting the background colour also changes what Cls restores, so the picture does not return
    // here, although the next row shows that Picture() still holds it.
    QTest::newRow("Cls after a background colour stays plain")
        << QStringList{"size 6 4", "picture 4 2 r", "back b", "cls"} << QStringList{"0,0=b", "3,1=b"};
    QTest::newRow("a snapshot keeps its picture when its background changes")
        << QStringList{"size 6 4", "picture 4 2 r", "back b"} << QStringList{"picture 0,0=r", "picture 3,1=r"};

    // Cls
    QTest::newRow("Cls erases to the background colour")
        << QStringList{"size 4 4", "back g", "pixels", "pset 1 1 r", "cls"} << QStringList{"1,1=g"};
    // The picture covers only 4x2, so the dot at 1,1 gives way to red and the one at 5,3 to the
    // white background.
    QTest::newRow("Cls brings a picture back under erased drawing")
        << QStringList{"size 6 4", "picture 4 2 r", "pixels", "pset 1 1 b", "pset 5 3 b", "cls"}
        << QStringList{"1,1=r", "5,3=w"};
    // The crop to 2x2 also applies to what Cls restores. Only 0 to 1 on each axis stays red, and
    // the probes at 2,1 and 1,2 sit just past that edge.
    QTest::newRow("Cls after crop and growth shows only the cropped picture")
        << QStringList{"size 6 4", "picture 6 4 r", "size 2 2", "size 6 4", "cls"}
        << QStringList{"1,1=r", "2,1=w", "1,2=w", "5,3=w"};

    // Width, Height, Move
    QTest::newRow("growth keeps the image and shows the background")
        << QStringList{"size 3 3", "back g", "pixels", "pset 2 2 r", "size 5 4"}
        << QStringList{"2,2=r", "4,3=g", "size=5x4"};
    QTest::newRow("a cropped part does not come back")
        << QStringList{"size 5 5", "pixels", "pset 4 4 r", "size 3 3", "size 5 5"} << QStringList{"4,4=w"};
    QTest::newRow("growth after a picture shows the background, not the picture")
        << QStringList{"size 6 4", "picture 6 4 r", "size 2 2", "size 6 4"} << QStringList{"1,1=r", "4,3=w"};
    QTest::newRow("Move places the box in twips") << QStringList{"size 4 4", "move 2 3"} << QStringList{"at=2,3"};

    // ScaleMode, ScaleWidth, ScaleHeight
    QTest::newRow("twips positions round to the nearest pixel")
        << QStringList{"size 6 6", "pset 38 22 r"} << QStringList{"3,1=r", "2,1=w"};
    QTest::newRow("Point reads the pixel PSet wrote")
        << QStringList{"size 6 6", "pset 38 38 r"} << QStringList{"@38,38=r", "@22,22=w"};
    QTest::newRow("pixel scale") << QStringList{"size 6 6", "pixels", "pset 4 2 r"}
                                 << QStringList{"4,2=r", "@4,2=r", "@3,2=w"};
    // Ten pixels span 100 units, so 50 falls on pixel 5 and 30 on pixel 3.
    QTest::newRow("a user scale of 100 spans the box")
        << QStringList{"size 10 10", "scale 100 100", "pset 50 30 r"} << QStringList{"5,3=r", "@50,30=r"};
    QTest::newRow("Point outside the box") << QStringList{"size 2 2", "pixels"} << QStringList{"@5,5=outside"};

    // PSet and DrawWidth
    QTest::newRow("a wide dot is centred on the point")
        << QStringList{"size 6 6", "pixels", "width 3", "pset 2 2 r"}
        << QStringList{"1,2=r", "3,2=r", "2,1=r", "2,3=r", "0,2=w", "4,2=w", "2,4=w"};
    // A dot of width 3 at 0,0 reaches from -1 to 1, so only its lower right part lands in the
    // image.
    QTest::newRow("a dot at the edge is clipped")
        << QStringList{"size 3 3", "pixels", "width 3", "pset 0 0 r"} << QStringList{"0,0=r", "1,1=r", "2,2=w"};

    // Line and DrawMode
    QTest::newRow("a segment") << QStringList{"size 6 4", "pixels", "line 0 1 5 1 r"} << QStringList{"2,1=r", "2,3=w"};
    QTest::newRow("a box is its outline")
        << QStringList{"size 8 8", "pixels", "box 1 1 6 6 r"} << QStringList{"1,3=r", "3,1=r", "3,3=w"};
    // The far corner is left out: 1 to 3 fills pixels 1 and 2, and 3,3 stays white.
    QTest::newRow("a filled box") << QStringList{"size 6 4", "pixels", "fill 1 1 3 3 r"}
                                  << QStringList{"1,1=r", "2,2=r", "3,3=w", "0,0=w"};
    // The result is NOT (pen XOR pixel): red FF0000 over 000000 gives 00FFFF, cyan. Over white, as
    // in the next row, the XOR gives 00FFFF and its inverse is red again.
    QTest::newRow("not-XOR inverts the pen over black")
        << QStringList{"size 4 4", "back k", "pixels", "notxor", "fill 0 0 2 2 r"} << QStringList{"0,0=c", "3,3=k"};
    QTest::newRow("not-XOR over white gives the pen")
        << QStringList{"size 4 4", "pixels", "notxor", "fill 0 0 2 2 r"} << QStringList{"1,1=r", "2,2=w"};

    // PaintPicture
    QTest::newRow("a picture painted at its own size")
        << QStringList{"size 6 6", "pixels", "paint 2 2 r 1 1"} << QStringList{"1,1=r", "2,2=r", "3,3=w", "0,0=w"};
    QTest::newRow("a picture painted stretched")
        << QStringList{"size 6 6", "pixels", "stretch 1 1 r 0 0 3 3"} << QStringList{"2,2=r", "3,3=w"};
    // PaintPicture counts as drawing, unlike an assigned picture, so Cls erases it.
    QTest::newRow("a painted picture is not what Cls brings back")
        << QStringList{"size 6 6", "pixels", "paint 2 2 r 0 0", "cls"} << QStringList{"0,0=w"};

    // Print
    QTest::newRow("text in the fore colour")
        << QStringList{"size 60 30", "pixels", "fore b", "print Gyrano"} << QStringList{"any=b"};
}

void TestPictureSurface::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, probes);
    // Each row gets a new surface, so no state carries over between rows.
    PictureSurface s(QStringLiteral("s"));
    s.SetAutoRedraw(true);
    for (const QString& step : steps)
        Apply(s, step);
    // Probes run after all the steps, so they see only the final state. The key is put back in
    // front of the observed value so that a failure names its probe, and QCOMPARE leaves at the
    // first mismatch.
    for (const QString& probe : probes)
        QCOMPARE(probe.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + Observe(s, probe), probe);
}

void TestPictureSurface::imageIsACopy()
{
    PictureSurface s(QStringLiteral("s"));
    s.SetGeometryPixels(QRect(0, 0, 4, 4));
    s.SetScaleMode(PictureSurface::kScalePixels);
    // QImage copies share their pixels until one is detached, so a write that skipped detaching
    // would show up in this one. Both ways of writing are tried below: PSet, and SetPixelV after
    // PrepareDirectWrite.
    const QImage before = s.Image();
    s.PSet(1, 1, 0x0000FF);
    s.PrepareDirectWrite();
    s.SetPixelV(2, 2, 0x0000FF);
    QCOMPARE(before.pixel(1, 1), 0xFFFFFFFFu);
    QCOMPARE(before.pixel(2, 2), 0xFFFFFFFFu);
    // Proves that the direct write did land, without which the unchanged copy would say little.
    // The colour 0x0000FF has red in its low byte, hence 0xFFFF0000 as a QRgb.
    QCOMPARE(s.PersistentImage().pixel(2, 2), 0xFFFF0000u);
}

void TestPictureSurface::drawingReportsItsArea()
{
    PictureSurface s(QStringLiteral("s"));
    s.SetGeometryPixels(QRect(0, 0, 8, 8));
    s.SetScaleMode(PictureSurface::kScalePixels);
    // The spy is attached after the geometry and scale are set, so signals from that setup are not
    // counted.
    QSignalSpy changed(&s, &PictureSurface::Changed);
    s.SetPixelV(3, 4, 0);
    s.SetPixelV(5, 2, 0);
    // SetPixelV does not signal by itself; the touched area is gathered until Refresh.
    QVERIFY(changed.isEmpty());
    s.Refresh();
    QCOMPARE(changed.size(), 1);
    // One rectangle encloses both pixels: x from 3 to 5 and y from 2 to 4. QRect built from two
    // points includes both corners, so it is 3x3.
    QCOMPARE(changed.at(0).at(0).toRect(), QRect(QPoint(3, 2), QPoint(5, 4)));
    // Refresh clears the gathered area, so a second call with nothing drawn in between sends no
    // signal.
    s.Refresh();
    QCOMPARE(changed.size(), 1);
}

// Supplies main(), which creates the Qt application object before running the slots. The moc
// include must follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestPictureSurface)
#include "tst_picturesurface.moc"
