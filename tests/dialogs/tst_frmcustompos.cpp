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
#include <QtTest>

#include <cstdlib>

using namespace MeasurementUnits;

namespace {

// Empties a field with the keyboard, then types into it.
void Type(QLineEdit* field, const QString& keys)
{
    // Going through the keyboard puts the text through the field's own key handling, so characters
    // it refuses are missing afterwards. Tests that need such characters call setText() instead.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, keys);
}

// Picks a unit from the list with the keyboard, one step at a time.
void ChooseUnit(QComboBox* combo, int16_t mode)
{
    // Counted beforehand: a refused change puts the selection back.
    const int steps = combo->findData(QVariant(int{mode})) - combo->currentIndex();
    // Each key press selects the neighbouring unit, so the dialog also passes through the units in
    // between. Looping until the wanted unit is current would never end if the dialog refuses the
    // change.
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
}

QStringList Fields(const frmCustomPos& d)
{
    return {d.txtX->text(), d.txtY->text()};
}

QPoint Centre()
{
    return {App().CenterX, App().CenterY};
}

} // namespace

// Tests the dialog that sets the centre, App().CenterX and CenterY. The dialogs are local objects
// built after StartUp(), so they are gone before cleanup() tears the main window down.
class TestCustomPos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Fixes the scale before every data row, since the expected numbers depend on it: 3000 pixels
    // are 45000 twips only at 15 twips per pixel.
    void init() { SetTwipsPerPixel(15, 15); }
    void cleanup() { fixture.TearDown(); }
    void layoutAsDesigned();
    void loadShowsCentreInPixels();
    void okSetsOrRefuses_data();
    void okSetsOrRefuses();
    void unchangedOkKeepsCentre_data();
    void unchangedOkKeepsCentre();
    void halvesGoToEven_data();
    void halvesGoToEven();
    void notANumberIsRefused_data();
    void notANumberIsRefused();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void fieldsTakeDigitsOnly();
    void samePickReformats();
    void keyboardButtons();

private:
    MainWindowFixture fixture;
};

void TestCustomPos::layoutAsDesigned()
{
    frmMain& f = fixture.StartUp();
    frmCustomPos d(&f);
    // The Resize dialog serves as the reference for size and positions, so moving a shared control
    // in one dialog means moving it in the other too.
    frmResize twin(&f);
    QCOMPARE(d.windowTitle(), QStringLiteral("Custom"));
    QCOMPARE(d.size(), twin.size());
    QCOMPARE(d.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    QCOMPARE(d.Frame1->title(), QStringLiteral("Position"));
    QCOMPARE(d.Frame2->title(), QStringLiteral("X"));
    QCOMPARE(d.Frame3->title(), QStringLiteral("Y"));
    // Cancel belongs to the form but sits where the Resize dialog has it, above the frame.
    QCOMPARE(d.cmdCancel->parentWidget(), &d);
    QCOMPARE(d.cmdCancel->mapTo(&d, QPoint()), twin.cmdCancel->mapTo(&twin, QPoint()));
    QCOMPARE(d.cmdCancel->size(), twin.cmdCancel->size());
    // The button overlaps the frame without being its child, so the stacking order decides which
    // of them gets the click. childAt() returns the topmost widget at that point.
    QCOMPARE(d.childAt(d.cmdCancel->geometry().center()), d.cmdCancel);
    // Positions are compared in window coordinates, because pos() is relative to the parent and
    // would depend on how the controls are nested.
    const auto at = [](QWidget* w) { return w->mapTo(w->window(), QPoint()); };
    QCOMPARE(at(d.txtX), at(twin.txtWidth));
    QCOMPARE(at(d.txtY), at(twin.txtHeight));
    QCOMPARE(at(d.cmbScaleMode), at(twin.cmbScaleMode));
    QCOMPARE(at(d.cmdOK), at(twin.cmdOK));
    QCOMPARE(d.cmbScaleMode->count(), 7);
}

void TestCustomPos::loadShowsCentreInPixels()
{
    frmMain& f = fixture.StartUp();
    // The centre is set before the dialog is built. The dialog is never shown here, so its fields
    // must be filled during construction.
    App().CenterX = 232;
    App().CenterY = 1234;
    frmCustomPos d(&f);
    QCOMPARE(Fields(d), LocalNumbers(QStringList({"232", "1234"})));
    QCOMPARE(d.cmbScaleMode->currentText(), QStringLiteral("Pixels"));
    QCOMPARE(d.OldIndex1, kPixels);
}

void TestCustomPos::okSetsOrRefuses_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QStringList>("shown"); // the fields after a refusal; empty when accepted
    QTest::addColumn<QPoint>("centre"); // the centre after acceptance

    // The limit of 3000 pixels is itself allowed. One more is refused, and the field is then set
    // to the limit while a valid neighbour keeps its value.
    QTest::newRow("3000 pixels accepted") << int{kPixels} << "3000"
                                          << "3000" << QStringList() << QPoint(3000, 3000);
    QTest::newRow("3001 pixels refused") << int{kPixels} << "3001"
                                         << "5" << QStringList({"3000", "5"}) << QPoint();
    QTest::newRow("refused in twips: 45000") << int{kTwips} << "10"
                                             << "45001" << QStringList({"10", "45000"}) << QPoint();
    // 3000 pixels are 45000 twips, and 45000 / 1440 * 25.4 = 793.75. The limit is shown in the
    // chosen unit.
    QTest::newRow("refused in millimeters: 793.75") << int{kMillimeters} << "794"
                                                    << "794" << QStringList({"793.75", "793.75"}) << QPoint();
    // The two axes differ here: 375 * 120 = 45000 twips give 3000 pixels, and 187 * 240 = 44880
    // twips give 2992.
    QTest::newRow("characters: 120 wide, 240 high") << int{kCharacters} << "375"
                                                    << "187" << QStringList() << QPoint(3000, 2992);
    // 188 * 240 = 45120 twips is over the limit, which is 45000 / 240 = 187.5 for Y.
    QTest::newRow("characters: 188 high refused") << int{kCharacters} << "375"
                                                  << "188" << QStringList({"375", "187.5"}) << QPoint();
    QTest::newRow("outside the canvas accepted") << int{kPixels} << "2999"
                                                 << "2500" << QStringList() << QPoint(2999, 2500);
    // 100 / 15 is 6.67, which rounds to 7. The 5 points in the next row are the same 100 twips.
    QTest::newRow("100 twips round to 7") << int{kTwips} << "100"
                                          << "100" << QStringList() << QPoint(7, 7);
    QTest::newRow("5 points round to 7") << int{kPoints} << "5"
                                         << "5" << QStringList() << QPoint(7, 7);
    QTest::newRow("0 accepted") << int{kInches} << "0"
                                << "0" << QStringList() << QPoint(0, 0);
}

