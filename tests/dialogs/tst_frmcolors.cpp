// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"

#include "canvas/PictureBox.h"
#include "dialogs/PalettePicture.h"
#include "dialogs/frmColors.h"
#include "mainwindow/ColorButton.h"
#include "platform/Twips.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {
// The alpha byte is forced to FF because an opaque QImage pixel reads back with full alpha, and
// QCOMPARE compares all 32 bits. Rgb(0xFC0204) is 0xFFFC0204.
QRgb Rgb(unsigned rrggbb)
{
    return 0xFF000000u | rrggbb;
}

// Red sits in the low byte, the reverse of QRgb: Ole(1, 2, 3) is 1 + 512 + 196608 = 0x030201.
// Nothing is masked, so a part above 255 would carry into the next one.
OleColor Ole(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

// The parts are compared as text, not as numbers, so a box showing "007" differs from one showing
// "7".
QStringList Parts(const frmColors& c)
{
    return {c.txtRed->text(), c.txtGreen->text(), c.txtBlue->text()};
}
} // namespace

// Each slot that needs windows starts them itself through the fixture and then works on the global
// ColorsForm(). A slot named with _data fills the rows for the slot without the suffix, which Qt
// then runs once for each row.
class TestColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Qt runs this after each data row, even when a failed QCOMPARE has left the test early. It
    // also follows the two palette picture tests, which never call StartUp, so TearDown has to
    // cope with nothing having been started.
    void cleanup() { fixture.TearDown(); }
    void keyboardWalksThePalette_data();
    void keyboardWalksThePalette();
    void paletteSwatches_data();
    void paletteSwatches();
    void paletteGridAndFrames();
    void layoutAsDesigned();
    void getColorsSplits_data();
    void getColorsSplits();
    void typing_data();
    void typing();
    void backspaceEmptiesToZero();
    void pastedText_data();
    void pastedText();
    void paletteClick_data();
    void paletteClick();
    void applyToPen();
    void applyToBackground();
    void backgroundReplacesLoadedPicture();
    void targetButtons();
    void titleBarOnly();
    void buttonsBringItBack_data();
    void buttonsBringItBack();
    void customColorDialog();

private:
    // Shared by all slots. Besides the windows it holds scripted answers and records the message
    // boxes and dialogs that were asked for.
    MainWindowFixture fixture;
};

// Rows and columns count from 1 here. The samples include the corner cells of the 8 by 6 palette,
// so a swapped row and column or a shifted table would show up.
void TestColors::paletteSwatches_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<unsigned>("colour");
    QTest::newRow("top-left FC BE FC") << 1 << 1 << 0xFCBEFCu;
    QTest::newRow("row 2 column 3 04 02 FC") << 2 << 3 << 0x0402FCu;
    QTest::newRow("row 3 column 4 04 BE BC") << 3 << 4 << 0x04BEBCu;
    QTest::newRow("row 6 column 6 7C 3E 3C") << 6 << 6 << 0x7C3E3Cu;
    QTest::newRow("row 7 column 3 FC 02 04") << 7 << 3 << 0xFC0204u;
    QTest::newRow("white cell FC FE FC") << 8 << 1 << 0xFCFEFCu;
    QTest::newRow("bottom-right 04 02 04") << 8 << 6 << 0x040204u;
}

void TestColors::paletteSwatches()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(unsigned, colour);
    const QImage p = PalettePicture();
    // The swatch is the 14 x 14 square two pixels inside the cell's grid lines.
    const int left = 17 * (column - 1) + 2;
    // Cells repeat every 17 pixels. Row 7, column 3 gives left = 17 * 2 + 2 = 36 and top = 17 * 6
    // + 2 = 104, so its swatch covers 36 to 49 across and 104 to 117 down.
    const int top = 17 * (row - 1) + 2;
    for (int y = top; y < top + 14; ++y)
        for (int x = left; x < left + 14; ++x)
            QCOMPARE(p.pixel(x, y), Rgb(colour));
}

