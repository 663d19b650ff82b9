// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "DrawingScenes.h"
#include "MainWindowFixture.h"
#include "SvgDocument.h"
#include "TestSupport.h"

#include "canvas/PictureFile.h"
#include "canvas/VectorExport.h"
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

#include <functional>

namespace {

using namespace DrawingScenes;

QImage ReadPicture(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

const QRgb kBlack = 0xFF000000;

} // namespace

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

private:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The exported SVG, checked for validity against the SVG 1.1 DTD.
    SvgDocument ExportedSvg(frmMain& f);

    MainWindowFixture fixture;
    QTemporaryDir dir;
};

SvgDocument TestMainExport::ExportedSvg(frmMain& f)
{
    const QString path = Path(QStringLiteral("drawing.svg"));
    QFile::remove(path);
    ExportAs(fixture, f, path);
    const QByteArray bytes = ReadAll(path);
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
    QSet<QChar> keys;
    for (QAction* a : file->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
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
    const int16_t r = static_cast<int16_t>(f.HScroll3->value() == 0 ? 10 : f.HScroll3->value());
    const float d = static_cast<float>(f.HScroll4->value());
    const float step = CurveAngleStep(App().GraphicLevel, kPenDivisor);
    QList<QPair<float, float>> dots;
    for (int i = 0; i < scene.turns.size(); ++i)
        ForEachTurnParameter(static_cast<int16_t>(i + 1), step, [&](double t) {
            const CurveOffset p = CurvePoint(t, R, r, d);
            dots << qMakePair(static_cast<float>(scene.turns[i].centre.x() + p.x),
                              static_cast<float>(scene.turns[i].centre.y() + p.y));
        });

    const SvgDocument doc = ExportedSvg(f);
    QVERIFY(doc.ok);
    QCOMPARE(doc.polylines.size(), scene.turns.size());
    QList<QPair<float, float>> vertices;
    for (int i = 0; i < doc.polylines.size(); ++i) {
        const SvgPolyline& p = doc.polylines[i];
        QCOMPARE(p.width, QString::number(scene.turns[i].width));
        for (qsizetype k = 0; k < p.x.size(); ++k)
            vertices << qMakePair(ParseFloat(p.x[k]), ParseFloat(p.y[k]));
    }
    QCOMPARE(vertices, dots);
    QCOMPARE(VectorExport::Render(f.ShadowOf(f.Pic1()), 1, false), f.Pic1().PersistentImage());
}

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
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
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
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    {
        const DiskFull full(diskFull ? 4096 : RLIM_INFINITY);
        QVERIFY(full.Active());
        ExportAs(fixture, f, path, filterIndex);
    }
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].style, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    QVERIFY(fixture.boxes[0].prompt.startsWith(QStringLiteral("The drawing could not be exported to \"") + path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    if (diskFull)
        QCOMPARE(ReadAll(path), earlier);
    else
        QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestMainExport)
#include "tst_frmmain_export.moc"
