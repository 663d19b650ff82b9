// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"

#include "mainwindow/BarValueEditor.h"
#include "mainwindow/mdlToolTip.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QtTest>

// Checks that a number typed into the field over one of the four scroll bars moves that bar,
// updates its caption and reaches the drawn run. Each test starts a fresh main window through the
// fixture, opens a field with Enter or a double click on the caption, types as a user would, and
// compares the bar, the caption and the run's record. Bars are numbered 1 to 4 in the data, while
// the window's editors are indexed from 0. The first bar is the odd one: the window shows 17 minus
// its position.
class TestBarValueEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // QtTest calls this after each data row, also after a failed check, so no row inherits
    // another's window or answers.
    void cleanup() { fixture.TearDown(); }
    void typedValueMovesTheBar_data();
    void typedValueMovesTheBar();
    void captionDoubleClickOpensTheField();
    void fieldShowsTheRange_data();
    void fieldShowsTheRange();
    void typedRadiusIsDrawn_data();
    void typedRadiusIsDrawn();
    void discoverableAndNamed();

private:
    MainWindowFixture fixture;
};

namespace {
// Takes the 1-based number of the data rows; at() throws for anything outside 1 to 4 instead of
// reading past the array.
QScrollBar* Bar(frmMain& f, int index)
{
    return std::array<QScrollBar*, 4>{f.HScroll1, f.HScroll2, f.HScroll3, f.HScroll4}.at(size_t(index - 1));
}

// Enter on the bar, the keys typed, then the closing key.
void Type(frmMain& f, int index, const QString& keys, Qt::Key closing)
{
    // A failed check in here returns only from Type, so the caller carries on with its own checks.
    BarValueEditor* editor = f.BarEditors.at(size_t(index - 1));
    QTest::keyClick(Bar(f, index), Qt::Key_Return);
    QVERIFY(editor->IsOpen());
    QVERIFY(editor->Field()->isVisible());
    // The field opens on the value with all of it selected, so typing replaces it.
    QCOMPARE(editor->Field()->selectedText(), editor->Field()->text());
    // Sent as single key presses, not put in with setText, so the field can refuse each character:
    // "1x2" leaves 12.
    QTest::keyClicks(editor->Field(), keys);
    QTest::keyClick(editor->Field(), closing);
    QVERIFY(!editor->IsOpen());
    QVERIFY(!editor->Field()->isVisible());
}
} // namespace

void TestBarValueEditor::typedValueMovesTheBar_data()
{
    QTest::addColumn<int>("bar"); // 1..4 for HScroll1..HScroll4
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("closing");
    // The bar's position, which for the first bar differs from the number typed and shown.
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("caption"); // the caption the bar's change handler writes

    // An int, not a Qt::Key, because a value streamed into a row must have exactly the column's
    // type; the test casts it back.
    const int enter = Qt::Key_Return;
    QTest::newRow("first radius 149") << 2 << "149" << enter << 149 << "Radius of the first circle 149";
    QTest::newRow("keypad Enter") << 2 << "7" << int(Qt::Key_Enter) << 7 << "Radius of the first circle 7";
    QTest::newRow("beyond the range: clamped") << 2 << "200" << enter << 150 << "Radius of the first circle 150";
    QTest::newRow("below the range: clamped") << 2 << "0" << enter << 1 << "Radius of the first circle 1";
    QTest::newRow("four digits: clamped") << 2 << "1234" << enter << 150 << "Radius of the first circle 150";
    // The field stops at 1234, which is then clamped to 150 like the row above.
    QTest::newRow("a fifth digit cannot be typed") << 2 << "12345" << enter << 150 << "Radius of the first circle 150";
    QTest::newRow("second radius -100: clamped") << 3 << "-100" << enter << -80 << "Radius of the second circle -80";
    QTest::newRow("second radius 999: clamped") << 3 << "999" << enter << 80 << "Radius of the second circle 80";
    QTest::newRow("second radius -999: clamped") << 3 << "-999" << enter << -80 << "Radius of the second circle -80";
    QTest::newRow("second radius negative") << 3 << "-80" << enter << -80 << "Radius of the second circle -80";
    // The bar and caption keep the 0; only the run puts 10 in its place, as typedRadiusIsDrawn
    // checks.
    QTest::newRow("second radius 0 stays 0") << 3 << "0" << enter << 0 << "Radius of the second circle 0";
    QTest::newRow("no minus for the offset") << 4 << "-5" << enter << 5 << "Inner Offset 5";
    QTest::newRow("letters are not taken") << 4 << "1x2" << enter << 12 << "Inner Offset 12";
    // 50 is where this bar stands at start-up, so the typed 77 has left no trace.
    QTest::newRow("Escape cancels") << 2 << "77" << int(Qt::Key_Escape) << 50 << "Radius of the first circle 50";
    QTest::newRow("nothing typed changes nothing") << 4 << "" << enter << 10 << "Inner Offset 10";
    // The window shows 17 minus the bar; the typed number is the one shown.
    QTest::newRow("graphic level as shown") << 1 << "5" << enter << 12 << "Graphic level: 5";
    // The shown scale runs against the bar: 17 - 16 = 1, the bar's lowest position.
    QTest::newRow("graphic level 16 is the finest") << 1 << "16" << enter << 1 << "Graphic level: 16";
    QTest::newRow("graphic level clamped") << 1 << "40" << enter << 1 << "Graphic level: 16";
}