// Sorts the pixels by their place within a 17-pixel cell and leaves out the swatches, which
// paletteSwatches() samples.
void TestColors::paletteGridAndFrames()
{
    const QImage p = PalettePicture();
    // Six columns and eight rows of 17 pixels, plus one closing grid line each way: 6 * 17 + 1 =
    // 103 and 8 * 17 + 1 = 137.
    QCOMPARE(p.size(), QSize(103, 137));
    int grid = 0;
    int frame = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            // A remainder of 0 is a grid line, 1 and 16 are the frame, and 2 to 15 are the swatch.
            const int cx = x % 17;
            const int cy = y % 17;
            // The grid test must come first. At x = 18, y = 17 the column remainder is 1, which
            // alone would mean frame, but the pixel belongs to a horizontal grid line.
            if (cx == 0 || cy == 0) {
                QCOMPARE(p.pixel(x, y), Rgb(0xFCFEFC));
                ++grid;
            } else if (cx == 1 || cx == 16 || cy == 1 || cy == 16) {
                QCOMPARE(p.pixel(x, y), Rgb(0x040204));
                ++frame;
            }
        }
    }
    // 7 vertical and 9 horizontal lines; 48 frames of 60 pixels.
    QCOMPARE(grid, 7 * 137 + 9 * 103 - 7 * 9);
    // Inside its grid lines a cell is 16 x 16 = 256 pixels, and the 14 x 14 swatch takes 196 of
    // them, which leaves 60 for the frame.
    QCOMPARE(frame, 48 * 60);
}

// The expected places are twips, turned into pixels by TwipsRect, so they must not be edited as if
// they were pixels.
void TestColors::layoutAsDesigned()
{
    fixture.StartUp();
    frmColors& c = ColorsForm();
    QCOMPARE(c.windowTitle(), QStringLiteral("Colors"));
    // The palette box takes its picture's size plus its border: 1575 x 2085 twips.
    QCOMPARE(c.PalletBox->geometry(), TwipsRect(0, 0, 1575, 2085));
    // The box shows exactly the picture that the palette tests examine, so their results hold for
    // the window too.
    QCOMPARE(c.Pallet().PersistentImage(), PalettePicture());
    QCOMPARE(c.Frame1->geometry(), TwipsRect(0, 2160, 1575, 1935));
    QCOMPARE(c.txtRed->geometry(), TwipsRect(120, 360, 1335, 285));
    QCOMPARE(c.txtGreen->geometry(), TwipsRect(120, 960, 1335, 285));
    QCOMPARE(c.txtBlue->geometry(), TwipsRect(120, 1560, 1335, 285));
    QCOMPARE(c.Label1[0]->text(), QStringLiteral("Red:"));
    QCOMPARE(c.Label1[1]->text(), QStringLiteral("Green:"));
    QCOMPARE(c.Label1[2]->text(), QStringLiteral("Blue:"));
    QCOMPARE(c.Command1->text(), QStringLiteral("&Custom"));
    QCOMPARE(c.Command1->geometry(), TwipsRect(0, 4200, 1575, 375));
    QCOMPARE(c.cmdApply->text(), QStringLiteral("&Apply"));
    // The button above ends at 4200 + 375 = 4575, so the two overlap by 15 twips.
    QCOMPARE(c.cmdApply->geometry(), TwipsRect(0, 4560, 1575, 375));
    QCOMPARE(c.picColorBox->geometry(), TwipsRect(120, 5000, 1335, 615));
    // At start-up the pen is the target and its colour, black, is loaded.
    QCOMPARE(Parts(c), (QStringList{"0", "0", "0"}));
    QCOMPARE(c.picColor().BackColor(), 0);
}

