// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "DrawingScenes.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "document/DocumentFile.h"

#include <QTemporaryDir>

namespace {
using namespace DrawingScenes;

// Saves through Save As under the first filter pair, whatever the name.
void SaveAs(MainWindowFixture& fixture, frmMain& f, const QString& path)
{
    fixture.AnswerFile(path);
    f.mnuFileSaveAs->trigger();
    fixture.dialogAnswer = {};
}

void Load(MainWindowFixture& fixture, frmMain& f, const QString& path)
{
    fixture.AnswerFile(path);
    f.mnuLoad->trigger();
    fixture.dialogAnswer = {};
}

} // namespace

class TestMainDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { fixture.TearDown(); }
    void roundTripIsExact_data();
    void roundTripIsExact();
    void saveWritesTheDocumentAgain();
    void refusedDocumentChangesNothing_data();
    void refusedDocumentChangesNothing();

private:
    QString Path(const QString& name) const { return dir.filePath(name); }

    MainWindowFixture fixture;
    QTemporaryDir dir;
};

void TestMainDocuments::roundTripIsExact_data()
{
    AddPixelRows();
    QTest::newRow("pen mode, colours and settings") << Steps([](frmMain& f, Scene& s) {
        f.HScroll1->setValue(14);
        f.Text1->setText(QStringLiteral("3"));
        f.PicPenColor().SetBackColor(0x3366CC);
        s.Run(f);
        f.Text1->setText(QStringLiteral("6"));
        f.PicPenColor().SetBackColor(0x00A000);
        f.HScroll2->setValue(77);
        f.HScroll3->setValue(-45);
        f.HScroll4->setValue(3);
        App().CenterX = 140;
        s.Run(f);
        Scene::Background(f, 0x203040);
        f.Text1->setText(QStringLiteral("2"));
        s.Run(f);
    });
    QTest::newRow("pen mode over a picture, cropped and grown") << Steps([](frmMain& f, Scene& s) {
        f.HScroll1->setValue(12);
        s.LoadPicture(f);
        f.Text1->setText(QStringLiteral("4"));
        s.Run(f);
        s.Resize(f, 200, 120);
        s.Resize(f, 500, 320);
        App().CenterX = 330;
        App().CenterY = 200;
        s.Run(f);
        f.mnuEditUndo->trigger();
    });
}

// BMP, then document; a fresh start loads the document and saves it as BMP again.
void TestMainDocuments::roundTripIsExact()
{
    QFETCH(Steps, steps);
    frmMain& f = fixture.StartUp();
    Scene scene{fixture, dir.path(), {}, {}};
    steps(f, scene);
    fixture.boxes.clear();
    const QImage canvas = f.Pic1().Image();
    const QString first = Path(QStringLiteral("first.bmp"));
    const QString document = Path(QStringLiteral("drawing.gyrano"));
    SaveAs(fixture, f, first);
    SaveAs(fixture, f, document);
    QCOMPARE(App().FileName, document);
    QCOMPARE(App().IsModified, kFalse);
    const QString firstSvg = Path(QStringLiteral("first.svg"));
    ExportAs(fixture, f, firstSvg);
    const QByteArray saved = ReadAll(document);
    QVERIFY(saved.startsWith("{"));
    QVERIFY(fixture.boxes.isEmpty());
    // What Clear leaves, a loaded picture or nothing, is part of the drawing too.
    f.cmdClear->click();
    const QImage cleared = f.Pic1().Image();

    frmMain& g = fixture.StartUp();
    Load(fixture, g, document);
    QCOMPARE(g.Pic1().PersistentImage(), canvas);
    QCOMPARE(g.Pic().PersistentImage(), canvas);
    QCOMPARE(App().FileName, document);
    QCOMPARE(g.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + document);
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(App().HistoryCount, 0);
    QVERIFY(!g.mnuEditUndo->isEnabled());
    QVERIFY(!g.mnuEditRedo->isEnabled());
    // The controls and the vectors are as they were: the same document again.
    QCOMPARE(DocumentFile::Write(g.CurrentDocument()), saved);

    const QString second = Path(QStringLiteral("second.bmp"));
    SaveAs(fixture, g, second);
    QCOMPARE(ReadAll(second), ReadAll(first));
    const QString secondSvg = Path(QStringLiteral("second.svg"));
    ExportAs(fixture, g, secondSvg);
    QCOMPARE(ReadAll(secondSvg), ReadAll(firstSvg));
    QVERIFY(fixture.boxes.isEmpty());
    g.cmdClear->click();
    QCOMPARE(g.Pic1().PersistentImage(), cleared);
}

void TestMainDocuments::saveWritesTheDocumentAgain()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString document = Path(QStringLiteral("again.gyrano"));
    SaveAs(fixture, f, document);

    frmMain& g = fixture.StartUp();
    Load(fixture, g, document);
    g.HScroll3->setValue(-30);
    QTest::mouseClick(g.cmdStart, Qt::LeftButton);
    QCOMPARE(App().IsModified, kTrue);
    const QImage canvas = g.Pic1().Image();
    fixture.dialogs.clear();
    g.mnuFileSave->trigger();
    QVERIFY(fixture.dialogs.isEmpty());
    QCOMPARE(App().IsModified, kFalse);

    frmMain& h = fixture.StartUp();
    Load(fixture, h, document);
    QCOMPARE(h.Pic1().PersistentImage(), canvas);
    QCOMPARE(h.HScroll3->value(), -30);
}

void TestMainDocuments::refusedDocumentChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("broken syntax") << QByteArray("{\"format\": \"tesmar-gyrano-drawing\", \"version\": 1,");
    QTest::newRow("a picture named like a document") << QByteArray("BM\x3e\0\0\0\0\0\0\0", 10);
    QTest::newRow("empty") << QByteArray();
}

void TestMainDocuments::refusedDocumentChangesNothing()
{
    QFETCH(QByteArray, bytes);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage canvas = f.Pic1().Image();
    const QByteArray before = DocumentFile::Write(f.CurrentDocument());
    const QString path = Path(QStringLiteral("hostile.gyrano"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    fixture.answers << MessageBox::kNo;
    Load(fixture, f, path);
    QCOMPARE(f.Pic1().PersistentImage(), canvas);
    QCOMPARE(DocumentFile::Write(f.CurrentDocument()), before);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - New.bmp"));
    QCOMPARE(App().HistoryCount, 1);
    // Only the save question was asked.
    QCOMPARE(fixture.boxes.size(), 1);
}

QTEST_MAIN(TestMainDocuments)
#include "tst_frmmain_documents.moc"
