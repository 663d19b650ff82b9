// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"

#include "dialogs/frmAbout.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmCustomPos.h"
#include "dialogs/frmExamples.h"
#include "dialogs/frmResize.h"
#include "dialogs/frmRuns.h"
#include "platform/Twips.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

using namespace MeasurementUnits;

namespace {
QString Caption(const QString& text)
{
    QString plain = text;
    // Removes each & that no other & follows: "&Start" becomes "Start", and "A && B" keeps one and
    // becomes "A & B". Mnemonic marks take no width on screen, so they must not be measured.
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return plain;
}

// Every caption of a window that does not fit its control, as "text: needs w x h, has w x h".
QStringList CutCaptions(const QWidget& window)
{
    QStringList cut;
    const auto check = [&cut](const QWidget* w, const QString& text, const QSize& room) {
        const QFontMetrics metrics(w->font());
        // The text is measured as a single line in the control's own font, which may differ from
        // the window's.
        const QSize needs(metrics.horizontalAdvance(text), metrics.height());
        if (needs.width() > room.width() || needs.height() > room.height())
            cut << QStringLiteral("%1: needs %2 x %3, has %4 x %5")
                       .arg(text)
                       .arg(needs.width())
                       .arg(needs.height())
                       .arg(room.width())
                       .arg(room.height());
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // isVisibleTo() asks whether the label would show if the window did, so it skips hidden
        // labels without needing the window on screen.
        if (label->text().isEmpty() || !label->isVisibleTo(&window))
            continue;
        // A label's indent is -1 when unset. Without the lower limit of 0, that would add a pixel
        // of room instead of taking none.
        const int margins = 2 * label->margin() + std::max(0, label->indent());
        check(label, Caption(label->text()), label->contentsRect().size() - QSize(margins, 0));
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Tool buttons can carry a text while showing just an icon, so their text is no measure of
        // what must fit.
        if (button->text().isEmpty() || !button->isVisibleTo(&window) || qobject_cast<const QToolButton*>(button))
            continue;
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        check(button, Caption(button->text()), button->contentsRect().size() - QSize(margin, 0));
    }
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (box->title().isEmpty())
            continue;
        // The title stays above the box's first control.
        const auto children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        const int top = children.isEmpty() ? box->height() : children.first()->y();
        // The minimum hint less the title's own width is what the frame needs around the title.
        // With a hint of 90 and a title of 70, a box 200 wide has 200 - 20 = 180 left.
        check(box, box->title(),
              QSize(box->width()
                        - (box->minimumSizeHint().width() - QFontMetrics(box->font()).horizontalAdvance(box->title())),
                    top));
    }
    return cut;
}
} // namespace

class TestLayoutFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void fontFromDesktop_data();
    void fontFromDesktop();
    void captionsFit_data();
    void captionsFit();
    void longestTextsFit_data();
    void longestTextsFit();

private:
    MainWindowFixture fixture;
};

void TestLayoutFont::cleanup()
{
    fixture.TearDown();
    // The layout font is program-wide, so it goes back to the design size, after the windows that
    // used it are torn down.
    mdlConst::SetLayoutFont(mdlConst::kDesignFontPoints);
}

void TestLayoutFont::fontFromDesktop_data()
{
    QTest::addColumn<double>("desktop");
    QTest::addColumn<double>("program");
    // 9 is what arrives without desktop settings, so it maps to the design size instead of passing
    // through as 10 does. Smaller sizes are raised to 8.25.
    QTest::newRow("no desktop font settings, 9") << 9.0 << 8.25;
    QTest::newRow("smaller than the design") << 7.0 << 8.25;
    QTest::newRow("10") << 10.0 << 10.0;
    QTest::newRow("11") << 11.0 << 11.0;
    QTest::newRow("12") << 12.0 << 12.0;
}

void TestLayoutFont::fontFromDesktop()
{
    QFETCH(double, desktop);
    QFETCH(double, program);
    QCOMPARE(mdlConst::LayoutFontPoints(desktop), program);
}