// The input is a double: it is rounded, reduced to its low 24 bits and then split. Out-of-range
// values wrap rather than fail.
void TestColors::getColorsSplits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("colour");
    QTest::newRow("black") << 0.0 << 0;
    QTest::newRow("white") << 16777215.0 << 0xFFFFFF;
    // The low byte is red: 0x56 = 86, then green 0x34 = 52 and blue 0x12 = 18.
    QTest::newRow("red low byte") << double(0x123456) << 0x123456;
    // This row and the next belong together. Ties go to the even neighbour, and rounding halves up
    // would pass the second row but give 3 here.
    QTest::newRow("2.5 rounds to 2") << 2.5 << 2;
    QTest::newRow("3.5 rounds to 4") << 3.5 << 4;
    QTest::newRow("16777216 keeps its low 24 bits") << 16777216.0 << 0;
    // This value does not fit a signed 32-bit integer, hence the unsigned literal. Its low 24 bits
    // are 5.
    QTest::newRow("high byte dropped") << double(0x80000005u) << 5;
    // The number is 2 to the power of 40, plus 5, so a conversion that saturates at 32 bits would
    // not give 5.
    QTest::newRow("beyond 32 bits") << 1099511627781.0 << 5;
    // In two's complement -1 has all bits set, and its low 24 bits are 0xFFFFFF.
    QTest::newRow("-1 is white") << -1.0 << 0xFFFFFF;
    // Neither this value nor infinity has low bits to keep, so both are expected to load as black.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0;
}

void TestColors::getColorsSplits()
{
    QFETCH(double, value);
    QFETCH(int, colour);
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(value);
    QCOMPARE(c.picColor().BackColor(), colour);
    // The colour column holds at most 24 bits and is never negative, so blue needs no mask after
    // the shift.
    QCOMPARE(Parts(c), (QStringList{QString::number(colour & 0xFF), QString::number((colour >> 8) & 0xFF),
                                    QString::number(colour >> 16)}));
    // Loading a colour into the window must not change which colour Apply will write. After
    // start-up that is the pen.
    QCOMPARE(App().ColorTarget, &MainForm().PicPenColor());
}

// The test starts from 10, 20, 30, so the colour column shows that only the edited part changes.
void TestColors::typing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour");
    // The limit of 255 applies to the text in the box as well as to the colour, so the box never
    // ends up showing 300.
    QTest::newRow("300 turns into 255") << "txtRed"
                                        << "300"
                                        << "255" << Ole(255, 20, 30);
    QTest::newRow("leading zeros vanish") << "txtGreen"
                                          << "007"
                                          << "7" << Ole(10, 7, 30);
    QTest::newRow("only digits pass") << "txtBlue"
                                      << "a-+ .,e5"
                                      << "5" << Ole(10, 20, 5);
    // The fourth key is ignored and does not push out an earlier digit. 123 is below 255, so the
    // row tests the length without touching the value limit.
    QTest::newRow("three characters at most") << "txtRed"
                                              << "1234"
                                              << "123" << Ole(123, 20, 30);
}

void TestColors::typing()
{
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, colour);
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(10, 20, 30));
    // The box column holds the object name of the line edit. A name that matches nothing gives
    // null, and the check below ends the row.
    auto* edit = c.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Clearing leaves "0", not an empty box, so the keys that follow meet an existing zero. It has
    // to give way, or "1234" could not end as "123".
    QCOMPARE(edit->text(), QStringLiteral("0"));
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(c.picColor().BackColor(), colour);
}

// Deletes the last remaining digit, where typing() deletes a selection. Both ways must end at 0.
void TestColors::backspaceEmptiesToZero()
{
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(10, 7, 30));
    c.txtGreen->setFocus();
    // Moves the cursor behind the digit without selecting it, so Backspace has exactly the 7 to
    // remove.
    c.txtGreen->end(false);
    QTest::keyClick(c.txtGreen, Qt::Key_Backspace);
    QCOMPARE(Parts(c), (QStringList{"10", "0", "30"}));
    QCOMPARE(c.picColor().BackColor(), Ole(10, 0, 30));
}

