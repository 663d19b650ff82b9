// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "mainwindow/MainWindowFixture.h"

#include "dialogs/FieldLimits.h"
#include "dialogs/frmCustomPos.h"
#include "dialogs/frmResize.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MeasurementUnits;

namespace {

// Empties a field with the keyboard, then types into it.
void Type(QLineEdit* field, const QString& keys)
{
    // Clearing first matters because typed input is capped at six characters, so digits added to
    // the old number could be dropped. Keys are sent one by one and so meet the field's own
    // filter, which setText would bypass.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, keys);
}

// Picks a unit from the opened list with the mouse.
void ChooseUnit(QComboBox* combo, int16_t mode)
{
    // The entry is looked up by its item data, the scale mode, and not by its row. Rows start at 0
    // and modes at 1, so the two differ by one.
    PickFromList(combo, QVariant(int{mode}));
}

// Size of the drawing area without the border, in pixels whatever scale mode the surface is in.
QSize Inner(const PictureSurface& s)
{
    return {s.InnerWidthPixels(), s.InnerHeightPixels()};
}

// The raw text of both fields, width first. Decimals carry the separator of the locale, so
// expected values with a fraction go through LocalNumbers before the comparison.
QStringList Fields(const frmResize& d)
{
    return {d.txtWidth->text(), d.txtHeight->text()};
}

// Everything the dialog must leave alone, and the canvas it may change.
struct Untouched {
    // Takes the snapshot at construction, so build it after the test has prepared its state and
    // before the dialog is used.
    explicit Untouched(frmMain& f)
        : center(App().CenterX, App().CenterY)
        , modified(App().IsModified)
        , history(App().History)
        , historyCount(App().HistoryCount)
        , redo(f.Picture2().Image())
        , canvas(f.Pic1().Image())
        , undoSize(Inner(f.Picture1()))
    {}
    QPoint center;
    int16_t modified;
    QVector<QString> history;
    int32_t historyCount;
    QImage redo;
    // VerifyStateKept does not look at canvas and undoSize, since an accepted resize changes both.
    // Tests where the dialog is refused or left compare them on their own.
    QImage canvas;
    QSize undoSize;
};

// Holds for accepted, refused and cancelled dialogs alike. A failing QCOMPARE here returns from
// this helper only; the calling test is marked as failed but runs on.
void VerifyStateKept(frmMain& f, const Untouched& before)
{
    QCOMPARE(QPoint(App().CenterX, App().CenterY), before.center);
    QCOMPARE(App().IsModified, before.modified);
    QCOMPARE(App().History, before.history);
    QCOMPARE(App().HistoryCount, before.historyCount);
    QCOMPARE(f.Picture2().Image(), before.redo);
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around every data row. A slot
// ending in _data fills the table for the test of the same name, which reads one row through
// QFETCH.
class TestResize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Most expected numbers assume 15 twips per pixel, for example 480 pixels = 7200 twips.
    // Setting it before each row also undoes the other densities that limitTextPassesItsOwnCheck
    // puts in force.
    void init() { SetTwipsPerPixel(15, 15); }
    // Runs after a failed row too. The dialogs are locals of the test functions, so they are
    // already destroyed when the main window they were given is torn down.
    void cleanup() { fixture.TearDown(); }
    void layoutAsDesigned();
    void loadShowsDrawingAreaInPixels_data();
    void loadShowsDrawingAreaInPixels();
    void okAppliesOrRefuses_data();
    void okAppliesOrRefuses();
    void unchangedOkKeepsCanvas();
    void unitSwitching_data();
    void unitSwitching();
    void roundingCarriesAcrossSwitches();
    void samePickReformats();
    void notANumberIsRefused_data();
    void notANumberIsRefused();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void imageStaysAtTopLeft();
    void croppedPictureStaysCropped();
    void cropOfDrawnPixelsCanBeUndone_data();
    void cropOfDrawnPixelsCanBeUndone();
    void fieldTextIsSelectedForTyping_data();
    void fieldTextIsSelectedForTyping();
    void typing_data();
    void typing();
    void limitTextPassesItsOwnCheck_data();
    void limitTextPassesItsOwnCheck();

private:
    // Shared by all tests and torn down after each row. Message boxes are recorded in its boxes
    // list, and the tests count on that list being empty when a row starts.
    MainWindowFixture fixture;
};

void TestResize::layoutAsDesigned()
{
    frmMain& f = fixture.StartUp();
    frmResize d(&f);
    QCOMPARE(d.windowTitle(), QStringLiteral(" "));
    QCOMPARE(d.size(), QSize(305, 146));
    QVERIFY(d.windowFlags() & Qt::Tool);
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(d.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    QCOMPARE(d.Frame1->title(), QStringLiteral("Size"));
    QCOMPARE(d.Frame2->title(), QStringLiteral("Width"));
    QCOMPARE(d.Frame3->title(), QStringLiteral("Height"));
    QCOMPARE(d.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(d.cmdCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(d.txtWidth->parentWidget(), d.Frame2);
    QCOMPARE(d.cmdCancel->parentWidget(), d.Frame1);
    QCOMPARE(d.cmdCancel->geometry(), QRect(176, 96, 105, 25));
    // mapTo adds the offsets of the enclosing frames, so this point is relative to the dialog,
    // while the geometry of cmdCancel above is relative to Frame1.
    QCOMPARE(d.txtHeight->mapTo(&d, QPoint()), QPoint(24, 96));
    // The unit list: seven fixed entries, item data the scale mode, nothing to type.
    QVERIFY(!d.cmbScaleMode->isEditable());
    QCOMPARE(d.cmbScaleMode->count(), 7);
    QCOMPARE(d.cmbScaleMode->itemText(6), QStringLiteral("Sentimeters"));
    // Other tests rely on this link between row and mode: row 0 holds mode 1 and row 6 holds mode
    // 7.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(d.cmbScaleMode->itemData(i).toInt(), i + 1);
}

void TestResize::loadShowsDrawingAreaInPixels_data()
{
    QTest::addColumn<int>("scaleMode");
    QTest::newRow("canvas in twips") << int{PictureSurface::kScaleTwips};
    QTest::newRow("canvas in pixels, during a run") << int{PictureSurface::kScalePixels};
}

void TestResize::loadShowsDrawingAreaInPixels()
{
    QFETCH(int, scaleMode);
    frmMain& f = fixture.StartUp();
    // The border takes 4 pixels from each dimension, so an outer size of 468 x 271 leaves the 464
    // x 267 that the dialog has to show.
    f.Pic().SetGeometryPixels(QRect(0, 0, 464 + 4, 267 + 4));
    // Set before the dialog is built, because the fields are filled during construction. The
    // numbers must come out in pixels in both modes.
    f.Pic().SetScaleMode(static_cast<int16_t>(scaleMode));
    frmResize d(&f);
    QCOMPARE(Fields(d), LocalNumbers(QStringList({"464", "267"})));
    QCOMPARE(d.cmbScaleMode->currentText(), QStringLiteral("Pixels"));
    // OldIndex is the unit the numbers in the fields are in at the moment, and so the unit the
    // next switch converts from.
    QCOMPARE(d.OldIndex, kPixels);
}

void TestResize::okAppliesOrRefuses_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("shown"); // the fields after a refusal
    QTest::addColumn<QSize>("area"); // the drawing area after acceptance

    // The limit of 2000 pixels is inclusive and applies to each side separately; the next rows
    // step one pixel over it on one side at a time.
    QTest::newRow("2000 x 2000 pixels accepted") << int{kPixels} << "2000"
                                                 << "2000" << false << QStringList() << QSize(2000, 2000);
    QTest::newRow("2001 pixels wide refused") << int{kPixels} << "2001"
                                              << "1500" << true << QStringList({"2000", "1500"}) << QSize();
    QTest::newRow("2001 pixels high refused") << int{kPixels} << "10"
                                              << "2001" << true << QStringList({"10", "2000"}) << QSize();
    // 2000 pixels x 15 twips = 30000 twips, so 30001 is just over. Both fields are corrected in
    // one go, with a single message.
    QTest::newRow("both over, both replaced") << int{kTwips} << "30001"
                                              << "99999" << true << QStringList({"30000", "30000"}) << QSize();
    // 25 inches are 2400 pixels at 96 per inch and are cut to 2000 / 96 = 20.83333. The 10 inches
    // are 960 pixels, within the limit, so that field keeps its text.
    QTest::newRow("25 x 10 inches: the width only") << int{kInches} << "25"
                                                    << "10" << true << QStringList({"20.83333", "10"}) << QSize();
    // A character is 120 twips wide and 240 high, which is 8 x 16 pixels here. 250 x 8 and 125 x
    // 16 both give exactly 2000, so the limit differs between the two fields.
    QTest::newRow("250 x 125 characters accepted") << int{kCharacters} << "250"
                                                   << "125" << false << QStringList() << QSize(2000, 2000);
    QTest::newRow("251 characters wide refused") << int{kCharacters} << "251"
                                                 << "125" << true << QStringList({"250", "125"}) << QSize();
    QTest::newRow("126 characters high refused") << int{kCharacters} << "250"
                                                 << "126" << true << QStringList({"250", "125"}) << QSize();
    // 529 / 25.4 x 96 is about 1999.4 and rounds to 1999 pixels; 127 millimeters are 5 inches, or
    // 480 pixels.
    QTest::newRow("529 millimeters accepted") << int{kMillimeters} << "529"
                                              << "127" << false << QStringList() << QSize(1999, 480);
    // 530 millimeters are about 2003 pixels. The exact limit is 529.16666..., and the text ends in
    // 6 and not in a rounded-up 7, which would lie above the limit.
    QTest::newRow("530 millimeters refused") << int{kMillimeters} << "530"
                                             << "127" << true << QStringList({"529.1666", "127"}) << QSize();
    QTest::newRow("530 x 530 Sentimeters refused") << int{kCentimeters} << "530"
                                                   << "530" << true << QStringList({"52.91666", "52.91666"}) << QSize();
    // 100 / 15 = 6.67 becomes 7 pixels, so the size is rounded and not cut down; 7200 / 15 is
    // exactly 480.
    QTest::newRow("twips round to whole pixels") << int{kTwips} << "100"
                                                 << "7200" << false << QStringList() << QSize(7, 480);
    // Zero passes the check without a message, but the canvas keeps at least one pixel in each
    // direction.
    QTest::newRow("0 accepted, one pixel kept") << int{kPixels} << "0"
                                                << "0" << false << QStringList() << QSize(1, 1);
}

void TestResize::okAppliesOrRefuses()
{
    QFETCH(int, unit);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, refused);
    QFETCH(QStringList, shown);
    QFETCH(QSize, area);

    frmMain& f = fixture.StartUp();
    const QSize before = Inner(f.Pic());
    const Untouched kept(f);
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The unit is picked before the typing. A later pick would convert the typed numbers from
    // pixels instead of taking them as numbers in that unit.
    ChooseUnit(d.cmbScaleMode, static_cast<int16_t>(unit));
    QCOMPARE(int{d.OldIndex}, unit);
    Type(d.txtWidth, width);
    Type(d.txtHeight, height);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);

    VerifyStateKept(f, kept);
    if (refused) {
        QCOMPARE(Fields(d), LocalNumbers(shown));
        QCOMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Wrong format!"));
        QCOMPARE(fixture.boxes[0].style, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
        QCOMPARE(fixture.boxes[0].title, QStringLiteral("Tesmar_Gyrano"));
        QVERIFY(d.isVisible());
        // Rejected is also the value a QDialog starts with. Together with the dialog still being
        // visible it shows that OK did not finish it.
        QCOMPARE(d.result(), int{QDialog::Rejected});
        QCOMPARE(Inner(f.Pic()), before);
        QCOMPARE(Inner(f.Pic1()), before);
        QCOMPARE(Inner(f.Picture1()), kept.undoSize);
        // The corrected fields are accepted as they stand.
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        // Still one box: the second click raised no new message. For example, 529.1666 millimeters
        // convert to just under 2000 pixels and pass.
        QCOMPARE(fixture.boxes.size(), 1);
        QVERIFY(!d.isVisible());
        QVERIFY(Inner(f.Pic()).width() <= 2000 && Inner(f.Pic()).height() <= 2000);
        return;
    }
    QVERIFY(fixture.boxes.isEmpty());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int{QDialog::Accepted});
    // The visible canvas, its backing copy and Picture1 have to end up with the same drawing area;
    // an accepted OK resizes all three.
    QCOMPARE(Inner(f.Pic()), area);
    QCOMPARE(Inner(f.Pic1()), area);
    QCOMPARE(Inner(f.Picture1()), area);
    QCOMPARE(f.Picture1().Width(), f.Pic().Width());
    QCOMPARE(f.Pic1().Height(), f.Pic().Height());
}

void TestResize::unchangedOkKeepsCanvas()
{
    frmMain& f = fixture.StartUp();
    const QSize before = Inner(f.Pic());
    // Each opening reads the size the previous OK left behind, so a rounding error of even one
    // pixel per round would add up and show after three.
    for (int opening = 0; opening < 3; ++opening) {
        frmResize d(&f);
        d.cmdOK_Click();
        QCOMPARE(d.result(), int{QDialog::Accepted});
    }
    QCOMPARE(Inner(f.Pic()), before);
    QCOMPARE(Inner(f.Pic1()), before);
}

void TestResize::unitSwitching_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("shown");
    // 480 x 480 pixels at 15 twips per pixel.
    QTest::newRow("Twips") << int{kTwips} << QStringList({"7200", "7200"});
    // 7200 twips at 20 twips per point are 360 points, and at 1440 twips per inch they are the 5
    // inches expected further down.
    QTest::newRow("Poinst") << int{kPoints} << QStringList({"360", "360"});
    QTest::newRow("Pixels again") << int{kPixels} << QStringList({"480", "480"});
    // 7200 / 120 = 60 across and 7200 / 240 = 30 down. This is the only unit where equal pixel
    // sizes give different numbers in the two fields.
    QTest::newRow("Characters: 120 wide, 240 high") << int{kCharacters} << QStringList({"60", "30"});
    QTest::newRow("Inches") << int{kInches} << QStringList({"5", "5"});
    QTest::newRow("Millimeters") << int{kMillimeters} << QStringList({"127", "127"});
    QTest::newRow("Sentimeters") << int{kCentimeters} << QStringList({"12.7", "12.7"});
}