void TestCustomPos::okSetsOrRefuses()
{
    QFETCH(int, unit);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QStringList, shown);
    QFETCH(QPoint, centre);

    frmMain& f = fixture.StartUp();
    const QPoint before = Centre();
    const QImage canvas = f.Pic1().Image();
    // Set beforehand so that the check after OK shows the dialog leaves this mode alone.
    App().NewPositionMode = kTrue;
    frmCustomPos d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The unit is chosen before typing. The other way round, the change would convert the typed
    // numbers.
    ChooseUnit(d.cmbScaleMode, static_cast<int16_t>(unit));
    QCOMPARE(int{d.OldIndex1}, unit);
    Type(d.txtX, x);
    Type(d.txtY, y);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);

    QCOMPARE(App().NewPositionMode, kTrue);
    QCOMPARE(f.Pic1().Image(), canvas);
    if (!shown.isEmpty()) {
        QCOMPARE(Fields(d), LocalNumbers(shown));
        // One message is expected even when both fields are over the limit, as in the millimeters
        // row.
        QCOMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Wrong format!"));
        QCOMPARE(fixture.boxes[0].style, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
        QCOMPARE(fixture.boxes[0].title, QStringLiteral("Tesmar_Gyrano"));
        QVERIFY(d.isVisible());
        // Nothing is stored on a refusal, not even the coordinate that was valid.
        QCOMPARE(Centre(), before);
        return;
    }
    QVERIFY(fixture.boxes.isEmpty());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int{QDialog::Accepted});
    QCOMPARE(Centre(), centre);
}

void TestCustomPos::unchangedOkKeepsCentre_data()
{
    QTest::addColumn<QList<int>>("units"); // selected in turn before OK
    QTest::newRow("straight away") << QList<int>();
    QTest::newRow("through Sentimeters and back") << QList<int>({kCentimeters, kPixels});
    QTest::newRow("left in Millimeters") << QList<int>({kMillimeters});
}

void TestCustomPos::unchangedOkKeepsCentre()
{
    QFETCH(QList<int>, units);
    frmMain& f = fixture.StartUp();
    // Covers zero, small values and the upper limit, since a conversion that loses digits can show
    // at one size and not at another.
    const QList<QPoint> centres{{0, 0}, {10, 7}, {232, 134}, {2999, 3000}};
    for (const QPoint& c : centres) {
        App().CenterX = c.x();
        App().CenterY = c.y();
        frmCustomPos d(&f);
        // Converting to another unit must not shift the centre: 10 pixels are 150 twips or about
        // 2.65 millimeters, and that has to come back as 10.
        for (int unit : units)
            ChooseUnit(d.cmbScaleMode, static_cast<int16_t>(unit));
        d.cmdOK_Click();
        QCOMPARE(d.result(), int{QDialog::Accepted});
        QCOMPARE(Centre(), c);
    }
    QVERIFY(fixture.boxes.isEmpty());
}