// Pasted text may hold characters that typing refuses. It is cut to three characters, leading
// blanks are skipped, and reading stops at the first character that is not a digit.
void TestColors::pastedText_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters read as 0") << "abc"
                                       << "0";
    QTest::newRow("digits before letters") << "12abc"
                                           << "12";
    QTest::newRow("a leading blank") << " 42"
                                     << "42";
    // The cut comes before the blanks are skipped: "  42" becomes "  4", which reads as 4. The
    // other order would give 42.
    QTest::newRow("three characters kept") << "  42"
                                           << "4";
    QTest::newRow("blanks only") << "   "
                                 << "0";
    QTest::newRow("minus sign reads as 0") << "-5"
                                           << "0";
    QTest::newRow("decimal point ends the number") << "12.9"
                                                   << "12";
    // Cut to three characters this is 999, which the limit then turns into 255.
    QTest::newRow("long run of digits") << "99999999999999999999"
                                        << "255";
}

void TestColors::pastedText()
{
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(10, 20, 30));
    QGuiApplication::clipboard()->setText(pasted);
    // Selecting first makes the paste replace the 20 instead of adding to it.
    c.txtGreen->selectAll();
    c.txtGreen->paste();
    QCOMPARE(Parts(c), (QStringList{"10", text, "30"}));
    // The other two parts keep their 10 and 30, so a paste into one box must not disturb its
    // neighbours.
    QCOMPARE(c.picColor().BackColor(), Ole(10, text.toInt(), 30));
}

// Positions are pixels of the picture, counted from 0. A click takes the colour of the pixel under
// it, whether that is swatch, frame or grid, and whichever of the three buttons is used.
void TestColors::paletteClick_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("white cell, left button")
        << QPoint(9, 17 * 7 + 9) << Qt::LeftButton << QStringList{"252", "254", "252"};
    // The point is (39, 114), with remainders 5 and 12 in a 17-pixel cell, so it lies inside the
    // swatch 0xFC0204: 252, 2, 4.
    QTest::newRow("row 7 column 3, right button")
        << QPoint(17 * 2 + 5, 17 * 6 + 12) << Qt::RightButton << QStringList{"252", "2", "4"};
    // 17 is a multiple of the cell width, so this hits a vertical grid line, 0xFCFEFC.
    QTest::newRow("grid line, middle button") << QPoint(17, 40) << Qt::MiddleButton << QStringList{"252", "254", "252"};
    // 18 leaves a remainder of 1, which is the frame colour 0x040204.
    QTest::newRow("cell frame") << QPoint(18, 30) << Qt::LeftButton << QStringList{"4", "2", "4"};
    // The picture is 103 x 137, so this is the last valid pixel and a crossing of two grid lines.
    QTest::newRow("last pixel") << QPoint(102, 136) << Qt::LeftButton << QStringList{"252", "254", "252"};
}

void TestColors::paletteClick()
{
    QFETCH(QPoint, pixel);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QStringList, parts);
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(10, 20, 30));
    // The box's one-pixel border lies before the picture.
    const int border = c.Pallet().BorderPixels();
    // Mouse positions count from the corner of the widget, so the border is added to reach the
    // wanted picture pixel.
    QTest::mouseClick(c.PalletBox, button, Qt::NoModifier, pixel + QPoint(border, border));
    QCOMPARE(Parts(c), parts);
    QCOMPARE(c.picColor().BackColor(), Ole(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()));
    // The border itself picks nothing.
    c.GetColors(Ole(10, 20, 30));
    // y = 0 lies in the top border. The colour was reset just before, so a pick would be noticed.
    QTest::mouseClick(c.PalletBox, button, Qt::NoModifier, QPoint(5, 0));
    QCOMPARE(c.picColor().BackColor(), Ole(10, 20, 30));
}

