// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "DrawingScenes.h"
#include "MainWindowFixture.h"
#include "SvgDocument.h"
#include "TestSupport.h"

#include "canvas/PictureFile.h"
#include "export/VectorExport.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmResize.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest>

#include <QRegularExpression>

#include <zlib.h>

#include <cmath>
#include <functional>

namespace {

using namespace DrawingScenes;

// Drives the main window's export command through a fixture that answers its dialogs, then reads
// the written SVG, PDF and PNG files back and compares them with the canvas. The helpers turn file
// bytes into vertex positions and then into pixels, so that a drawing can be checked vertex by
// vertex against the shadow the window keeps of its runs. A test starts the window, sets the bars,
// draws, exports and checks, in that order, because the export takes the drawing as it then
// stands. The temporary folder is shared by the whole test object while the window is torn down
// after each test, so files from earlier rows are still there.
QImage ReadPicture(const QString& path)
{
    // RGB32 has no transparency, so pixels compare directly with opaque values such as 0xFF000000.
    // A file that can't be read gives a null image, which the caller's size check catches.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The pixel under a point in canvas pixels: pixel (X, Y) covers [X, X + 1) x [Y, Y + 1).
// A point on an edge lies on a tie, which goes to the even one.
long Cell(double u)
{
    // Under the default rounding mode, nearbyint returns u itself only when u is whole, that is,
    // on an edge. Then 3.0 becomes 2.5 and rounds to 2, and 4.0 becomes 3.5 and rounds to 4. Off
    // the edges floor decides, so 3.2 lies in pixel 3.
    const double edge = std::nearbyint(u);
    return u == edge ? std::lrint(edge - 0.5) : static_cast<long>(std::floor(u));
}

// Keeps the order and the duplicates of the points, so two results compare as sequences and not
// merely as sets.
QList<QPoint> Cells(const QList<QPointF>& points)
{
    QList<QPoint> cells;
    for (const QPointF& p : points)
        cells << QPoint(static_cast<int>(Cell(p.x())), static_cast<int>(Cell(p.y())));
    return cells;
}

// Takes blanks and commas alike as separators, as SVG does, so "1,2 3" gives three numbers. A part
// that isn't a number becomes 0 and is not dropped, so the count still shows how many parts there
// were.
QList<double> Numbers(const QString& text)
{
    QList<double> numbers;
    for (const QString& n : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        numbers << n.toDouble();
    return numbers;
}

// An SVG transform attribute as a matrix that maps the element's space to its parent's.
QTransform SvgTransform(const QString& text)
{
    QTransform t;
    // Matches one function at a time: its name, then everything up to the closing bracket.
    static const QRegularExpression step(QStringLiteral("(\\w+)\\s*\\(([^)]*)\\)"));
    for (auto it = step.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QList<double> v = Numbers(m.captured(2));
        QTransform one;
        // A missing second number means 0 for translate but the same factor again for scale, hence
        // the different defaults.
        if (m.captured(1) == QLatin1String("translate"))
            one.translate(v.value(0), v.value(1));
        else if (m.captured(1) == QLatin1String("scale"))
            one.scale(v.value(0), v.size() > 1 ? v.value(1) : v.value(0));
        else if (m.captured(1) == QLatin1String("matrix") && v.size() == 6)
            one = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        else
            return QTransform(0, 0, 0, 0, 0, 0); // unknown: no vertex may pass
        // Qt multiplies row vectors, so the newest step goes on the left and acts on a point
        // first, as SVG asks. With "translate(10,0) scale(2)", x = 3 becomes 6 and then 16; the
        // other order would give 26.
        t = one * t;
    }
    return t;
}

// Every polyline vertex of an SVG, placed in canvas pixels with the transforms of its
// element and of every group around it applied, in the file's order.
QList<QPointF> PlacedSvgVertices(const QByteArray& bytes)
{
    // Holds one matrix more than there are open elements. Each start tag pushes, even without a
    // transform, so that each end tag can pop without asking what it closes.
    QList<QPointF> placed;
    QList<QTransform> stack{QTransform()};
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // An element without the attribute yields the identity and so simply inherits its
            // parent's matrix.
            const QTransform ctm
                = SvgTransform(xml.attributes().value(QStringLiteral("transform")).toString()) * stack.last();
            stack << ctm;
            if (xml.name() == QLatin1String("polyline")) {
                const QList<double> v = Numbers(xml.attributes().value(QStringLiteral("points")).toString());
                // Takes the coordinates in pairs; an odd number left at the end is ignored.
                for (qsizetype i = 0; i + 1 < v.size(); i += 2)
                    placed << ctm.map(QPointF(v[i], v[i + 1]));
            }
        } else if (xml.isEndElement()) {
            stack.removeLast();
        }
    }
    return placed;
}

// Unpacks a whole zlib stream in chunks. Only a stream that reaches its end mark counts: truncated
// or damaged data gives an empty array, never the part unpacked so far.
QByteArray Inflate(const QByteArray& packed)
{
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    // zlib's input pointer is not const by default, though inflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    char chunk[65536];
    int status = Z_OK;
    // Each round offers a fresh chunk and appends just the part that was filled. With the input
    // used up and no end mark met, inflate makes no progress and returns an error, which ends the
    // loop.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

// Every path vertex of a one-page PDF, as a renderer places it: through the content's
// matrices onto the page, then the page shown at 96 pixels per inch, in content order.
QList<QPointF> PlacedPdfVertices(const QByteArray& bytes)
{
    // Stream contents by object number, unpacked where needed, so that the page's references can
    // be followed in their own order and not in the file's.
    QHash<int, QByteArray> streams;
    static const QRegularExpression object(
        QStringLiteral("(\\d+) 0 obj\\s*<<([^>]*?/Length (\\d+)[^>]*)>>\\s*stream\\r?\\n"));
    // Latin-1 turns each byte into exactly one character, so a match position in the text is also
    // the byte offset at which the stream's data begins.
    for (auto it = object.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QByteArray data = bytes.mid(m.capturedEnd(), m.captured(3).toLongLong());
        if (m.captured(2).contains(QLatin1String("/FlateDecode")))
            data = Inflate(data);
        streams.insert(m.captured(1).toInt(), data);
    }
    const QRegularExpressionMatch box
        = QRegularExpression(QStringLiteral("/MediaBox \\[([^\\]]*)\\]")).match(QString::fromLatin1(bytes));
    const QList<double> media = Numbers(box.captured(1));
    const QRegularExpressionMatch contents
        = QRegularExpression(QStringLiteral("/Contents \\[([^\\]]*)\\]")).match(QString::fromLatin1(bytes));
    // Without a page box or a contents list nothing can be placed; the empty result then fails
    // against an expected list that was checked not to be empty.
    if (media.size() != 4 || !contents.hasMatch())
        return {};
    QList<QPointF> placed;
    // The matrices and operands outlive the loop over the streams, because a PDF page's content
    // streams count as one continuous stream.
    QList<QTransform> stack{QTransform()};
    QList<double> operands;
    // Cutting "4 0 R 5 0 R" at " R" leaves "4 0" and " 5 0"; the first number of each is the
    // object number.
    for (const QString& ref : contents.captured(1).split(QLatin1String(" R"), Qt::SkipEmptyParts)) {
        const QByteArray content = streams.value(ref.trimmed().section(QLatin1Char(' '), 0, 0).toInt());
        for (const QByteArray& token : content.simplified().split(' ')) {
            bool number = false;
            const double v = token.toDouble(&number);
            // PDF writes operands before their operator, so numbers are gathered until a word
            // comes.
            if (number) {
                operands << v;
                continue;
            }
            if (token == "q")
                stack << stack.last();
            else if (token == "Q" && stack.size() > 1)
                stack.removeLast();
            else if (token == "cm" && operands.size() == 6)
                stack.last() = QTransform(operands[0], operands[1], operands[2], operands[3], operands[4], operands[5])
                               * stack.last();
            else if ((token == "m" || token == "l") && operands.size() == 2) {
                // PDF counts y upwards from the bottom in points, 72 to the inch, so y is flipped
                // at the top of the page box and both are divided by 72 / 96 = 0.75. A point 75 to
                // the right of the left edge lands at pixel 100.
                const QPointF page = stack.last().map(QPointF(operands[0], operands[1]));
                placed << QPointF((page.x() - media[0]) / 0.75, (media[3] - page.y()) / 0.75);
            }
            // Cleared after every operator, including those not handled here, or their numbers
            // would spoil the count for the next one.
            operands.clear();
        }
    }
    return placed;
}

// The pixel the run set for each vertex of the shadow, in drawing order.
QList<QPoint> RunCells(const VectorShadow& shadow)
{
    QList<QPoint> cells;
    for (const ShadowRun& r : shadow.Runs())
        for (const ShadowTurn& t : r.turns)
            ForEachTurnPoint(r.run, t, [&](double x, double y) {
                // The two kinds of run round differently. In pen mode the position is narrowed to
                // float before rounding, which can move a value lying very near a half to the
                // other pixel, so the cast must stay.
                if (r.run.penMode)
                    cells << QPoint(static_cast<int>(std::lrint(static_cast<float>(x))),
                                    static_cast<int>(std::lrint(static_cast<float>(y))));
                else
                    cells << QPoint(RoundToPixel(x), RoundToPixel(y));
            });
    return cells;
}

// The drawing of the largest run: a quarter of a second or more to export.
void LargestRun(frmMain& f)
{
    f.HScroll2->setValue(149);
    f.HScroll3->setValue(80);
    f.HScroll4->setValue(30);
    f.HScroll1->setValue(1);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
}

const QRgb kBlack = 0xFF000000;

} // namespace

// Qt Test calls the private slots in the order declared and feeds each test the rows of its
// "_data" partner. cleanup runs after every row, failed ones too, so no window is carried over to
// the next.
class TestMainExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { fixture.TearDown(); }
    void fileMenuItem();
    void defaultRunHoldsSixteenPolylines();
    void verticesRoundToTheRunsPixels_data();
    void verticesRoundToTheRunsPixels();
    void dotCentresAreVertices_data();
    void dotCentresAreVertices();
    void formats_data();
    void formats();
    void exportChangesNothing();
    void failedExportWritesNothing_data();
    void failedExportWritesNothing();
    void verticesLieInTheirPixels_data();
    void verticesLieInTheirPixels();
    void cancelledExportWritesNothing_data();
    void cancelledExportWritesNothing();
    void closingCancelsTheExportFirst();
    void scaleBeyondTheBudgetSaysWhichFits();

private:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The exported SVG, checked for validity against the SVG 1.1 DTD.
    SvgDocument ExportedSvg(frmMain& f);

