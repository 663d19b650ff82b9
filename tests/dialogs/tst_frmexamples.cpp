// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"
#include "platform/EventPump.h"

#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmExamples.h"
#include "platform/Twips.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Recorded styles are compared as a whole, so a box with an additional flag fails too.
constexpr int kErrorStyle = MessageBox::kCritical | MessageBox::kSystemModal;
// An OLE colour keeps blue in its third byte, so the FF there is blue: red C0, green C0, blue FF,
// with FF added for alpha.
constexpr QRgb kFrameColour = 0xFFC0C0FF; // &H00FFC0C0 as the screen shows it

// Reads all entries of the list, whichever one is selected.
QStringList Lines(const QComboBox* box)
{
    QStringList lines;
    for (int i = 0; i < box->count(); ++i)
        lines << box->itemText(i);
    return lines;
}

// The main window's settings that a step may write.
struct Settings {
    // The fields follow the order of a step line: "60,-24,12,0,1" is radius1 60, radius2 -24,
    // offset 12, pen 0 and width 1.
    int radius1;
    int radius2;
    int offset;
    OleColor pen;
    // Kept as the text in the box, so "1" and "01" would count as different.
    QString width;
    bool operator==(const Settings& o) const
    {
        return radius1 == o.radius1 && radius2 == o.radius2 && offset == o.offset && pen == o.pen && width == o.width;
    }
};

// Takes the values from the controls themselves, so a step that was written only in part shows up
// as a mix of old and new values.
Settings Read(frmMain& f)
{
    return {f.HScroll2->value(), f.HScroll3->value(), f.HScroll4->value(), f.PicPenColor().BackColor(),
            f.Text1->text()};
}

// The text is allocated by QTest::toString and belongs to the caller, as QCOMPARE expects: it
// releases the array with delete[].
char* Describe(const Settings& s)
{
    return QTest::toString(
        QStringLiteral("%1, %2, %3, %4, \"%5\"").arg(s.radius1).arg(s.radius2).arg(s.offset).arg(s.pen).arg(s.width));
}

} // namespace

namespace QTest {
// Makes a failed QCOMPARE print both settings. The specialisation must stand before the first
// comparison of Settings, since a template may not be specialised after it has been used.
template <>
char* toString(const Settings& s)
{
    return Describe(s);
}
} // namespace QTest

// Needed for using Settings as a data column and in QFETCH. The macro has to stand outside any
// namespace, hence its place here.
Q_DECLARE_METATYPE(Settings)

class TestExamples : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init();
    void cleanup();
    void windowShape();
    void paging();
    void missingPreview();
    void previewFailures_data();
    void previewFailures();
    void apply_data();
    void apply();
    void applyTakesTheSelectedStep();
    void emptyCatalogue_data();
    void emptyCatalogue();
    void readingErrorStillShowsFirst();
    void closeAndReopen();
    void drawAllEqualsStepByStep_data();
    void drawAllEqualsStepByStep();
    void drawAllStopsAfterTheTurn();