void TestResize::unitSwitching()
{
    QFETCH(int, unit);
    QFETCH(QStringList, shown);
    frmMain& f = fixture.StartUp();
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Here the typing comes before the pick, the reverse of okAppliesOrRefuses, because the
    // conversion of the typed numbers is what is tested.
    Type(d.txtWidth, "480");
    Type(d.txtHeight, "480");
    ChooseUnit(d.cmbScaleMode, static_cast<int16_t>(unit));
    QCOMPARE(Fields(d), LocalNumbers(shown));
    QCOMPARE(int{d.OldIndex}, unit);
    // UnitList is ordered by mode starting at 1, hence the index of unit - 1.
    QCOMPARE(d.cmbScaleMode->currentText(), QString::fromLatin1(UnitList()[unit - 1].text));
    // Accepting in that unit gives the same canvas as in pixels.
    d.cmdOK_Click();
    QCOMPARE(Inner(f.Pic1()), QSize(480, 480));
}

void TestResize::roundingCarriesAcrossSwitches()
{
    frmMain& f = fixture.StartUp();
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Type(d.txtWidth, "10");
    Type(d.txtHeight, "7");
    ChooseUnit(d.cmbScaleMode, kCentimeters);
    // 10 / 96 x 2.54 = 0.26458333..., shown with seven significant digits.
    QCOMPARE(Fields(d), LocalNumbers(QStringList({"0.2645833", "0.1852083"})));
    ChooseUnit(d.cmbScaleMode, kPixels);
    // The switch back starts from the shortened text, not from the original 10, so the lost digits
    // surface as 9.999998.
    QCOMPARE(Fields(d), LocalNumbers(QStringList({"9.999998", "6.999999"})));
    // Re-selecting the unit in force only re-writes the numbers.
    QVERIFY(d.LoadSize(kPixels));
    QCOMPARE(Fields(d), LocalNumbers(QStringList({"9.999998", "6.999999"})));
    d.cmdOK_Click();
    QVERIFY(fixture.boxes.isEmpty());
    // Rounding to whole pixels absorbs the drift: 9.999998 and 6.999999 give 10 x 7, where cutting
    // off the decimals would give 9 x 6.
    QCOMPARE(Inner(f.Pic()), QSize(10, 7));
}

