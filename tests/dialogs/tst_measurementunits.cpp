// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/MeasurementUnits.h"

#include <QtTest>

using namespace MeasurementUnits;

class TestMeasurementUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scale is shared state that Convert reads, and one test changes it to 12. Setting it
    // before every test and data row keeps the results independent of their order.
    void init() { SetTwipsPerPixel(15, 15); }
    void fourHundredEightyPixels_data();
    void fourHundredEightyPixels();
    void numberToText_data();
    void numberToText();
    void textToNumber();
    void roundTripCarriesRounding();
    void unitList();
    void keyFilter();
    void twipsPerPixelFollowsTheScreen();
};

// At 15 twips per pixel, 480 pixels are 7200 twips. Dividing by 20 gives 360 points and by 1440
// gives 5 inches, which is 127 mm. A character is 120 twips wide but 240 high, hence 60 across and
// 30 down; it is the one unit here where the axis matters.
void TestMeasurementUnits::fourHundredEightyPixels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    // The braces turn the unit constant into an int, because a value must have exactly the type
    // its column was declared with.
    QTest::newRow("Twips") << int{kTwips} << "7200"
                           << "7200";
    QTest::newRow("Poinst") << int{kPoints} << "360"
                            << "360";
    QTest::newRow("Pixels") << int{kPixels} << "480"
                            << "480";
    QTest::newRow("Characters") << int{kCharacters} << "60"
                                << "30";
    QTest::newRow("Inches") << int{kInches} << "5"
                            << "5";
    QTest::newRow("Millimeters") << int{kMillimeters} << "127"
                                 << "127";
    QTest::newRow("Sentimeters") << int{kCentimeters} << "12.7"
                                 << "12.7";
}

void TestMeasurementUnits::fourHundredEightyPixels()
{
    QFETCH(int, mode);
    QFETCH(QString, width);
    QFETCH(QString, height);
    // The C locale fixes the decimal point, whatever the settings of the machine.
    const QLocale c = QLocale::c();
    const auto m = static_cast<int16_t>(mode);
    QCOMPARE(NumberToText(Convert(480, kPixels, m, Axis::Horizontal), c), width);
    QCOMPARE(NumberToText(Convert(480, kPixels, m, Axis::Vertical), c), height);
    // And back to pixels.
    QCOMPARE(NumberToText(Convert(Convert(480, kPixels, m, Axis::Horizontal), m, kPixels, Axis::Horizontal), c),
             QStringLiteral("480"));
}

void TestMeasurementUnits::numberToText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // 2000 * 15 / 1440 is 20.8333..., cut to seven significant digits.
    QTest::newRow("2000 px in inches") << Convert(2000, kPixels, kInches, Axis::Horizontal) << "C"
                                       << "20.83333";
    QTest::newRow("12.7") << 12.7f << "C"
                          << "12.7";
    QTest::newRow("whole number") << 3480.0f << "C"
                                  << "3480";
    // Seven digits is the longest whole number that is still written without an exponent.
    QTest::newRow("no group separator") << 1234567.0f << "en_US"
                                        << "1234567";
    QTest::newRow("decimal comma") << 12.7f << "de_DE"
                                   << "12,7";
    QTest::newRow("German, no group separator") << 6915.0f << "de_DE"
                                                << "6915";
    QTest::newRow("Arabic digits stay ASCII") << 3480.0f << "ar_EG"
                                              << "3480";
    QTest::newRow("Arabic decimal separator") << 12.7f << "ar_EG" << QStringLiteral("12\u066B7");
    QTest::newRow("Persian digits stay ASCII") << -6915.5f << "fa_IR" << QStringLiteral("-6915\u066B5");
    // Swedish locale data has its own minus sign and exponent form; only the decimal comma is
    // taken over from it.
    QTest::newRow("Swedish minus stays ASCII") << -2.5f << "sv_SE"
                                               << "-2,5";
    QTest::newRow("exponent stays ASCII") << 1.5e-9f << "sv_SE"
                                          << "1,5e-09";
}