// A new pen colour concerns later drawing only: the canvas, the undo snapshot and the modified
// flag must all stay as they were.
void TestColors::applyToPen()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    // Drawing may have set the flag, so it is cleared here. If it is set at the end, Apply did it.
    App().IsModified = kFalse;
    // A QImage copy shares its pixels until one side is written to, so this keeps the state before
    // Apply even if the canvas is painted later.
    const QImage drawn = f.Pic1().Image();
    const QImage snapshot = f.Picture1().Picture();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(1, 2, 3));
    QTest::mouseClick(c.cmdApply, Qt::LeftButton);
    QCOMPARE(f.PicPenColor().BackColor(), Ole(1, 2, 3));
    QCOMPARE(f.PicBGrColor().BackColor(), 0xFFFFFF);
    QCOMPARE(f.Pic1().PersistentImage(), drawn);
    QCOMPARE(f.Pic1().BackColor(), 0xFFFFFF);
    QCOMPARE(f.Picture1().Picture(), snapshot);
    QCOMPARE(App().IsModified, kFalse);
}

// Applying a background fills the whole canvas, so a loaded picture is lost from it and remains
// only in the undo snapshot.
void TestColors::backgroundReplacesLoadedPicture()
{
    QTemporaryDir dir;
    frmMain& f = fixture.StartUp();
    QVERIFY(fixture.LoadPlainPicture(f, dir.filePath(QStringLiteral("photo.bmp")), {300, 200}, qRgb(255, 0, 0)));
    // Makes the background the target. Without this press Apply would write the pen colour.
    QTest::mouseClick(f.BtnEnh4, Qt::LeftButton);
    frmColors& c = ColorsForm();
    const OleColor colour = Ole(0x40, 0x80, 0xC0);
    c.GetColors(colour);
    QTest::mouseClick(c.cmdApply, Qt::LeftButton);
    QVERIFY(IsBlank(f.Pic().PersistentImage(), OleToRgb(colour)));
    QVERIFY(IsBlank(f.Pic1().PersistentImage(), OleToRgb(colour)));
    // The undo snapshot holds the photo.
    QCOMPARE(f.Picture1().Picture().pixel(10, 10), qRgb(255, 0, 0));
    // Clear does not bring it back either.
    QTest::mouseClick(f.cmdClear, Qt::LeftButton);
    QVERIFY(IsBlank(f.Pic1().PersistentImage(), OleToRgb(colour)));
}

void TestColors::applyToBackground()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    App().IsModified = kFalse;
    const QImage drawn = f.Pic1().Image();
    // If nothing had been drawn, the checks for a blank canvas after Apply would prove nothing.
    QVERIFY(!IsBlank(drawn));
    // The state before Apply is recorded because the test only asks that Apply leaves both menu
    // entries as they are.
    const bool undo = f.mnuEditUndo->isEnabled();
    const bool redo = f.mnuEditRedo->isEnabled();
    QTest::mouseClick(f.BtnEnh4, Qt::LeftButton);
    frmColors& c = ColorsForm();
    QCOMPARE(c.picColor().BackColor(), 0xFFFFFF);
    c.GetColors(Ole(0x40, 0x80, 0xC0));
    QTest::mouseClick(c.cmdApply, Qt::LeftButton);

    const OleColor colour = Ole(0x40, 0x80, 0xC0);
    QCOMPARE(f.PicBGrColor().BackColor(), colour);
    QCOMPARE(f.PicPenColor().BackColor(), 0);
    QCOMPARE(f.Pic().BackColor(), colour);
    QCOMPARE(f.Pic1().BackColor(), colour);
    QVERIFY(IsBlank(f.Pic().PersistentImage(), OleToRgb(colour)));
    QVERIFY(IsBlank(f.Pic1().PersistentImage(), OleToRgb(colour)));
    // The undo snapshot holds the drawing and its old background.
    QCOMPARE(f.Picture1().Picture(), drawn);
    QCOMPARE(f.Picture1().BackColor(), 0xFFFFFF);
    QCOMPARE(App().IsModified, kTrue);
    // The one entry comes from the drawing made with Start. Apply adds none, although it clears
    // the canvas.
    QCOMPARE(App().HistoryCount, 1);
    QCOMPARE(f.mnuEditUndo->isEnabled(), undo);
    QCOMPARE(f.mnuEditRedo->isEnabled(), redo);

    // Closing now asks whether to save.
    fixture.answers << MessageBox::kCancel;
    int16_t cancel = 0;
    // The scripted Cancel answers the question about saving. The handler reports through its
    // argument, where 1 means that the window stays open.
    f.frmMain_Unload(cancel);
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(cancel, int16_t{1});
}