    MainWindowFixture fixture;
    QTemporaryDir dir;
};

// Exports under one fixed name and parses the result. A failed check is recorded but doesn't end
// the calling test, so callers go on to check doc.ok.
SvgDocument TestMainExport::ExportedSvg(frmMain& f)
{
    const QString path = Path(QStringLiteral("drawing.svg"));
    // Without this, an export that wrote nothing would go unseen, since the file of an earlier row
    // would be read instead.
    QFile::remove(path);
    ExportAs(fixture, f, path);
    const QByteArray bytes = ReadAll(path);
    // QVERIFY2 leaves with a plain return, which a function returning a document can't contain;
    // the lambda gives it a void one.
    [&] {
        QVERIFY2(!bytes.isEmpty(), "nothing exported");
        const QString invalid = ValidateSvg11(path);
        QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
    }();
    return ReadSvg(bytes);
}

void TestMainExport::fileMenuItem()
{
    frmMain& f = fixture.StartUp();
    QMenu* file = f.menuBar()->actions().first()->menu();
    QStringList items;
    // Mnemonic letters met so far, in lower case; two entries with the same letter would make the
    // key ambiguous.
    QSet<QChar> keys;
    for (QAction* a : file->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        // Separators have no text and so no ampersand.
        if (amp >= 0) {
            const QChar key = a->text().at(amp + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(a->text()));
            keys.insert(key);
        }
    }
    QCOMPARE(items, (QStringList{"&New", "&Load", "-", "&Save", "Save &as...", "Expor&t...", "-", "&Print",
                                 "Print set&up...", "-", "&Exit"}));
    QCOMPARE(f.mnuFileExport->shortcut(), QKeySequence());
    QCOMPARE(f.Toolbar1->actions().size(), 13);

    // The dialog offers every format and proposes the document's name.
    f.mnuFileExport->trigger();
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
}