// Picking the unit already in force still reads both fields and writes them back as plain numbers,
// so 007 becomes 7. A handler that reacted only to a changed selection would leave the text as
// typed.
void TestResize::samePickReformats()
{
    frmMain& f = fixture.StartUp();
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Type(d.txtWidth, "007");
    Type(d.txtHeight, "0480");
    ChooseUnit(d.cmbScaleMode, kPixels);
    QCOMPARE(Fields(d), QStringList({"7", "480"}));
}

void TestResize::notANumberIsRefused_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    // Chooses which of the two paths has to detect the bad text: picking another unit, or pressing
    // OK. Both must end in the same message and the same state.
    QTest::addColumn<bool>("viaUnitChange");
    QTest::addColumn<QString>("badField");
    QTest::newRow("empty width, unit change") << ""
                                              << "300" << true << "txtWidth";
    QTest::newRow("empty height, unit change") << "300"
                                               << "" << true << "txtHeight";
    QTest::newRow("empty width, OK") << ""
                                     << "300" << false << "txtWidth";
    QTest::newRow("empty height, OK") << "300"
                                      << "" << false << "txtHeight";
    QTest::newRow("pasted letters, OK") << "300"
                                        << "abc" << false << "txtHeight";
    QTest::newRow("pasted letters, unit change") << "1x"
                                                 << "300" << true << "txtWidth";
    // "-5" and "inf" can be read as numbers in general, yet here they count as wrong format just
    // like letters do.
    QTest::newRow("pasted negative, OK") << "-5"
                                         << "300" << false << "txtWidth";
    QTest::newRow("pasted infinity, OK") << "inf"
                                         << "300" << false << "txtWidth";
}