void TestLayoutFont::captionsFit_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<float>("twipsPerPixel");
    // 96 dpi here: the design's size keeps 15 twips per pixel; larger fonts scale as a higher dpi.
    QTest::newRow("design, 8.25 pt") << 8.25 << 15.0f;
    // 9 pt gives 13.75 twips per pixel and 12 pt gives 10.3125, so the same twips cover more
    // pixels as the font grows. The cast matches the column's float type, which QFETCH requires.
    QTest::newRow("9 pt") << 9.0 << float(15 * 8.25 / 9);
    QTest::newRow("10 pt") << 10.0 << float(15 * 8.25 / 10);
    QTest::newRow("11 pt") << 11.0 << float(15 * 8.25 / 11);
    QTest::newRow("12 pt") << 12.0 << float(15 * 8.25 / 12);
}

void TestLayoutFont::captionsFit()
{
    QFETCH(double, points);
    QFETCH(float, twipsPerPixel);
    // Set before StartUp(), because the window takes its font and its pixel positions from these
    // values when it is built.
    mdlConst::SetLayoutFont(points);
    QCOMPARE(TwipsPerPixelX(), twipsPerPixel);
    QCOMPARE(TwipsPerPixelY(), twipsPerPixel);
    frmMain& f = fixture.StartUp();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.font().pointSizeF(), points);
    // A position in twips must follow the scale: at the design size, (2040, 720) is pixel (136,
    // 48).
    QCOMPARE(f.Frame1->geometry().topLeft(), QPoint(TwipsToPixelsX(2040), TwipsToPixelsY(720)));
    const QStringList cutMain = CutCaptions(f);
    QVERIFY2(cutMain.isEmpty(), qPrintable(cutMain.join(QStringLiteral("; "))));
    const QStringList cutColors = CutCaptions(ColorsForm());
    QVERIFY2(cutColors.isEmpty(), qPrintable(cutColors.join(QStringLiteral("; "))));
}

void TestLayoutFont::longestTextsFit_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("family");
    // The first family of the program's list that a desktop has, and the widest fallback.
    for (const char* family : {"Liberation Sans", "DejaVu Sans"})
        for (double points : {8.25, 9.0, 10.0, 11.0, 12.0})
            QTest::addRow("%s, %g pt", family, points) << points << QString::fromLatin1(family);
}

// The captions that change while the program runs, each at its longest text, and every
// other window the program opens.
void TestLayoutFont::longestTextsFit()
{
    QFETCH(double, points);
    QFETCH(QString, family);
    mdlConst::SetLayoutFont(points);
    QFont font = QApplication::font();
    // Just the family is replaced, on the font as it stands after SetLayoutFont(), and before
    // StartUp() so that the windows are built with it.
    font.setFamilies({family});
    QApplication::setFont(font);
    frmMain& f = fixture.StartUp();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Graphic level 16, the widest radii and offset.
    f.HScroll1->setValue(f.HScroll1->minimum());
    f.HScroll2->setValue(150);
    f.HScroll3->setValue(-80);
    f.HScroll4->setValue(30);
    QCOMPARE(f.Label3->text(), QStringLiteral("Graphic level: 16"));
    // The pointer over the far corner of the largest canvas, and a long run's time.
    f.Pic_MouseMove(0, 0, f.ScaleX(32767, MeasurementUnits::kPixels, f.Pic().ScaleMode()),
                    f.ScaleY(32767, MeasurementUnits::kPixels, f.Pic().ScaleMode()));
    QCOMPARE(f.Panels[2]->text(), QStringLiteral("X: 32767, Y: 32767"));
    // 86399 seconds is one second short of a day. The text is set directly, since no test run
    // could last that long.
    f.Panels[1]->setText(QStringLiteral("Time of drawing: 86399 seconds"));
    QStringList cut = CutCaptions(f) + CutCaptions(ColorsForm());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

    // A QVERIFY that fails in here leaves just this lambda. The test is marked as failed, but the
    // calls after it still run and add their findings to the shared list.
    const auto check = [&cut](QWidget& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        cut << CutCaptions(window);
        window.close();
    };
    { frmResize d(&f); check(d); }
    { frmCustomPos d(&f); check(d); }
    { frmAbout d(&f); check(d); }
    // The menu actions open these two windows, so each is triggered before its form is fetched and
    // measured.
    f.mnuToolsRuns->trigger();
    check(RunsForm());
    f.mnuToolsExamples->trigger();
    check(ExamplesForm());
    // Checked once after all the windows, so a failure lists every cut caption found in them
    // together.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestLayoutFont)
#include "tst_layoutfont.moc"
