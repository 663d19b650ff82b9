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
    // The answer must be in place before the trigger, because the dialog opens and closes inside
    // it. It is emptied afterwards so that no later dialog picks up this path.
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

// All test functions and rows share one fixture and one temporary directory. Windows are torn down
// after each row, but files stay until the object dies, so a later row meets the files of an
// earlier one and has to overwrite or remove them.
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
    // Has to come first: nothing else here declares the steps column that the rows below fill.
    AddPixelRows();
    // Three runs, with width, colour, offsets, centre or background changed between them, so the
    // document must keep settings for each run and not just the last ones.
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
        // The centre belongs to App() and not to a control, so it is set there directly.
        App().CenterX = 140;
        s.Run(f);
        Scene::Background(f, 0x203040);
        f.Text1->setText(QStringLiteral("2"));
        s.Run(f);
    });
    // The canvas shrinks to 200 by 120 and then grows to 500 by 320. The second run is centred at
    // 330, 200, which exists only on the grown canvas, and the closing Undo makes the document
    // describe a drawing with a step taken back.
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
    // Boxes shown while drawing do not count; from here on saving and exporting must show none.
    fixture.boxes.clear();
    // Taken before Clear below, as the picture that the loaded document has to reproduce.
    const QImage canvas = f.Pic1().Image();
    const QString first = Path(QStringLiteral("first.bmp"));
    const QString document = Path(QStringLiteral("drawing.gyrano"));
    // The bitmap goes first and the document last, so that the document is the current file when
    // its name and the modified flag are checked.
    SaveAs(fixture, f, first);
    SaveAs(fixture, f, document);
    QCOMPARE(App().FileName, document);
    QCOMPARE(App().IsModified, kFalse);
    const QString firstSvg = Path(QStringLiteral("first.svg"));
    ExportAs(fixture, f, firstSvg);
    const QByteArray saved = ReadAll(document);
    // Save As was left on the first filter pair, so the opening brace shows that the name decided
    // the format.
    QVERIFY(saved.startsWith("{"));
    QVERIFY(fixture.boxes.isEmpty());
    // What Clear leaves, a loaded picture or nothing, is part of the drawing too.
    f.cmdClear->click();
    // Clear runs only after all files are written, so it cannot affect them. The image is compared
    // with what Clear leaves in the second window.
    const QImage cleared = f.Pic1().Image();

    frmMain& g = fixture.StartUp();
    Load(fixture, g, document);
    QCOMPARE(g.Pic1().PersistentImage(), canvas);
    QCOMPARE(g.Pic().PersistentImage(), canvas);
    QCOMPARE(App().FileName, document);
    QCOMPARE(g.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + document);
    QCOMPARE(App().IsModified, kFalse);
    // A loaded drawing starts with an empty history: its runs return as vectors, but Undo cannot
    // step back through them.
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
    // The export is built from vectors, so equal files show that these survived the round trip and
    // not only the pixels.
    QCOMPARE(ReadAll(secondSvg), ReadAll(firstSvg));
    QVERIFY(fixture.boxes.isEmpty());
    g.cmdClear->click();
    QCOMPARE(g.Pic1().PersistentImage(), cleared);
}

// Three windows in turn: the first creates the document, the second changes it and saves without a
// dialog, the third reads what reached the disk.
void TestMainDocuments::saveWritesTheDocumentAgain()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QString document = Path(QStringLiteral("again.gyrano"));
    SaveAs(fixture, f, document);

    frmMain& g = fixture.StartUp();
    Load(fixture, g, document);
    // The second run makes the drawing differ from the saved one. Otherwise a Save that wrote
    // nothing would go unnoticed in the third window.
    g.HScroll3->setValue(-30);
    QTest::mouseClick(g.cmdStart, Qt::LeftButton);
    QCOMPARE(App().IsModified, kTrue);
    const QImage canvas = g.Pic1().Image();
    // Save As and Load have opened dialogs already; only those opened by Save matter here.
    fixture.dialogs.clear();
    g.mnuFileSave->trigger();
    QVERIFY(fixture.dialogs.isEmpty());
    QCOMPARE(App().IsModified, kFalse);

    frmMain& h = fixture.StartUp();
    Load(fixture, h, document);
    QCOMPARE(h.Pic1().PersistentImage(), canvas);
    QCOMPARE(h.HScroll3->value(), -30);
}