void TestResize::notANumberIsRefused()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, viaUnitChange);
    QFETCH(QString, badField);

    frmMain& f = fixture.StartUp();
    const QSize before = Inner(f.Pic());
    const Untouched kept(f);
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // setText stands in for pasting: it gets past the key filter, which would drop letters and
    // signs, so the check behind the fields is reached.
    d.txtWidth->setText(width);
    d.txtHeight->setText(height);
    if (viaUnitChange)
        ChooseUnit(d.cmbScaleMode, kInches);
    else
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);

    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Wrong format!"));
    QCOMPARE(fixture.boxes[0].style, MessageBox::kCritical | MessageBox::kSystemModal);
    // Neither field is converted and the list still names the fields' unit.
    QCOMPARE(Fields(d), QStringList({width, height}));
    // The pick had already moved the list to inches, so it has to be put back. If the list or
    // OldIndex stayed on inches, the untouched pixel numbers would be taken as inches from then
    // on.
    QCOMPARE(d.OldIndex, kPixels);
    QCOMPARE(d.cmbScaleMode->currentText(), QStringLiteral("Pixels"));
    // The focus goes to the offending field, so the user can correct it at once.
    QCOMPARE(d.focusWidget(), badField == QLatin1String("txtWidth") ? d.txtWidth : d.txtHeight);
    QVERIFY(d.isVisible());
    QCOMPARE(Inner(f.Pic1()), before);
    QCOMPARE(f.Pic1().Image(), kept.canvas);
    VerifyStateKept(f, kept);
}