void TestCustomPos::halvesGoToEven_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("pixels");
    QTest::newRow("6.5 to 6") << "6.5" << 6;
    QTest::newRow("7.5 to 8") << "7.5" << 8;
    // Rounds to exactly the limit and has to be accepted.
    QTest::newRow("2999.5 to 3000") << "2999.5" << 3000;
    QTest::newRow("6.51 to 7") << "6.51" << 7;
}

void TestCustomPos::halvesGoToEven()
{
    QFETCH(QString, pasted);
    QFETCH(int, pixels);
    frmMain& f = fixture.StartUp();
    frmCustomPos d(&f);
    // The keyboard cannot enter a fraction, because the field drops the decimal mark. setText()
    // avoids that, and LocalNumber() writes the number the way the locale expects.
    d.txtX->setText(LocalNumber(pasted));
    d.txtY->setText(LocalNumber(pasted));
    d.cmdOK_Click();
    QCOMPARE(Centre(), QPoint(pixels, pixels));
}

void TestCustomPos::notANumberIsRefused_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("viaUnitChange");
    QTest::newRow("empty X, unit change") << ""
                                          << "30" << true;
    QTest::newRow("empty Y, OK") << "30"
                                 << "" << false;
    QTest::newRow("pasted words, OK") << "thirty"
                                      << "30" << false;
    QTest::newRow("pasted negative, OK") << "30"
                                         << "-1" << false;
}

void TestCustomPos::notANumberIsRefused()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, viaUnitChange);
    frmMain& f = fixture.StartUp();
    const QPoint before = Centre();
    frmCustomPos d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.txtX->setText(x);
    d.txtY->setText(y);
    // Each refused press puts the selection back to Pixels and shows its own message. The single
    // box expected below therefore needs a unit that is one step away from Pixels in the list.
    if (viaUnitChange)
        ChooseUnit(d.cmbScaleMode, kCharacters);
    else
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].prompt, QStringLiteral("Wrong format!"));
    // The faulty text stays for the user to correct, unlike a number over the limit, which is
    // replaced.
    QCOMPARE(Fields(d), QStringList({x, y}));
    QCOMPARE(d.cmbScaleMode->currentText(), QStringLiteral("Pixels"));
    QCOMPARE(d.OldIndex1, kPixels);
    QVERIFY(d.isVisible());
    QCOMPARE(Centre(), before);
}

void TestCustomPos::leavingChangesNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestCustomPos::leavingChangesNothing()
{
    QFETCH(bool, closeBox);
    frmMain& f = fixture.StartUp();
    const QPoint before = Centre();
    frmCustomPos d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Type(d.txtX, "12");
    Type(d.txtY, "34");
    // Closing the window has to count as Cancel: the typed 12 and 34 are dropped without a
    // question.
    if (closeBox)
        d.close();
    else
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    // A QDialog's result is Rejected from the start, so it takes the visibility check as well to
    // show that the dialog has closed.
    QCOMPARE(d.result(), int{QDialog::Rejected});
    QCOMPARE(Centre(), before);
    QVERIFY(fixture.boxes.isEmpty());
}

void TestCustomPos::fieldsTakeDigitsOnly()
{
    frmMain& f = fixture.StartUp();
    frmCustomPos d(&f);
    for (QLineEdit* field : {d.txtX, d.txtY}) {
        // The letter and the signs are dropped, which leaves 12345678, and the field stops at six
        // characters.
        Type(field, "1a.2-3,45678");
        QCOMPARE(field->text(), QStringLiteral("123456"));
    }
}

void TestCustomPos::samePickReformats()
{
    frmMain& f = fixture.StartUp();
    frmCustomPos d(&f);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Type(d.txtX, "0012");
    Type(d.txtY, "0012");
    // Picking the current entry again causes no index change in a QComboBox, so the dialog has to
    // respond to the pick itself. Reformatting then turns "0012" into "12".
    PickFromList(d.cmbScaleMode, QVariant(int{kPixels}));
    QCOMPARE(Fields(d), QStringList({"12", "12"}));
}

void TestCustomPos::keyboardButtons()
{
    frmMain& f = fixture.StartUp();
    {
        frmCustomPos d(&f);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        Type(d.txtX, "40");
        // Return in a text field has to act as OK although the button does not have the focus.
        QTest::keyClick(d.txtX, Qt::Key_Return);
        QCOMPARE(d.result(), int{QDialog::Accepted});
        QCOMPARE(App().CenterX, 40);
    }
    {
        frmCustomPos d(&f);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        Type(d.txtY, "50");
        // Escape acts as Cancel, so the typed 50 must not reach the centre.
        QTest::keyClick(d.txtY, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int{QDialog::Rejected});
        QVERIFY(App().CenterY != 50);
    }
}

QTEST_MAIN(TestCustomPos)
#include "tst_frmcustompos.moc"