void TestMeasurementUnits::numberToText()
{
    QFETCH(float, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(NumberToText(value, QLocale(locale)), text);
}

void TestMeasurementUnits::textToNumber()
{
    bool ok = false;
    // What NumberToText writes reads back in every locale.
    for (const char* name : {"C", "de_DE", "sv_SE", "ar_EG", "fa_IR"}) {
        const QLocale locale{QLatin1String(name)};
        for (float value : {20.83333f, -2.5f, 3480.0f}) {
            // QCOMPARE allows floats a small relative difference, so this asks for the same
            // number, not the same bits.
            QCOMPARE(TextToNumber(NumberToText(value, locale), &ok, locale), value);
            QVERIFY(ok);
        }
    }
    QCOMPARE(TextToNumber(QStringLiteral("12,7"), &ok, QLocale(QStringLiteral("de_DE"))), 12.7f);
    QVERIFY(ok);
    QCOMPARE(TextToNumber(QStringLiteral("20.83333"), &ok, QLocale::c()), 20.83333f);
    QVERIFY(ok);
    // Empty text gives 0 just as a typed 0 would, so only the flag tells them apart. It is still
    // true from the call before, so the function has to clear it itself.
    QCOMPARE(TextToNumber(QString(), &ok, QLocale::c()), 0.0f);
    QVERIFY(!ok);
}

void TestMeasurementUnits::roundTripCarriesRounding()
{
    // Converting the text, not a stored value: each switch keeps seven digits.
    const QLocale c = QLocale::c();
    // One pixel is 15 / 1440 inch, or 0.26458333... mm, and the text keeps only 0.2645833.
    const QString millimeters = NumberToText(Convert(1, kPixels, kMillimeters, Axis::Horizontal), c);
    QCOMPARE(millimeters, QStringLiteral("0.2645833"));
    const float back = Convert(TextToNumber(millimeters, nullptr, c), kMillimeters, kPixels, Axis::Horizontal);
    // Compared as text because QCOMPARE on floats would accept 0.9999998 as equal to 1 and hide
    // the loss.
    QCOMPARE(NumberToText(back, c), QStringLiteral("0.9999998"));
    // The same unit leaves the value as it is.
    QCOMPARE(Convert(12.345f, kCentimeters, kCentimeters, Axis::Vertical), 12.345f);
}

void TestMeasurementUnits::unitList()
{
    const QStringList expected{"Twips", "Poinst", "Pixels", "Characters", "Inches", "Millimeters", "Sentimeters"};
    QStringList texts;
    for (size_t i = 0; i < UnitList().size(); ++i) {
        texts << QString::fromLatin1(UnitList()[i].text);
        // Modes count from 1 in list order, so a list position plus one is the mode: Twips at 0
        // has mode 1, the last entry at 6 has mode 7. Reordering the list breaks this.
        QCOMPARE(UnitList()[i].mode, static_cast<int16_t>(i + 1));
    }
    QCOMPARE(texts, expected);
}

void TestMeasurementUnits::keyFilter()
{
    // Goes through all of ASCII. Besides the digits only code 8, backspace, passes, so a point, a
    // comma or a minus is refused.
    for (int code = 0; code < 128; ++code)
        QCOMPARE(AcceptMeasurementKey(code), (code >= '0' && code <= '9') || code == 8);
}

void TestMeasurementUnits::twipsPerPixelFollowsTheScreen()
{
    // An inch has 1440 twips, so 96 dpi gives 15 per pixel and 120 dpi gives 12. With 12 set, 100
    // pixels become 1200 twips.
    QCOMPARE(TwipsPerPixelForDpi(96), 15.0f);
    QCOMPARE(TwipsPerPixelForDpi(120), 12.0f);
    SetTwipsPerPixel(12, 12);
    QCOMPARE(Convert(100, kPixels, kTwips, Axis::Horizontal), 1200.0f);
}

// Runs without a GUI application, so tests added here cannot create widgets or ask for a screen;
// the scale comes from SetTwipsPerPixel.
QTEST_GUILESS_MAIN(TestMeasurementUnits)
#include "tst_measurementunits.moc"