void TestResize::leavingChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "Escape";
}

void TestResize::leavingChangesNothing()
{
    QFETCH(QString, how);
    frmMain& f = fixture.StartUp();
    f.Pic1().PrepareDirectWrite();
    // One drawn pixel makes the canvas differ from a blank one, so an unwanted clearing would show
    // in the image comparison.
    f.Pic1().SetPixelV(3, 3, 0x0000FF);
    const QSize before = Inner(f.Pic());
    const Untouched kept(f);
    frmResize d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Unit and fields are all changed first, so a dialog that applied anything before OK would be
    // caught: 10 x 20 millimeters would be a canvas of 38 x 76 pixels.
    ChooseUnit(d.cmbScaleMode, kMillimeters);
    Type(d.txtWidth, "10");
    Type(d.txtHeight, "20");
    if (how == QLatin1String("Cancel"))
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        d.close();
    else
        QTest::keyClick(d.txtWidth, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int{QDialog::Rejected});
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(Inner(f.Pic()), before);
    QCOMPARE(f.Pic1().Image(), kept.canvas);
    QCOMPARE(Inner(f.Picture1()), kept.undoSize);
    VerifyStateKept(f, kept);
}

void TestResize::imageStaysAtTopLeft()
{
    frmMain& f = fixture.StartUp();
    // Values other than the usual ones, set before the snapshot, so that a resize that resets them
    // to defaults is noticed.
    App().CenterX = 11;
    App().CenterY = 22;
    App().IsModified = kTrue;
    // The back color is what newly gained canvas must be filled with. These colors keep red in the
    // lowest byte, so 0x0000FF is red and 0xFF0000 blue; OleToRgb turns them into Qt's order for
    // the comparisons.
    f.Pic1().SetBackColor(0x00FF00); // green
    f.Picture2().SetPicture(QImage(5, 5, QImage::Format_RGB32));
    const Untouched kept(f);
    const QSize before = Inner(f.Pic1());
    f.Pic1().PrepareDirectWrite();
    f.Pic1().SetPixelV(0, 0, 0x0000FF);
    // The mark in the old bottom right corner shows whether the picture is moved or stretched:
    // after growing it must still have the same coordinates.
    f.Pic1().SetPixelV(before.width() - 1, before.height() - 1, 0xFF0000);

    {
        // The braces destroy this dialog before the next one is built, so the second one reads its
        // fields from the grown canvas.
        frmResize grow(&f);
        Type(grow.txtWidth, QString::number(before.width() + 40));
        Type(grow.txtHeight, QString::number(before.height() + 30));
        QTest::mouseClick(grow.cmdOK, Qt::LeftButton);
    }
    const QImage grown = f.Pic1().Image();
    QCOMPARE(grown.size(), before + QSize(40, 30));
    QCOMPARE(grown.pixel(0, 0), OleToRgb(0x0000FF));
    QCOMPARE(grown.pixel(before.width() - 1, before.height() - 1), OleToRgb(0xFF0000));
    // x = before.width() is the first column gained, directly beside the old picture; the next
    // check takes the far corner.
    QCOMPARE(grown.pixel(before.width(), 0), OleToRgb(0x00FF00));
    QCOMPARE(grown.pixel(grown.width() - 1, grown.height() - 1), OleToRgb(0x00FF00));
    // The visible canvas was repainted from the backing copy.
    QCOMPARE(f.Pic().Image(), grown);

    {
        frmResize shrink(&f);
        Type(shrink.txtWidth, "20");
        Type(shrink.txtHeight, "10");
        QTest::mouseClick(shrink.cmdOK, Qt::LeftButton);
    }
    // Shrinking keeps the top left 20 x 10 pixels unscaled, in the backing copy as well as in the
    // visible canvas.
    QCOMPARE(f.Pic1().Image(), grown.copy(0, 0, 20, 10));
    QCOMPARE(f.Pic().Image(), grown.copy(0, 0, 20, 10));
    QVERIFY(fixture.boxes.isEmpty());
    // The second resize cut off the blue mark, and even so the center, the modified flag, the
    // history and Picture2 stay as they were.
    VerifyStateKept(f, kept);
}