void TestColors::targetButtons()
{
    frmMain& f = fixture.StartUp();
    frmColors& c = ColorsForm();
    QCOMPARE(f.BtnEnh3->MarkingColor(), ColorButton::kMarked);
    QCOMPARE(f.BtnEnh4->MarkingColor(), ColorButton::kUnmarked);
    // An unapplied edit is discarded by a second press of the pen button.
    QTest::keyClicks(c.txtRed, "200");
    // Red is the low byte, so 200 in the red box alone is the colour value 200.
    QCOMPARE(c.picColor().BackColor(), 200);
    QTest::mouseClick(f.BtnEnh3, Qt::LeftButton);
    QCOMPARE(f.BtnEnh3->MarkingColor(), ColorButton::kMarked);
    QCOMPARE(f.BtnEnh4->MarkingColor(), ColorButton::kUnmarked);
    // The target was the pen already. Pressing its button again still reloads the stored colour,
    // which throws the 200 away.
    QCOMPARE(App().ColorTarget, &f.PicPenColor());
    QCOMPARE(Parts(c), (QStringList{"0", "0", "0"}));
    QCOMPARE(c.picColor().BackColor(), 0);
    // The background button swaps the marks and loads its colour.
    QTest::mouseClick(f.BtnEnh4, Qt::LeftButton);
    QCOMPARE(f.BtnEnh3->MarkingColor(), ColorButton::kUnmarked);
    QCOMPARE(f.BtnEnh4->MarkingColor(), ColorButton::kMarked);
    QCOMPARE(App().ColorTarget, &f.PicBGrColor());
    QCOMPARE(Parts(c), (QStringList{"255", "255", "255"}));
}

void TestColors::titleBarOnly()
{
    frmMain& f = fixture.StartUp();
    frmColors& c = ColorsForm();
    const Qt::WindowFlags flags = c.windowFlags();
    // Window types share bits in Qt, so the type is masked out and compared whole instead of being
    // tested as a flag.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    // With this hint Qt adds no default title bar buttons, so the window has only what its flags
    // name.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowCloseButtonHint})
        QVERIFY(!flags.testFlag(button));
    // Shown after the main window, it leaves the keyboard there.
    QVERIFY(c.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(c.isVisible());
    // Activation is reported by the window system some time after the call, so the check is
    // repeated until it holds or times out.
    QTRY_COMPARE(QApplication::activeWindow(), &f);
}

void TestColors::buttonsBringItBack_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("background");
    QTest::newRow("minimised, pen button") << true << false;
    QTest::newRow("minimised, background button") << true << true;
    QTest::newRow("hidden, pen button") << false << false;
    QTest::newRow("hidden, background button") << false << true;
}

void TestColors::buttonsBringItBack()
{
    QFETCH(bool, minimised);
    QFETCH(bool, background);
    frmMain& f = fixture.StartUp();
    frmColors& c = ColorsForm();
    if (minimised)
        c.showMinimized();
    else
        c.hide();
    QTest::mouseClick(background ? f.BtnEnh4 : f.BtnEnh3, Qt::LeftButton);
    QVERIFY(c.isVisible());
    // Qt counts a minimised window as visible, so the check above proves nothing for the minimised
    // rows. This one does.
    QVERIFY(!c.isMinimized());
    QCOMPARE(App().ColorTarget, background ? &f.PicBGrColor() : &f.PicPenColor());
}