void TestMainExport::defaultRunHoldsSixteenPolylines()
{
    frmMain& f = fixture.StartUp();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const SvgDocument doc = ExportedSvg(f);
    QVERIFY(doc.ok);
    QCOMPARE(doc.size, QSize(461, 269));
    QCOMPARE(doc.polylines.size(), 16);
    QCOMPARE(doc.layers, 1);
    QCOMPARE(doc.polylines.first().layer, QStringLiteral("Pen #000000"));
    QCOMPARE(doc.polylines.first().width, QStringLiteral("1"));
    QCOMPARE(doc.polylines.first().x.size(), 23038);
    QCOMPARE(doc.background, QStringLiteral("#ffffff"));
    // Compares sets of pixels in both directions: no vertex may lie off the drawing, and no black
    // pixel may lack a vertex.
    QCOMPARE(VertexPixels(doc, QStringLiteral("#000000")), PixelsOfColour(f.Pic1().PersistentImage(), kBlack));
}

void TestMainExport::verticesRoundToTheRunsPixels_data()
{
    DrawingScenes::AddPixelRows();
}

void TestMainExport::verticesRoundToTheRunsPixels()
{
    QFETCH(Steps, steps);
    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    steps(f, scene);
    const SvgDocument doc = ExportedSvg(f);
    QVERIFY(doc.ok);
    const QImage& canvas = f.Pic1().PersistentImage();
    QCOMPARE(doc.size, canvas.size());
    const QSet<QPoint> drawn = PixelsOfColour(canvas, kBlack);
    // Two empty sets would be equal, so a scene that drew nothing must fail here.
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(VertexPixels(doc, QStringLiteral("#000000")), drawn);
    // Replayed point by point, the shadow gives the canvas itself.
    QCOMPARE(VectorExport::Render(f.ShadowOf(f.Pic1()), 1, false), canvas);
}