// A loaded picture cut by a smaller canvas does not come back when the canvas grows again.
void TestResize::croppedPictureStaysCropped()
{
    QTemporaryDir dir;
    frmMain& f = fixture.StartUp();
    QVERIFY(fixture.LoadPlainPicture(f, dir.filePath(QStringLiteral("photo.bmp")), {300, 200}, qRgb(255, 0, 0)));
    // Every call opens a new dialog and destroys it on return, so each resize starts from the
    // canvas as the last one left it.
    auto resize = [&f](int width, int height) {
        frmResize d(&f);
        Type(d.txtWidth, QString::number(width));
        Type(d.txtHeight, QString::number(height));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    };
    resize(100, 100);
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    resize(300, 200);
    // The steps are crop, run, grow, undo. Undo takes back the run at the present 300 x 200 size,
    // and must not bring in the parts of the picture lost in the crop.
    f.mnuEditUndo->trigger();
    for (const PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        QCOMPARE(Inner(*s), QSize(300, 200));
        QCOMPARE(s->PersistentImage().pixel(50, 50), qRgb(255, 0, 0));
        // The crop to 100 x 100 keeps columns 0 to 99, so 99 is the last red pixel and column 100,
        // checked next, is the first white one.
        QCOMPARE(s->PersistentImage().pixel(99, 99), qRgb(255, 0, 0));
        QCOMPARE(s->PersistentImage().pixel(100, 50), qRgb(255, 255, 255));
        QCOMPARE(s->PersistentImage().pixel(250, 150), qRgb(255, 255, 255));
    }
}