void TestColors::customColorDialog()
{
    fixture.StartUp();
    frmColors& c = ColorsForm();
    c.GetColors(Ole(10, 20, 30));
    const CommonDialog* used = nullptr;
    // Stands in for the user: returning false cancels the dialog. The address shows which dialog
    // object the button used.
    fixture.dialogAnswer = [&used](CommonDialog::Kind, CommonDialog& d) {
        used = &d;
        return false;
    };
    QTest::mouseClick(c.Command1, Qt::LeftButton);
    QCOMPARE(fixture.dialogs, (QList<CommonDialog::Kind>{CommonDialog::Kind::Color}));
    QCOMPARE(used, &c.CommonDialog1);
    // After a cancelled dialog the edited colour must be the one from before.
    QCOMPARE(Parts(c), (QStringList{"10", "20", "30"}));
    QCOMPARE(c.picColor().BackColor(), Ole(10, 20, 30));

    // Returning true accepts the dialog with the colour set here: 0x11, 0x22, 0x33 are 17, 34, 51
    // in the boxes.
    fixture.dialogAnswer = [](CommonDialog::Kind, CommonDialog& d) {
        d.Color = Ole(0x11, 0x22, 0x33);
        return true;
    };
    QTest::mouseClick(c.Command1, Qt::LeftButton);
    QCOMPARE(Parts(c), (QStringList{"17", "34", "51"}));
    QCOMPARE(c.picColor().BackColor(), Ole(0x11, 0x22, 0x33));
    QCOMPARE(App().ColorTarget, &MainForm().PicPenColor());
}

void TestColors::keyboardWalksThePalette_data()
{
    QTest::addColumn<QList<int>>("keys");
    // Cells count from 0 here, unlike the rows of paletteSwatches_data(). The walk is expected to
    // start at the top left cell.
    QTest::addColumn<QPoint>("cell"); // column, row
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << QPoint(1, 0);
    QTest::newRow("Down, Down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << QPoint(0, 2);
    QTest::newRow("Right, Down, Left, Up") << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}
                                           << QPoint(0, 0);
    QTest::newRow("Left stops at the edge") << QList<int>{Qt::Key_Left} << QPoint(0, 0);
    // Nine presses are more than the six columns allow. The walk must stop at column 5, not wrap
    // around to the next row.
    QTest::newRow("Right stops at the last column") << QList<int>(9, Qt::Key_Right) << QPoint(5, 0);
    QTest::newRow("Down stops at the last row") << QList<int>(12, Qt::Key_Down) << QPoint(0, 7);
}

// Tools > Colors gives the window the keyboard, the arrows pick colours from the
// palette, and Escape gives the keyboard back to the main window.
void TestColors::keyboardWalksThePalette()
{
    QFETCH(QList<int>, keys);
    QFETCH(QPoint, cell);
    frmMain& f = fixture.StartUp();
    // The main window is made active first, so that the later change to the Colors window can only
    // come from the menu entry.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QMenu* tools = f.menuBar()->actions().at(2)->menu();
    QVERIFY(tools->actions().contains(f.mnuToolsColors));
    QCOMPARE(f.mnuToolsColors->text(), QStringLiteral("Colo&rs"));
    f.mnuToolsColors->trigger();
    frmColors& c = ColorsForm();
    QTRY_COMPARE(QApplication::activeWindow(), &c);
    QCOMPARE(QApplication::focusWidget(), c.PalletBox);
    for (int key : keys)
        QTest::keyClick(c.PalletBox, Qt::Key(key));
    QCOMPARE(c.PaletteCell(), cell);
    // The helper takes the row first, so y comes before x. OleToRgb turns the byte order round,
    // and Rgb adds the alpha that the comparison needs.
    QCOMPARE(OleToRgb(c.EditedColor()), Rgb(PaletteSwatchColor(cell.y(), cell.x())));
    QTest::keyClick(c.PalletBox, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activeWindow(), &f);
}

// The Q_OBJECT class is defined in a source file, not in a header, so its moc code has to be
// included below.
QTEST_MAIN(TestColors)
#include "tst_frmcolors.moc"