void TestMainExport::dotCentresAreVertices_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::newRow("pen width 3") << Steps([](frmMain& f, Scene& s) {
        f.Text1->setText(QStringLiteral("3"));
        s.Run(f);
    });
    // The width and centre change while the run is going, so each polyline must carry its own
    // turn's values and not those set at the start or the end.
    QTest::newRow("width and centre change between turns") << Steps([](frmMain& f, Scene& s) {
        f.Text1->setText(QStringLiteral("4"));
        f.HScroll1->setValue(16);
        s.between = [&f](int pump) {
            if (pump == 4) {
                f.Text1->setText(QStringLiteral("7"));
                App().CenterX += 30;
            }
            if (pump == 9)
                f.Text1->setText(QStringLiteral("1"));
        };
        s.Run(f);
    });
    // The negative bar value rolls the circle inside the other. The canvas shrinks and grows back
    // during the run, yet the vertices must stay complete.
    QTest::newRow("hypotrochoid, cropped between turns") << Steps([](frmMain& f, Scene& s) {
        f.Text1->setText(QStringLiteral("5"));
        f.HScroll3->setValue(-32);
        s.between = [&](int pump) {
            if (pump == 2)
                s.Resize(f, 240, 140);
            if (pump == 3)
                s.Resize(f, 461, 269);
        };
        s.Run(f);
    });
}

void TestMainExport::dotCentresAreVertices()
{
    QFETCH(Steps, steps);
    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    steps(f, scene);

    // The dots the run placed, worked out here from the bars and the turns seen.
    const int16_t R = static_cast<int16_t>(f.HScroll2->value());
    // A bar at 0 counts as 10 here, so the expected curve needs the same replacement.
    const int16_t r = static_cast<int16_t>(f.HScroll3->value() == 0 ? 10 : f.HScroll3->value());
    const float d = static_cast<float>(f.HScroll4->value());
    const float step = CurveAngleStep(App().GraphicLevel, kPenDivisor);
    QList<QPair<float, float>> dots;
    for (int i = 0; i < scene.turns.size(); ++i)
        ForEachTurnParameter(static_cast<int16_t>(i + 1), step, [&](double t) {
            const CurveOffset p = CurvePoint(t, R, r, d);
            // The sum is made in double and only then narrowed to float. Adding two floats could
            // differ in the last bit, and the comparison below is exact.
            dots << qMakePair(static_cast<float>(scene.turns[i].centre.x() + p.x),
                              static_cast<float>(scene.turns[i].centre.y() + p.y));
        });

    const SvgDocument doc = ExportedSvg(f);
    QVERIFY(doc.ok);
    // Also guards the loop below, which uses the polyline's index to look up its turn.
    QCOMPARE(doc.polylines.size(), scene.turns.size());
    QList<QPair<float, float>> vertices;
    for (int i = 0; i < doc.polylines.size(); ++i) {
        const SvgPolyline& p = doc.polylines[i];
        QCOMPARE(p.width, QString::number(scene.turns[i].width));
        for (qsizetype k = 0; k < p.x.size(); ++k)
            vertices << qMakePair(ParseFloat(p.x[k]), ParseFloat(p.y[k]));
    }
    // Pairs of floats in a list are compared with plain equality, without the tolerance QCOMPARE
    // allows for single floats. The numbers written to the SVG must therefore read back as exactly
    // the same floats.
    QCOMPARE(vertices, dots);
    QCOMPARE(VectorExport::Render(f.ShadowOf(f.Pic1()), 1, false), f.Pic1().PersistentImage());
}