void TestResize::cropOfDrawnPixelsCanBeUndone_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("mark");
    // Whether the resize has to store an Undo step, which depends on the mark: (200, 10) is lost
    // at a width of 100, while (10, 10) survives a cut to 100 x 100.
    QTest::addColumn<bool>("snapshot");
    QTest::newRow("narrower, a mark cut off") << QSize(100, 269) << QPoint(200, 10) << true;
    QTest::newRow("shorter, a mark cut off") << QSize(461, 50) << QPoint(10, 200) << true;
    QTest::newRow("1 x 1") << QSize(1, 1) << QPoint(5, 5) << true;
    QTest::newRow("smaller, only background cut off") << QSize(100, 100) << QPoint(10, 10) << false;
    // The mark sits on the last pixel of the 461 x 269 canvas, so it would be the first thing lost
    // if growing cut anything off.
    QTest::newRow("larger") << QSize(600, 400) << QPoint(460, 268) << false;
}

// Undo gives back the whole canvas at its old size, and Redo the cut one; a resize that
// loses nothing drawn leaves Undo as it was.
void TestResize::cropOfDrawnPixelsCanBeUndone()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, mark);
    QFETCH(bool, snapshot);
    frmMain& f = fixture.StartUp();
    const QSize before = Inner(f.Pic1());
    // The rows of the table are worked out for this starting size; if it changes, their marks and
    // sizes have to change too.
    QCOMPARE(before, QSize(461, 269));
    f.Pic1().PrepareDirectWrite();
    f.Pic1().SetPixelV(mark.x(), mark.y(), 0x0000FF);
    const QImage drawn = f.Pic1().Image();
    {
        frmResize d(&f);
        Type(d.txtWidth, QString::number(size.width()));
        Type(d.txtHeight, QString::number(size.height()));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    }
    QCOMPARE(Inner(f.Pic1()), size);
    const QImage cut = f.Pic1().Image();
    // Undo becomes available only through the resize itself, as nothing has been run before it in
    // this test.
    QCOMPARE(f.mnuEditUndo->isEnabled(), snapshot);
    QVERIFY(fixture.boxes.isEmpty());
    if (!snapshot)
        return;
    f.mnuEditUndo->trigger();
    for (const PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        QCOMPARE(Inner(*s), before);
        QCOMPARE(s->PersistentImage(), drawn);
    }
    // The shadow belonging to Pic1 has to return to the old size together with the two surfaces.
    QCOMPARE(f.ShadowOf(f.Pic1()).Size(), before);
    // Redo must change the size as well as the pixels, since the canvas is back at its full size
    // at this point.
    f.mnuEditRedo->trigger();
    for (const PictureSurface* s : {&f.Pic(), &f.Pic1()}) {
        QCOMPARE(Inner(*s), size);
        QCOMPARE(s->PersistentImage(), cut);
    }
}

void TestResize::fieldTextIsSelectedForTyping_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Resize") << "frmResize";
    QTest::newRow("Custom position") << "frmCustomPos";
}