void TestBarValueEditor::typedValueMovesTheBar()
{
    QFETCH(int, bar);
    QFETCH(QString, keys);
    QFETCH(int, closing);
    QFETCH(int, expected);
    QFETCH(QString, caption);
    frmMain& f = fixture.StartUp();
    // Graphic level 1 at start-up although the bar stands at 12: any typed change sets it.
    if (bar == 1)
        f.HScroll1->setValue(3);
    // Made after the first bar has been set to 3, so only moves caused by the typing are counted.
    QSignalSpy moved(Bar(f, bar), &QScrollBar::valueChanged);
    Type(f, bar, keys, Qt::Key(closing));
    QCOMPARE(Bar(f, bar)->value(), expected);
    // The first bar's caption is a label, the others' are group box titles: bar 3 gives index 1,
    // Frame5.
    const QString shown = bar == 1
                              ? f.Label3->text()
                              : std::array<QGroupBox*, 3>{f.Frame4, f.Frame5, f.Frame6}.at(size_t(bar - 2))->title();
    QCOMPARE(shown, caption);
    // The state holds the bar's position, not the number shown: typing 5 leaves 12 here.
    if (bar == 1)
        QCOMPARE(App().GraphicLevel, float(expected));
    // The bar has the keyboard again.
    if (QApplication::focusWidget())
        QCOMPARE(QApplication::focusWidget(), Bar(f, bar));
    // None when the value stays the same, as with Escape, otherwise a single one: the bar must not
    // follow the keys one by one or pass through an unclamped value.
    QVERIFY(moved.size() <= 1);
}

void TestBarValueEditor::fieldShowsTheRange_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("range");
    QTest::newRow("graphic level") << 1 << "1 to 16";
    QTest::newRow("first radius") << 2 << "1 to 150";
    // The range is written with the true minus sign U+2212, while the keys typed in the other
    // tests use the plain hyphen.
    QTest::newRow("second radius") << 3 << QStringLiteral("\u221280 to 80");
    QTest::newRow("inner offset") << 4 << "0 to 30";
}

// Emptied, the field shows what it takes; its tooltip says so all along.
void TestBarValueEditor::fieldShowsTheRange()
{
    QFETCH(int, bar);
    QFETCH(QString, range);
    frmMain& f = fixture.StartUp();
    QLineEdit* field = f.BarEditors.at(size_t(bar - 1))->Field();
    QCOMPARE(field->placeholderText(), range);
    QCOMPARE(field->toolTip(), range);
}