// The filter index counts from 1. A scale of 0 marks the vector formats, which have no pixels to
// check.
void TestMainExport::formats_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<int>("scale");
    QTest::newRow("svg") << 1 << ".svg" << QByteArray("<?xml") << 0;
    QTest::newRow("pdf") << 2 << ".pdf" << QByteArray("%PDF-") << 0;
    QTest::newRow("png x1") << 3 << ".png" << QByteArray("\x89PNG") << 1;
    QTest::newRow("png x2") << 4 << ".png" << QByteArray("\x89PNG") << 2;
    QTest::newRow("png x4") << 5 << ".png" << QByteArray("\x89PNG") << 4;
    QTest::newRow("png x8") << 6 << ".png" << QByteArray("\x89PNG") << 8;
}

void TestMainExport::formats()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, magic);
    QFETCH(int, scale);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    f.Text1->setText(QStringLiteral("3"));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // The name has no suffix, so the file is found only if the export adds the one belonging to
    // the chosen filter.
    const QString name = Path(QStringLiteral("out"));
    ExportAs(fixture, f, name, filterIndex);
    const QByteArray bytes = ReadAll(name + suffix);
    QVERIFY(bytes.startsWith(magic));
    QVERIFY(fixture.boxes.isEmpty());
    const QSize canvas = f.Pic1().PersistentImage().size();
    if (scale > 0) {
        const QImage picture = ReadPicture(name + suffix);
        QCOMPARE(picture.size(), canvas * scale);
        // The one turn starts at (272, 136): the pixel under that vertex lies inside the stroke.
        QCOMPARE(picture.pixel((2 * 272 + 1) * scale / 2, (2 * 136 + 1) * scale / 2), kBlack);
        QCOMPARE(picture.pixel(0, 0), 0xFFFFFFFFu);
    }
    if (suffix == QLatin1String(".pdf")) {
        // One page of the canvas's size at 96 pixels per inch, drawn as paths, not as a picture.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
        QVERIFY(!bytes.contains("/Subtype /Image"));
        // 461 pixels * 0.75 = 345.75 points and 269 * 0.75 = 201.75, which appear here as whole
        // points.
        QVERIFY(bytes.contains("/MediaBox [0 0 346.000000 202.000000]"));
    }
}

void TestMainExport::exportChangesNothing()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.AnswerFile(Path(QStringLiteral("kept.bmp")));
    f.mnuFileSaveAs->trigger();
    // Drawing again after Save As gives a document that has a name, unsaved changes and something
    // to undo, so a change to any of these would show.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // A copy, unlike the reference taken after the exports, which sees the live state.
    const ApplicationState before = App();
    const QImage canvas = f.Pic1().Image();
    const QImage undo = f.Picture1().Picture();
    const QString title = f.windowTitle();
    const CommonDialog shared = CommonDialog1();
    for (int index = 1; index <= 6; ++index)
        ExportAs(fixture, f, Path(QStringLiteral("any%1").arg(index)), index);
    const ApplicationState& after = App();
    QCOMPARE(after.IsModified, before.IsModified);
    QCOMPARE(after.FileName, before.FileName);
    QCOMPARE(after.HasFileName, before.HasFileName);
    QCOMPARE(after.HistoryCount, before.HistoryCount);
    QCOMPARE(after.History, before.History);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(f.Pic1().Image(), canvas);
    QCOMPARE(f.Picture1().Picture(), undo);
    QVERIFY(f.mnuEditUndo->isEnabled());
    QVERIFY(!f.mnuEditRedo->isEnabled());
    // The shared dialog control keeps what Load, Save As and the report left in it.
    QCOMPARE(CommonDialog1().Filter, shared.Filter);
    QCOMPARE(CommonDialog1().FileName, shared.FileName);
    QCOMPARE(CommonDialog1().FilterIndex, shared.FilterIndex);
}