// The first field is selected as the dialog opens, the next as Tab reaches it, and
// Ctrl+A selects all after a click: typing then replaces the number.
void TestResize::fieldTextIsSelectedForTyping()
{
    QFETCH(QString, dialog);
    frmMain& f = fixture.StartUp();
    // Held by the base class because the row decides which dialog is built. It is deleted on
    // return, before cleanup() takes down the main window.
    std::unique_ptr<QDialog> d;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    if (dialog == QLatin1String("frmResize")) {
        auto* r = new frmResize(&f);
        d.reset(r);
        first = r->txtWidth;
        second = r->txtHeight;
    } else {
        auto* c = new frmCustomPos(&f);
        d.reset(c);
        first = c->txtX;
        second = c->txtY;
    }
    d->show();
    // Waits for the window to be active and not just exposed, because the application's focus
    // widget is only set in an active window.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QCOMPARE(QApplication::focusWidget(), first);
    QVERIFY(!first->text().isEmpty());
    QCOMPARE(first->selectedText(), first->text());
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QCOMPARE(second->selectedText(), second->text());
    // A click near the right edge places the cursor and drops the selection made by Tab; without
    // that, Ctrl+A would have nothing to prove.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() - 4, second->height() / 2));
    QVERIFY(second->selectedText().isEmpty());
    QTest::keyClick(second, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(second->selectedText(), second->text());
    QTest::keyClicks(second, QStringLiteral("100"));
    QCOMPARE(second->text(), QStringLiteral("100"));
    QVERIFY(fixture.boxes.isEmpty());
}

void TestResize::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits") << ""
                            << "2000"
                            << "2000";
    QTest::newRow("six typed at most") << ""
                                       << "1234567"
                                       << "123456";
    // Of the eight keys only 1, 5 and 2 arrive. Even the decimal separator is refused in typing,
    // although converted numbers contain one.
    QTest::newRow("no separator, sign or letter") << ""
                                                  << "1.5,-e+2"
                                                  << "152";
    // The cap of six applies to keys only: a converted number with eight characters stays whole,
    // and the next row shows that it then takes no further digit.
    QTest::newRow("program text is not cut") << "20.83333"
                                             << ""
                                             << "20.83333";
    QTest::newRow("nothing added to a long program text") << "20.83333"
                                                          << "4"
                                                          << "20.83333";
    // Four of the eight characters are removed from the end, so decimals the user could not type
    // can still be shortened.
    QTest::newRow("backspace edits program decimals") << "20.83333"
                                                      << "\b\b\b\b"
                                                      << "20.8";
    QTest::newRow("backspace empties") << "12"
                                       << "\b\b\b"
                                       << "";
}

void TestResize::typing()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    frmMain& f = fixture.StartUp();
    frmResize d(&f);
    for (QLineEdit* field : {d.txtWidth, d.txtHeight}) {
        field->setText(LocalNumber(start));
        // Puts the cursor at the end with nothing selected, so digits are appended and Backspace
        // removes from the right.
        field->end(false);
        for (QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(c));
        }
        QCOMPARE(field->text(), LocalNumber(result));
    }
}

void TestResize::limitTextPassesItsOwnCheck_data()
{
    QTest::addColumn<float>("twipsPerPixel");
    QTest::newRow("96 dpi") << 15.0f;
    // With 1440 twips to the inch, 120 dpi gives 12 twips per pixel and 144 dpi gives 10, while
    // 1440 / 110 is not a whole number and puts the rounding to the test.
    QTest::newRow("120 dpi") << TwipsPerPixelForDpi(120);
    QTest::newRow("110 dpi") << TwipsPerPixelForDpi(110);
    QTest::newRow("144 dpi") << TwipsPerPixelForDpi(144);
}

void TestResize::limitTextPassesItsOwnCheck()
{
    // The text that replaces a refused field is accepted by the next OK, and is
    // the limit up to its last digit.
    QFETCH(float, twipsPerPixel);
    // Must come before the conversions below, which depend on it; init() puts 15 back for the next
    // row.
    SetTwipsPerPixel(twipsPerPixel, twipsPerPixel);
    for (float limit : {FieldLimits::kCanvasLimitPixels, FieldLimits::kCenterLimitPixels}) {
        for (const UnitEntry& unit : UnitList()) {
            for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
                const QString text = FieldLimits::LimitText(limit, unit.mode, axis);
                float value = 0;
                QVERIFY(FieldLimits::ReadField(text, value));
                // The same value goes in for both sides, but only the flag of the axis under test
                // counts. At 96 dpi, 250 characters are 2000 pixels across but 4000 down, so the
                // other flag may well be set.
                const FieldLimits::PairInPixels p = FieldLimits::ToPixels(value, value, unit.mode, limit);
                QVERIFY2(!(axis == Axis::Horizontal ? p.firstOver : p.secondOver), qPrintable(text));
                const float exact = Convert(limit, kPixels, unit.mode, axis);
                // Keeps the text from passing simply by being far too small. For 529.1667
                // millimeters the allowed gap is about 0.001, and 529.1666 is well inside it.
                QVERIFY2(std::abs(value - exact) <= exact * 2e-6f, qPrintable(text));
            }
        }
    }
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestResize)
#include "tst_frmresize.moc"