private:
    // Opening for writing truncates, so a second call replaces the catalogue. Line ends go out
    // exactly as given, since the file is not opened as text. A failed check returns only from
    // this helper; the calling test goes on, already marked as failed.
    void WriteCatalogue(const QString& text)
    {
        QFile f(dir.filePath(QStringLiteral("examples/Examples.exm")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // Returns the picture as written, for comparing with the preview, or a null image if the
    // folder or the file could not be made.
    QImage WritePicture(const QString& name, int width, int height, QRgb colour)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        // One black corner pixel keeps the picture from being uniform, so IsBlank cannot mistake
        // it for an empty surface and a shifted preview would be noticed.
        picture.setPixel(0, 0, 0xFF000000);
        const QString path = dir.filePath(name);
        if (!QDir().mkpath(QFileInfo(path).path()) || !PictureFile::SaveBmp(picture, path))
            return QImage();
        return picture;
    }
    // Ends in a slash, so file names can be appended directly, as the expected messages do.
    QString Examples() const { return dir.filePath(QStringLiteral("examples/")); }
    // Serves both for a first opening and for raising a form that is already open. In both cases
    // the main window becomes its owner.
    frmExamples& Open(frmMain& main)
    {
        frmExamples& form = ExamplesForm();
        form.ShowOwnedBy(&main);
        return form;
    }
    // Puts the main window into settings that no step below uses, the background as colour target.
    static void Prepare(frmMain& f)
    {
        // These five values are the "before" row of apply_data(), and the two must be changed
        // together.
        f.HScroll2->setValue(70);
        f.HScroll3->setValue(-20);
        f.HScroll4->setValue(5);
        f.PicPenColor().SetBackColor(0x00FF00);
        // With the background as target, a step that does write the pen colour visibly moves the
        // target back to the pen.
        f.BtnEnh4_Click();
        f.Text1->setText(QStringLiteral("5"));
    }
    // Checks the stored picture and the painted surface, because a preview could be dropped and
    // yet stay visible from the example before.
    static bool PreviewEmpty(frmExamples& form)
    {
        return form.Picture1().Picture().isNull() && IsBlank(form.Picture1().PersistentImage(), kFrameColour);
    }

    MainWindowFixture fixture;
    // One folder serves the whole run. init() empties it, so files from one row cannot reach the
    // next.
    QTemporaryDir dir;
};

void TestExamples::init()
{
    // Must come before the removal: an invalid QTemporaryDir may have an empty path, and QDir
    // takes that as the current folder.
    QVERIFY(dir.isValid());
    QDir(dir.path()).removeRecursively();
    // The removal deletes the folder itself as well, so the whole path is created anew.
    QVERIFY(QDir().mkpath(Examples()));
    // Has to be set before a test opens the form, which looks for the catalogue below this folder.
    frmExamples::SetProgramFolder(dir.path());
}

void TestExamples::cleanup()
{
    fixture.TearDown();
    frmExamples::SetProgramFolder(QString());
    // The form must go down with the main window. One left over would carry the old catalogue into
    // the next test.
    QVERIFY(!ExamplesFormExists());
}

void TestExamples::windowShape()
{
    QCOMPARE(frmExamples::ProgramFolder(), dir.path());
    // Without a folder set, the one holding the executable is used. The test folder is put back
    // right away, before the form is opened.
    frmExamples::SetProgramFolder(QString());
    QCOMPARE(frmExamples::ProgramFolder(), QCoreApplication::applicationDirPath());
    frmExamples::SetProgramFolder(dir.path());

    frmMain& main = fixture.StartUp();
    main.move(40, 30);
    frmExamples& form = Open(main);
    QCOMPARE(form.windowTitle(), QStringLiteral("Examples"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.parentWidget(), &main);
    QVERIFY(form.windowFlags().testFlag(Qt::Tool));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.windowModality(), Qt::NonModal);
    // The size in twips includes the title bar and borders, hence frameGeometry() and not
    // geometry().
    QCOMPARE(form.frameGeometry().size(), QSize(TwipsToPixelsX(5010), TwipsToPixelsY(5565)));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Halving an odd size can shift a centre by a pixel, so a difference of one is accepted in
    // each direction.
    QVERIFY(std::abs(form.frameGeometry().center().x() - main.frameGeometry().center().x()) <= 1);
    QVERIFY(std::abs(form.frameGeometry().center().y() - main.frameGeometry().center().y()) <= 1);
    QCOMPARE(form.palette().color(QPalette::Window).rgb(), kFrameColour);
    QCOMPARE(form.Frame1->geometry(), TwipsRect(600, 240, 3855, 3855));
    QCOMPARE(form.cmdBack->geometry(), TwipsRect(120, 3720, 375, 375));
    QCOMPARE(form.cmdNext->geometry(), TwipsRect(4560, 3720, 375, 375));
    // Only the place is compared for the list. The size in the rectangle is not checked.
    QCOMPARE(form.cmbStep->geometry().topLeft(), TwipsRect(600, 4560, 2655, 315).topLeft());
    QVERIFY(!form.cmbStep->isEditable());
    QCOMPARE(form.cmdOK->text(), QStringLiteral("&OK"));
    QCOMPARE(form.cmdApply->text(), QStringLiteral("&Apply"));
    QCOMPARE(form.cmdApply->geometry(), TwipsRect(3360, 4920, 1575, 375));
    QVERIFY(form.cmdBack->text().isEmpty() && !form.cmdBack->icon().isNull());
    QVERIFY(form.cmdNext->text().isEmpty() && !form.cmdNext->icon().isNull());
    // Opening it again while it is open raises the same window.
    QCOMPARE(&Open(main), &form);
    // No catalogue was written for this test, so opening without one must not raise a message.
    QCOMPARE(fixture.boxes.size(), 0);
}

void TestExamples::paging()
{
    // The three pictures differ in size and colour, so showing the wrong one cannot pass.
    const QImage first = WritePicture(QStringLiteral("examples/one.bmp"), 240, 240, 0xFFFFFFFF);
    const QImage second = WritePicture(QStringLiteral("examples/sub/two.bmp"), 101, 60, 0xFF2040C0);
    const QImage third = WritePicture(QStringLiteral("examples/three.bmp"), 300, 280, 0xFF10A010);
    QVERIFY(!first.isNull() && !second.isNull() && !third.isNull());
    // This catalogue uses carriage returns and a backslash in a subfolder name. Both must be read
    // as they come, and sub\two.bmp must find examples/sub/two.bmp.
    WriteCatalogue(QStringLiteral("[EXAMPLE]\r\nfile=one.bmp\r\n1=60,-24,12,0,1\r\n2=90,35,20,255,3\r\n[ENDEXAMPLE]\r\n"
                                  "[EXAMPLE]\r\nfile=sub\\two.bmp\r\n1=140,-75,30,16711680,2\r\n[ENDEXAMPLE]\r\n"
                                  "[EXAMPLE]\r\nfile=three.bmp\r\n1=1,1,1,1,1\r\n[ENDEXAMPLE]\r\n"));
    frmMain& main = fixture.StartUp();
    frmExamples& form = Open(main);
    // The third preview is larger than the frame.
    QVERIFY(third.width() > form.Frame1->width());

    // Compares everything that paging changes. A failed QCOMPARE returns only from the lambda, so
    // the loop below has to ask for the failure itself.
    const auto shows = [&](int example, const QImage& picture, const QStringList& steps) {
        QCOMPARE(form.CurrentExample(), example);
        QCOMPARE(form.Picture1().PersistentImage(), picture);
        // Centred in the frame; a preview larger than the frame gets a negative place.
        const QRect g = form.Picture1Box->geometry();
        QCOMPARE(g.size(), picture.size());
        // Halves round to the even neighbour. If the frame is 257 pixels wide, a width of 101
        // gives 156 / 2 = 78, and 300 gives -43 / 2 = -21.5, which becomes -22.
        QCOMPARE(g.x(), static_cast<int>(std::lrint((form.Frame1->width() - picture.width()) / 2.0)));
        QCOMPARE(g.y(), static_cast<int>(std::lrint((form.Frame1->height() - picture.height()) / 2.0)));
        QCOMPARE(Lines(form.cmbStep), steps);
        QCOMPARE(form.cmbStep->currentIndex(), 0);
    };
    const QStringList firstSteps{"60 : -24 : 12 : 0 : 1", "90 : 35 : 20 : 255 : 3"};
    const QStringList secondSteps{"140 : -75 : 30 : 16711680 : 2"};
    const QStringList thirdSteps{"1 : 1 : 1 : 1 : 1"};
    // The picture and step members are references to the locals above, which outlive the table.
    // The first stop presses nothing and checks the state after opening. Back on the first example
    // and Next on the last must both stay where they are.
    const struct {
        QPushButton* press;
        int example;
        const QImage& picture;
        const QStringList& steps;
    } route[] = {{nullptr, 1, first, firstSteps},        {form.cmdBack, 1, first, firstSteps},
                 {form.cmdNext, 2, second, secondSteps}, {form.cmdNext, 3, third, thirdSteps},
                 {form.cmdNext, 3, third, thirdSteps},   {form.cmdBack, 2, second, secondSteps}};
    for (const auto& stop : route) {
        if (stop.press)
            QTest::mouseClick(stop.press, Qt::LeftButton);
        shows(stop.example, stop.picture, stop.steps);
        // Ends the test at the first wrong stop, because the later stops build on the position
        // reached here.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(fixture.boxes.size(), 0);
}

void TestExamples::missingPreview()
{
    WritePicture(QStringLiteral("examples/one.bmp"), 50, 50, 0xFFFFFFFF);
    WriteCatalogue(QStringLiteral("[EXAMPLE]\nfile=one.bmp\n1=60,-24,12,0,1\n2=90,35,20,255,3\n[ENDEXAMPLE]\n"
                                  "[EXAMPLE]\nfile=gone.bmp\n1=100,40,7,65280,4\n2=110,-30,8,16711680,6\n"
                                  "[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    frmExamples& form = Open(main);
    // Selects the second step, so that the later Apply shows whether paging went back to the first
    // step of the new example.
    form.cmbStep->setCurrentIndex(1);
    QTest::mouseClick(form.cmdNext, Qt::LeftButton);

    QCOMPARE(fixture.boxes.size(), 1);
    // The message gives the full path, not just the name from the catalogue.
    QCOMPARE(fixture.boxes.at(0).prompt, QStringLiteral("Can't load file: ") + Examples() + QStringLiteral("gone.bmp"));
    QCOMPARE(fixture.boxes.at(0).style, kErrorStyle);
    QCOMPARE(fixture.boxes.at(0).title, QStringLiteral("Tesmar_Gyrano"));
    QCOMPARE(form.CurrentExample(), 2);
    QVERIFY(PreviewEmpty(form));
    // The list follows the example on show, so Apply takes what the list shows.
    QCOMPARE(Lines(form.cmbStep), (QStringList{"100 : 40 : 7 : 65280 : 4", "110 : -30 : 8 : 16711680 : 6"}));
    QTest::mouseClick(form.cmdApply, Qt::LeftButton);
    // These are the values of the first step of the second example. Had the old selection
    // survived, they would be 110, -30, 8.
    QCOMPARE(Read(main), (Settings{100, 40, 7, 65280, "4"}));
    // The count is still the one from the missing picture, so Apply itself raised no message.
    QCOMPARE(fixture.boxes.size(), 1);
}

// An empty message means that the preview stays empty without a box. Otherwise the column holds
// the part of the path that follows the examples folder in the message.
void TestExamples::previewFailures_data()
{
    QTest::addColumn<QString>("pictureLine");
    QTest::addColumn<QString>("message");
    // The line is left blank inside the block, so the example has steps but names no picture.
    QTest::newRow("no picture line") << ""
                                     << "";
    // The file exists but cannot be decoded, which is passed over in silence, unlike a file that
    // cannot be opened.
    QTest::newRow("a file that is no picture") << "file=notes.bmp"
                                               << "";
    QTest::newRow("a metafile that crashes its decoder") << "file=crash.wmf"
                                                         << "";
    QTest::newRow("a metafile that hangs its decoder") << "file=hang.wmf"
                                                       << "";
    QTest::newRow("a folder of that name") << "file=folder.bmp"
                                           << "folder.bmp";
    QTest::newRow("parent folder refused") << "file=../outside.bmp"
                                           << "../outside.bmp";
    // The path leads out by way of an existing subfolder. In the message the backslashes have
    // become slashes.
    QTest::newRow("backslash parent refused") << "file=sub\\..\\..\\outside.bmp"
                                              << "sub/../../outside.bmp";
}

void TestExamples::previewFailures()
{
    QFETCH(QString, pictureLine);
    QFETCH(QString, message);
    WritePicture(QStringLiteral("examples/one.bmp"), 50, 50, 0xFFFFFFFF);
    // A real picture one level above the examples folder. It could be loaded, so an empty preview
    // shows that the path was refused, not that the file was missing.
    WritePicture(QStringLiteral("outside.bmp"), 40, 40, 0xFF0000FF);
    // A folder with a picture's name exists but is no file, and it must be reported like one that
    // cannot be loaded.
    QVERIFY(QDir().mkpath(Examples() + QStringLiteral("folder.bmp")));
    QVERIFY(QDir().mkpath(Examples() + QStringLiteral("sub")));
    const QString regressions = QStringLiteral(GYRANO_DATA_DIR "/regressions/");
    // QFile::copy does not overwrite, so this relies on init() having emptied the folder for each
    // row.
    QVERIFY(QFile::copy(regressions + QStringLiteral("wmf-exttextout-without-font-segv.wmf"),
                        Examples() + QStringLiteral("crash.wmf")));
    QVERIFY(QFile::copy(regressions + QStringLiteral("wmf-font-height0-hang.wmf"),
                        Examples() + QStringLiteral("hang.wmf")));
    {
        // The block around this closes the file, and so writes it out, before the form reads it.
        QFile notes(Examples() + QStringLiteral("notes.bmp"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture at all");
    }
    WriteCatalogue(QStringLiteral("[EXAMPLE]\nfile=one.bmp\n1=60,-24,12,0,1\n[ENDEXAMPLE]\n[EXAMPLE]\n") + pictureLine
                   + QStringLiteral("\n1=100,40,7,65280,4\n[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    frmExamples& form = Open(main);
    // The first example does show a picture, so an empty preview later is the result of paging and
    // not a leftover from the opening.
    QVERIFY(!PreviewEmpty(form));
    QTest::mouseClick(form.cmdNext, Qt::LeftButton);

    QCOMPARE(form.CurrentExample(), 2);
    if (message.isEmpty()) {
        QCOMPARE(fixture.boxes.size(), 0);
    } else {
        QCOMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes.at(0).prompt, QStringLiteral("Can't load file: ") + Examples() + message);
        QCOMPARE(fixture.boxes.at(0).style, kErrorStyle);
    }
    // Nothing outside the examples folder is shown, and nothing unreadable either.
    QVERIFY(PreviewEmpty(form));
    // A failed preview does not stop the steps from being listed.
    QCOMPARE(Lines(form.cmbStep), QStringList{"100 : 40 : 7 : 65280 : 4"});
}

// The rows show the order of writing: first radius, second radius, offset, pen colour, width. A
// refused value ends the step, and what was written before it stays.
void TestExamples::apply_data()
{
    QTest::addColumn<QString>("stepLine");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<Settings>("result");

    // Must equal what Prepare() sets, because refused rows expect these values to survive.
    const Settings before{70, -20, 5, 0x00FF00, "5"};
    QTest::newRow("whole step") << "1=60,-24,12,255,3" << false << Settings{60, -24, 12, 255, "3"};
    // Width does not get a step refused: 0 and 12 both end as 1, while 9 is taken as it is.
    QTest::newRow("width 0 gives 1") << "1=60,-24,12,255,0" << false << Settings{60, -24, 12, 255, "1"};
    QTest::newRow("width 12 gives 1") << "1=60,-24,12,255,12" << false << Settings{60, -24, 12, 255, "1"};
    QTest::newRow("width 9") << "1=60,-24,12,255,9" << false << Settings{60, -24, 12, 255, "9"};
    // Ties round to the even neighbour, so 2.5 gives 2 and, in the next row, 3.5 gives 4.
    QTest::newRow("colour 2.5 gives 2") << "1=60,-24,12,2.5,2" << false << Settings{60, -24, 12, 2, "2"};
    QTest::newRow("colour 3.5 gives 4") << "1=60,-24,12,3.5,2" << false << Settings{60, -24, 12, 4, "2"};
    // The largest values that are still accepted, with 16777215 being white. The rows with offset
    // 31 and colour 16777216 go one step beyond.
    QTest::newRow("bar limits") << "1=150,-80,30,16777215,1" << false << Settings{150, -80, 30, 0xFFFFFF, "1"};
    QTest::newRow("second radius 0 is written as 0") << "1=60,0,0,255,3" << false << Settings{60, 0, 0, 255, "3"};
    QTest::newRow("first radius 200 changes nothing") << "1=200,-24,12,255,3" << true << before;
    QTest::newRow("missing values fail at the first write") << "1=,,,," << true << before;
    // 70000 is above 32767, the largest signed 16-bit value, and fails at the first write, so
    // nothing changes.
    QTest::newRow("beyond 16 bits") << "1=70000,-24,12,255,3" << true << before;
    // The first radius was written before the second one failed, so 60 stays and the other four
    // keep their old values.
    QTest::newRow("second radius 200 keeps only the first")
        << "1=60,200,12,255,3" << true << Settings{60, -20, 5, 0x00FF00, "5"};
    QTest::newRow("offset 31 keeps the radii") << "1=60,-24,31,255,3" << true << Settings{60, -24, 5, 0x00FF00, "5"};
    // One more than white. Here the value is refused, whereas frmColors::GetColors would wrap it
    // to 0. The bars have been written by then and keep the new values.
    QTest::newRow("colour beyond white keeps the bars")
        << "1=60,-24,12,16777216,3" << true << Settings{60, -24, 12, 0x00FF00, "5"};
    QTest::newRow("negative colour keeps the bars")
        << "1=60,-24,12,-1,3" << true << Settings{60, -24, 12, 0x00FF00, "5"};
}

void TestExamples::apply()
{
    QFETCH(QString, stepLine);
    QFETCH(bool, refused);
    QFETCH(Settings, result);
    // The block names no picture, so a message box can come only from Apply.
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n") + stepLine + QStringLiteral("\n[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    Prepare(main);
    // A setting that a step does not contain, moved to a known value to show that Apply leaves it
    // alone.
    main.HScroll1->setValue(9);
    const QImage canvas = main.Pic1().Image();
    const OleColor background = main.PicBGrColor().BackColor();
    const int32_t centreX = App().CenterX;
    const int32_t centreY = App().CenterY;
    frmExamples& form = Open(main);
    QCOMPARE(form.cmbStep->count(), 1);

    QTest::mouseClick(form.cmdApply, Qt::LeftButton);
    QCOMPARE(Read(main), result);
    // A refused step gives exactly one message, even though parts of it may have been written.
    QCOMPARE(fixture.boxes.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(fixture.boxes.at(0).prompt, QStringLiteral("Can't Apply!"));
        QCOMPARE(fixture.boxes.at(0).style, kErrorStyle);
    } else {
        // The controls' own change handling ran: captions, pen width, the Colors window's target.
        QCOMPARE(main.Frame4->title(), QStringLiteral("Radius of the first circle ") + QString::number(result.radius1));
        QCOMPARE(main.Frame5->title(),
                 QStringLiteral("Radius of the second circle ") + QString::number(result.radius2));
        QCOMPARE(main.Frame6->title(), QStringLiteral("Inner Offset ") + QString::number(result.offset));
        // The stored width is a 16-bit number, while the box holds text, hence the conversion.
        // QCOMPARE needs the same type on both sides.
        QCOMPARE(App().PenWidth, static_cast<int16_t>(result.width.toInt()));
        // Prepare() chose the background, so this shows that writing the pen colour also moves the
        // target.
        QCOMPARE(App().ColorTarget, &main.PicPenColor());
        QCOMPARE(ColorsForm().EditedColor(), result.pen);
    }
    // In these rows the pen still has the colour from Prepare(), so the step ended before reaching
    // it and the target must still be the background.
    if (result.pen == 0x00FF00)
        QCOMPARE(App().ColorTarget, &main.PicBGrColor());
    // Apply leaves everything else alone and starts nothing.
    QCOMPARE(main.HScroll1->value(), 9);
    QCOMPARE(App().CenterX, centreX);
    QCOMPARE(App().CenterY, centreY);
    QCOMPARE(main.PicBGrColor().BackColor(), background);
    QCOMPARE(main.Pic1().Image(), canvas);
    // Apply only fills in the controls. Nothing is drawn, so there is no history entry and the
    // button still reads Start.
    QCOMPARE(App().HistoryCount, 0);
    QCOMPARE(main.cmdStart->text(), QStringLiteral("Start"));
    QVERIFY(form.isVisible());
}

void TestExamples::applyTakesTheSelectedStep()
{
    // The second example has a line that is no numbered step, which gives it an empty list but
    // still makes it an example.
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n1=11,12,13,14,1\n2=21,22,23,24,2\n3=31,-32,3,34,3\n[ENDEXAMPLE]\n"
                                  "[EXAMPLE]\nsteps: none\n[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    Prepare(main);
    frmExamples& form = Open(main);
    // Read after the form is open, so it also covers whatever opening might have changed.
    const Settings before = Read(main);
    QTest::keyClick(form.cmbStep, Qt::Key_Down);
    QTest::keyClick(form.cmbStep, Qt::Key_Down);
    QCOMPARE(form.cmbStep->currentIndex(), 2);
    // Choosing a line does nothing of its own.
    QCOMPARE(Read(main), before);
    QTest::mouseClick(form.cmdApply, Qt::LeftButton);
    QCOMPARE(Read(main), (Settings{31, -32, 3, 34, "3"}));

    // An example without steps has an empty list with nothing selected.
    QTest::mouseClick(form.cmdNext, Qt::LeftButton);
    QCOMPARE(form.CurrentExample(), 2);
    QCOMPARE(form.cmbStep->count(), 0);
    QCOMPARE(form.cmbStep->currentIndex(), -1);
    QTest::mouseClick(form.cmdApply, Qt::LeftButton);
    // With nothing selected Apply reports the same refusal as for a bad value and writes nothing,
    // so the step applied earlier remains.
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes.at(0).prompt, QStringLiteral("Can't Apply!"));
    QCOMPARE(Read(main), (Settings{31, -32, 3, 34, "3"}));
}

void TestExamples::emptyCatalogue_data()
{
    QTest::addColumn<QString>("catalogue");
    // A null string stands for "write no catalogue", which the test tells apart with isNull().
    QTest::newRow("missing file") << QString();
    // Lines outside a block are skipped, and an end mark without a start does not make an example.
    QTest::newRow("no block start") << "file=one.bmp\n1=60,-24,12,0,1\n[ENDEXAMPLE]\n";
}

void TestExamples::emptyCatalogue()
{
    QFETCH(QString, catalogue);
    if (!catalogue.isNull())
        WriteCatalogue(catalogue);
    frmMain& main = fixture.StartUp();
    Prepare(main);
    const Settings before = Read(main);
    frmExamples& form = Open(main);
    QCOMPARE(fixture.boxes.size(), 0);
    // Examples count from 1, so 0 means that there is none to show. Paging must not move away from
    // it.
    QCOMPARE(form.CurrentExample(), 0);
    QVERIFY(PreviewEmpty(form));
    QTest::mouseClick(form.cmdNext, Qt::LeftButton);
    QTest::mouseClick(form.cmdBack, Qt::LeftButton);
    QCOMPARE(form.CurrentExample(), 0);
    QCOMPARE(form.cmbStep->count(), 0);
    // The only message in this test. Opening and paging without examples stay silent.
    QTest::mouseClick(form.cmdApply, Qt::LeftButton);
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes.at(0).prompt, QStringLiteral("Can't Apply!"));
    QCOMPARE(Read(main), before);
}

// The last block has no end mark. Reading fails there, but the blocks completed before it remain
// usable.
void TestExamples::readingErrorStillShowsFirst()
{
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n1=60,-24,12,0,1\n[ENDEXAMPLE]\n[EXAMPLE]\nfile=two.bmp\n1=1,1,1,1,1\n"));
    frmMain& main = fixture.StartUp();
    frmExamples& form = Open(main);
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes.at(0).style, kErrorStyle);
    // The wording is not fixed here, only that the message says something.
    QVERIFY(!fixture.boxes.at(0).prompt.isEmpty());
    QCOMPARE(form.CurrentExample(), 1);
    QCOMPARE(Lines(form.cmbStep), QStringList{"60 : -24 : 12 : 0 : 1"});
    // The open block was never read: no picture, no steps.
    QTest::mouseClick(form.cmdNext, Qt::LeftButton);
    QCOMPARE(form.CurrentExample(), 2);
    // Still only the message from opening. The unfinished block counts as an example, but its
    // picture name was not taken over, so no failure to load two.bmp is reported.
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(form.cmbStep->count(), 0);
}

void TestExamples::closeAndReopen()
{
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n1=60,-24,12,0,1\n[ENDEXAMPLE]\n[EXAMPLE]\n1=2,2,2,2,2\n[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    // A QPointer turns null when its object is deleted, which the check below depends on. A plain
    // reference could not show this.
    QPointer<frmExamples> first = &Open(main);
    // Moves away from the first example, so that starting there again after reopening means
    // something.
    QTest::mouseClick(first->cmdNext, Qt::LeftButton);
    QCOMPARE(first->CurrentExample(), 2);
    QTest::mouseClick(first->cmdOK, Qt::LeftButton);
    // The form counts as closed at once, before the object itself has been deleted.
    QVERIFY(!ExamplesFormExists());
    // Deletion is deferred, and outside a running event loop such events are not delivered by
    // themselves, so they are sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    // The next opening reads the file again and starts at the first example.
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n1=77,-7,7,7,7\n[ENDEXAMPLE]\n"));
    frmExamples& second = Open(main);
    QCOMPARE(second.CurrentExample(), 1);
    QCOMPARE(Lines(second.cmbStep), QStringList{"77 : -7 : 7 : 7 : 7"});

    // The close box unloads it the same way.
    QVERIFY(second.close());
    QVERIFY(!ExamplesFormExists());
    QCOMPARE(Open(main).CurrentExample(), 1);
    // The form is not modal, so opening it several times must not leave the main window disabled.
    QVERIFY(main.isEnabled());
    QCOMPARE(fixture.boxes.size(), 0);
}

// The catalogue the program ships.
const QString kShippedFolder = QStringLiteral(GYRANO_DATA_DIR "/../..");

// Makes one row for each shipped example, named after its picture file, so examples added to the
// catalogue are tested without a change here.
void TestExamples::drawAllEqualsStepByStep_data()
{
    QTest::addColumn<int>("example");
    ExamplesCatalogue::Catalogue c;
    ExamplesCatalogue::ReadCatalogue(kShippedFolder, c);
    // A catalogue that cannot be found would give no rows, so that is made a failure.
    QVERIFY(c.ExampleCount > 0);
    for (int e = 1; e <= c.ExampleCount; ++e)
        QTest::newRow(qPrintable(c.ExampleFile.at(e))) << e;
}

// Draw all gives the BMP that Apply and Start give step by step; Undo takes it all back.
void TestExamples::drawAllEqualsStepByStep()
{
    QFETCH(int, example);
    frmExamples::SetProgramFolder(kShippedFolder);
    const auto open = [&](frmMain& main) -> frmExamples& {
        // The coarsest level, so that the largest steps stay quick.
        main.HScroll1->setValue(16);
        // Next stops at the last example, so the loop below ends only because the row numbers come
        // from the same catalogue.
        frmExamples& form = Open(main);
        while (form.CurrentExample() < example)
            QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        return form;
    };
    // Saves whichever main window is current and returns the bytes. The scripted answer is removed
    // afterwards, so it cannot serve a later dialog.
    const auto save = [&](const QString& name) {
        fixture.AnswerFile(dir.filePath(name));
        MainForm().mnuFileSaveAs->trigger();
        fixture.dialogAnswer = {};
        return ReadAll(dir.filePath(name));
    };

    frmMain& byHand = fixture.StartUp();
    // Saved before the first step, to be compared with the result of Undo.
    const QByteArray blank = save(QStringLiteral("blank.bmp"));
    frmExamples& first = open(byHand);
    const int steps = first.cmbStep->count();
    QVERIFY(steps > 0);
    for (int step = 0; step < steps; ++step) {
        // Selecting a step changes nothing by itself. Apply copies it into the controls, and Start
        // then draws with them.
        first.cmbStep->setCurrentIndex(step);
        QTest::mouseClick(first.cmdApply, Qt::LeftButton);
        QTest::mouseClick(byHand.cmdStart, Qt::LeftButton);
    }
    const QByteArray stepByStep = save(QStringLiteral("steps.bmp"));
    // The entries are copied because the second start-up begins with a new history. They count
    // from 1.
    QStringList history;
    for (int i = 1; i <= App().HistoryCount; ++i)
        history << App().History[i];

    // From here on nothing of the first window is used, only the saved bytes and the copied
    // history.
    frmMain& whole = fixture.StartUp();
    frmExamples& second = open(whole);
    QTest::mouseClick(second.cmdDrawAll, Qt::LeftButton);
    QVERIFY(save(QStringLiteral("whole.bmp")) == stepByStep);
    // Each step has its own history entry, just as when drawn by hand.
    QCOMPARE(App().HistoryCount, steps);
    QStringList wholeHistory;
    for (int i = 1; i <= App().HistoryCount; ++i)
        wholeHistory << App().History[i];
    QCOMPARE(wholeHistory, history);
    QVERIFY(fixture.boxes.isEmpty());

    // A single Undo takes back the whole example, both the picture and all its history entries,
    // although it was drawn in several steps.
    whole.mnuEditUndo->trigger();
    QVERIFY(save(QStringLiteral("undone.bmp")) == blank);
    QCOMPARE(App().HistoryCount, 0);
    // Redo brings the picture and the entries back together, again in one go.
    whole.mnuEditRedo->trigger();
    QVERIFY(save(QStringLiteral("redone.bmp")) == stepByStep);
    QCOMPARE(App().HistoryCount, steps);
}

// Stop during the first step ends it after its turn, and no later step starts.
void TestExamples::drawAllStopsAfterTheTurn()
{
    // Two more steps follow the one that is stopped, so starting either of them would show in the
    // number of runs.
    WriteCatalogue(QStringLiteral("[EXAMPLE]\n1=50,-32,10,255,1\n2=60,25,5,0,2\n3=40,-24,8,0,1\n[ENDEXAMPLE]\n"));
    frmMain& main = fixture.StartUp();
    main.HScroll1->setValue(16);
    frmExamples& form = Open(main);
    int pumps = 0;
    // The click on Draw all returns only when the drawing has ended, so the click that stops it
    // has to come from inside, while events are being pumped.
    EventPump::SetHook([&] {
        // Comparing for equality makes this happen once. During drawing the Start button acts as
        // Stop.
        if (++pumps == 2)
            QTest::mouseClick(main.cmdStart, Qt::LeftButton);
    });
    QTest::mouseClick(form.cmdDrawAll, Qt::LeftButton);
    // The hook refers to local variables of this test and must be removed before they go out of
    // scope.
    EventPump::SetHook({});
    const VectorShadow& shadow = main.ShadowOf(main.Pic1());
    // One run means that only the first of the three steps was drawn.
    QCOMPARE(shadow.Runs().size(), size_t{1});
    // The stop came during the second turn, which was still finished, so two turns are recorded.
    QCOMPARE(shadow.Runs()[0].turns.size(), size_t{2});
    QCOMPARE(App().HistoryCount, 1);
    // The caption is back to Start, so the window no longer regards itself as drawing.
    QCOMPARE(main.cmdStart->text(), QStringLiteral("Start"));
}

QTEST_MAIN(TestExamples)
#include "tst_frmexamples.moc"