void TestMainExport::failedExportWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("missing folder") << "missing/folder/x.svg" << 1 << false;
    QTest::newRow("svg onto a full disk") << "earlier.svg" << 1 << true;
    QTest::newRow("pdf onto a full disk") << "earlier.pdf" << 2 << true;
    QTest::newRow("png onto a full disk") << "earlier.png" << 6 << true;
}

// Each row must give one error box and leave the folder as it was; on a full disk the earlier file
// must also keep its bytes.
void TestMainExport::failedExportWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(int, filterIndex);
    QFETCH(bool, diskFull);
    frmMain& f = fixture.StartUp();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString path = Path(name);
    const QByteArray earlier("an earlier file");
    if (diskFull) {
        // The block closes the file, so its bytes are on disk before the export starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    {
        // The limit covers only the export. The row with the missing folder runs without one, so
        // its failure comes from the path alone.
        const DiskFull full(diskFull ? 4096 : RLIM_INFINITY);
        QVERIFY(full.Active());
        ExportAs(fixture, f, path, filterIndex);
    }
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].style, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    QVERIFY(fixture.boxes[0].prompt.startsWith(QStringLiteral("The drawing could not be exported to \"") + path));
    // Comparing the whole listing also reveals a half-written file left under another name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    if (diskFull)
        QCOMPARE(ReadAll(path), earlier);
    else
        QVERIFY(!QFile::exists(path));
}

void TestMainExport::verticesLieInTheirPixels_data()
{
    AddPixelRows();
    QTest::newRow("pen width 3") << Steps([](frmMain& f, Scene& s) {
        f.HScroll1->setValue(10);
        f.Text1->setText(QStringLiteral("3"));
        s.Run(f);
    });
    QTest::newRow("pen width 6, cropped between turns") << Steps([](frmMain& f, Scene& s) {
        f.HScroll1->setValue(10);
        f.Text1->setText(QStringLiteral("6"));
        s.between = [&](int pump) {
            if (pump == 2)
                s.Resize(f, 240, 140);
        };
        s.Run(f);
    });
}

// Stricter than comparing sets of pixels: every vertex in the SVG and the PDF must fall in the
// pixel the run set for it, in the same order and number.
void TestMainExport::verticesLieInTheirPixels()
{
    QFETCH(Steps, steps);
    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    steps(f, scene);
    const QList<QPoint> expected = RunCells(f.ShadowOf(f.Pic1()));
    QVERIFY(!expected.isEmpty());
    const QString name = Path(QStringLiteral("placed"));
    // Counted beforehand, because the scene's own steps may already have raised boxes.
    const qsizetype boxes = fixture.boxes.size();
    ExportAs(fixture, f, name, 1);
    ExportAs(fixture, f, name, 2);
    QCOMPARE(fixture.boxes.size(), boxes);
    QCOMPARE(Cells(PlacedSvgVertices(ReadAll(name + QStringLiteral(".svg")))), expected);
    QCOMPARE(Cells(PlacedPdfVertices(ReadAll(name + QStringLiteral(".pdf")))), expected);
}

void TestMainExport::cancelledExportWritesNothing_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("svg, at once, over an earlier file") << 1 << ".svg" << true << true;
    QTest::newRow("svg, on the way") << 1 << ".svg" << false << false;
    QTest::newRow("pdf, on the way, over an earlier file") << 2 << ".pdf" << true << false;
    QTest::newRow("png x8, on the way, over an earlier file") << 6 << ".png" << true << false;
    QTest::newRow("png x8, at once") << 6 << ".png" << false << true;
}