// Seven faulty inputs, each given both ways, and one good document make fifteen rows.
void TestMainDocuments::refusedDocumentChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<bool>("byLoad"); // or as the program's argument
    // An empty message marks the row that must load.
    QTest::addColumn<QString>("message"); // %1 is the file's path
    // Stops right before the version number, so each row supplies the number and whatever follows
    // it.
    const QByteArray head = "{\"format\": \"tesmar-gyrano-drawing\", \"version\": ";
    // Stops right before the value of penWidth. A row adds the quoted value and two braces, the
    // first closing settings and the second the document, as in "99"}}.
    const QByteArray settings = ", \"canvas\": {\"size\": [60, 40], \"background\": 0}, \"runs\": [], "
                                "\"settings\": {\"graphicLevelBar\": 12, \"firstRadius\": 50, \"secondRadius\": 32, "
                                "\"innerOffset\": 10, \"penColor\": 0, \"backgroundColor\": 0, \"centre\": [1, 2], "
                                "\"scaleMode\": 1, \"penWidth\": ";
    // The bytes are QByteArray to keep null apart from empty: QByteArray("") gives a file of no
    // bytes, QByteArray() gives no file. The picture row passes its length of 10 because the
    // constructor would otherwise stop at the first zero, after three bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } rows[] = {
        {"cut short", head + "1,", "hostile.gyrano is damaged: it ends early."},
        {"a picture named like a document", QByteArray("BM\x3e\0\0\0\0\0\0\0", 10),
         "hostile.gyrano is not a Tesmar Gyrano drawing."},
        {"empty", QByteArray(""), "hostile.gyrano is not a Tesmar Gyrano drawing."},
        {"another format", "{\"format\": \"x\"}", "hostile.gyrano is not a Tesmar Gyrano drawing."},
        {"version 3", head + "3}", "hostile.gyrano was made by a later version of Tesmar Gyrano."},
        {"pen width 99", head + "1" + settings + "\"99\"}}",
         "hostile.gyrano is damaged: the pen width 99 is outside 1 to 9."},
        {"missing", QByteArray(), "Cannot open %1: No such file or directory"},
    };
    // A document that is right in every value loads, so the rows above fail for their one fault.
    QTest::newRow("pen width 9, by Load") << head + "1" + settings + "\"9\"}}" << true << QString();
    for (const auto& row : rows) {
        QTest::addRow("%s, by Load", row.name) << row.bytes << true << QString::fromUtf8(row.message);
        QTest::addRow("%s, as the argument", row.name) << row.bytes << false << QString::fromUtf8(row.message);
    }
}

// The drawing is kept, and the user learns why: a document is this program's own.
void TestMainDocuments::refusedDocumentChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byLoad);
    QFETCH(QString, message);
    const QString path = Path(QStringLiteral("hostile.gyrano"));
    // Every row uses the same path, so a file left by the previous row would make the missing one
    // exist.
    QFile::remove(path);
    if (!bytes.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // As the argument, the document is refused during start-up, before anything is drawn. There is
    // no save question, so the error is the only box, and the window must look like a new one.
    if (!byLoad) {
        frmMain& f = fixture.StartUp({path});
        QCOMPARE(fixture.boxes.size(), 1);
        // Messages without %1 pass through arg unchanged, so one comparison serves both kinds.
        QCOMPARE(fixture.boxes[0].prompt, message.arg(path));
        QCOMPARE(fixture.boxes[0].style, MessageBox::kCritical | MessageBox::kSystemModal);
        QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
        QVERIFY(IsBlank(f.Pic1().PersistentImage()));
        return;
    }
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // Leaves an unsaved run on the canvas, so Load has something to lose and asks about saving
    // first.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage canvas = f.Pic1().Image();
    // The document's bytes cover the settings and the vectors, which a comparison of canvases
    // would miss.
    const QByteArray before = DocumentFile::Write(f.CurrentDocument());
    // Declines to save, so Load goes on to read the file.
    fixture.answers << MessageBox::kNo;
    Load(fixture, f, path);
    // The good row: the save question was the only box, and the file has become the current one.
    if (message.isEmpty()) {
        QCOMPARE(App().FileName, path);
        QCOMPARE(fixture.boxes.size(), 1);
        return;
    }
    QCOMPARE(f.Pic1().PersistentImage(), canvas);
    QCOMPARE(DocumentFile::Write(f.CurrentDocument()), before);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - New.bmp"));
    // The one run drawn above is still in the history.
    QCOMPARE(App().HistoryCount, 1);
    // The save question, then why nothing happened.
    QCOMPARE(fixture.boxes.size(), 2);
    QCOMPARE(fixture.boxes[1].prompt, message.arg(path));
    QCOMPARE(fixture.boxes[1].style, MessageBox::kCritical | MessageBox::kSystemModal);
}

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestMainDocuments)
#include "tst_frmmain_documents.moc"