void TestBarValueEditor::captionDoubleClickOpensTheField()
{
    frmMain& f = fixture.StartUp();
    // Where the title lies depends on the style, so the style is asked for its rectangle and the
    // double click goes to the centre of it.
    QStyleOptionGroupBox option;
    option.initFrom(f.Frame5);
    option.text = f.Frame5->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect title
        = f.Frame5->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, f.Frame5);
    QTest::mouseDClick(f.Frame5, Qt::LeftButton, {}, title.center());
    BarValueEditor* editor = f.BarEditors[2];
    QVERIFY(editor->IsOpen());
    // The second radius at start-up, before anything is typed.
    QCOMPARE(editor->Field()->text(), QStringLiteral("32"));
    // In place: over the bar it edits.
    QCOMPARE(editor->Field()->parentWidget(), f.HScroll3->parentWidget());
    QCOMPARE(editor->Field()->geometry(), f.HScroll3->geometry());
    QTest::keyClicks(editor->Field(), QStringLiteral("-7"));
    QTest::keyClick(editor->Field(), Qt::Key_Return);
    QCOMPARE(f.HScroll3->value(), -7);

    // The graphic level's caption is its label.
    f.HScroll1->setValue(3);
    QTest::mouseDClick(f.Label3, Qt::LeftButton);
    QVERIFY(f.BarEditors[0]->IsOpen());
    // 17 - 3: the field opens on the number as shown, not on the bar's position.
    QCOMPARE(f.BarEditors[0]->Field()->text(), QStringLiteral("14"));
    QTest::keyClick(f.BarEditors[0]->Field(), Qt::Key_Escape);
    QCOMPARE(f.HScroll1->value(), 3);
}

void TestBarValueEditor::typedRadiusIsDrawn_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("keys");
    // What the run must have used, which may differ from the number typed; the radius that is not
    // typed comes from the set-up, 25 from QuickSettings or 50 from start-up.
    QTest::addColumn<int>("R"); // as the run draws them
    QTest::addColumn<int>("r");
    QTest::addColumn<QString>("field"); // in the run's record
    QTest::newRow("R = 149") << 2 << "149" << 149 << 25 << "Radius of the first circle: 149;";
    // The record keeps the 0 as typed, although the run is drawn with 10.
    QTest::newRow("r typed 0 draws as 10") << 3 << "0" << 50 << 10 << "Radius of the second circle: 0;";
}

void TestBarValueEditor::typedRadiusIsDrawn()
{
    QFETCH(int, bar);
    QFETCH(QString, keys);
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(QString, field);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // After QuickSettings, which sets the second radius to 25 and would otherwise overwrite the
    // typed 0.
    Type(f, bar, keys, Qt::Key_Return);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const auto& runs = f.ShadowOf(f.Pic1()).Runs();
    // Checked straight after the click, so the run has to be finished by the time the click
    // returns.
    QCOMPARE(runs.size(), size_t(1));
    QCOMPARE(int(runs.front().run.firstRadius), R);
    QCOMPARE(int(runs.front().run.secondRadius), r);
    QVERIFY2(App().History[1].contains(field), qPrintable(App().History[1]));
}

void TestBarValueEditor::discoverableAndNamed()
{
    frmMain& f = fixture.StartUp();
    const auto* tips = mdlToolTip::ToolTipWnd();
    QVERIFY(tips);
    for (int i = 1; i <= 4; ++i) {
        // The field's name for screen readers must be its bar's name followed by " value", letter
        // case aside, so that the two are heard as belonging together.
        QLineEdit* field = f.BarEditors.at(size_t(i - 1))->Field();
        QVERIFY(field->accessibleName().endsWith(QLatin1String(" value")));
        QVERIFY(field->accessibleName().startsWith(Bar(f, i)->accessibleName(), Qt::CaseInsensitive));
        QVERIFY(tips->Tools().contains(Bar(f, i)));
        QVERIFY2(tips->Tools().value(Bar(f, i)).text.contains(QLatin1String("press Enter")),
                 qPrintable(tips->Tools().value(Bar(f, i)).text));
    }
}

// Supplies main() with a QApplication. The moc output is included below it because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBarValueEditor)
#include "tst_barvalueeditor.moc"