// Cancels from inside the progress callback, where returning true means Cancel, and then exports
// again to the same path.
void TestMainExport::cancelledExportWritesNothing()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, suffix);
    QFETCH(bool, earlier);
    QFETCH(bool, atOnce);
    frmMain& f = fixture.StartUp();
    LargestRun(f);
    const QString path = Path(QStringLiteral("cancelled") + suffix);
    const QByteArray before("an earlier file");
    if (earlier) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QList<int> seen;
    fixture.progressAnswer = [&](int permille) {
        seen << permille;
        // "At once" cancels at the first report; otherwise reports of 0 are let through and the
        // first one above 0 cancels, when work has already been done.
        return atOnce || permille > 0;
    };
    ExportAs(fixture, f, path, filterIndex);
    QVERIFY(!seen.isEmpty());
    // Shows that Cancel came in the middle of the work. An export that had already finished would
    // make the checks below meaningless.
    QVERIFY2(seen.last() < 1000, "the export ended before Cancel");
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    if (earlier)
        QCOMPARE(ReadAll(path), before);

    // The next export is not held up by the last one's Cancel.
    fixture.progressAnswer = {};
    ExportAs(fixture, f, path, filterIndex);
    // The earlier file's text is only 15 bytes, so this size can come only from a real export.
    QVERIFY(ReadAll(path).size() > 1000);
}

// Closes the window from inside the export's own progress report. The close must be put off, stop
// the export, and take effect once the export has returned.
void TestMainExport::closingCancelsTheExportFirst()
{
    frmMain& f = fixture.StartUp();
    LargestRun(f);
    const QString path = Path(QStringLiteral("closing.pdf"));
    bool closed = false;
    fixture.progressAnswer = [&](int permille) {
        // Later reports may still arrive, so the close is asked for just once.
        if (permille > 0 && !closed) {
            closed = true;
            // An unsaved drawing would bring up the question about saving, which is not what is
            // tested here.
            App().IsModified = kFalse;
            f.close();
            // The window waits for the export to end.
            [&] { QVERIFY(f.isVisible()); }();
        }
        // Never cancels by itself, so the missing file further down is due to the close alone.
        return false;
    };
    ExportAs(fixture, f, path, 2);
    QVERIFY(closed);
    QVERIFY(!f.isVisible());
    QVERIFY(!QFile::exists(path));
    QVERIFY(fixture.boxes.isEmpty());
}

// Every scale is listed whatever the canvas; one beyond the memory budget is refused
// when chosen, naming the largest that fits, and writes nothing.
void TestMainExport::scaleBeyondTheBudgetSaysWhichFits()
{
    frmMain& f = fixture.StartUp();
    for (PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        // The width and height include a border on both sides, so twice the border is added to
        // leave 2000 pixels to draw on.
        s->SetWidth(PixelsToTwipsX(2000 + 2 * s->BorderPixels()));
        s->SetHeight(PixelsToTwipsY(2000 + 2 * s->BorderPixels()));
    }
    QCOMPARE(f.ShadowOf(f.Pic1()).Size(), QSize(2000, 2000));
    QStringList offered;
    fixture.dialogAnswer = [&](CommonDialog::Kind, CommonDialog& d) {
        offered = d.Filter.split(QLatin1Char('|'));
        d.FileName = Path(QStringLiteral("big.png"));
        // The sixth filter is the x8 picture, as in the rows of formats.
        d.FilterIndex = 6;
        return true;
    };
    f.mnuFileExport->trigger();
    fixture.dialogAnswer = {};
    QVERIFY(offered.contains(QStringLiteral("PNG picture x8 (*.png)")));
    QCOMPARE(fixture.boxes.size(), 1);
    // At x8 the picture is 16000 pixels square; at 4 bytes each that is 1,024,000,000 bytes, or
    // 976 MiB. At x4 it is 8000 square, about 244 MiB, which stays within 256.
    QCOMPARE(fixture.boxes[0].prompt,
             QStringLiteral("A PNG picture x8 of this 2000 × 2000 canvas would take 976 MiB, more than the 256 MiB an "
                            "export may use. The largest scale that fits is x4."));
    QVERIFY(!QFile::exists(Path(QStringLiteral("big.png"))));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestMainExport)
#include "tst_frmmain_export.moc"
