// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"

#include "dialogs/frmAbout.h"
#include "dialogs/frmColors.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

namespace {
// A caption as painted: its text colour on the background it is painted on.
struct Painted {
    QString what;
    QColor text;
    QColor background;
};

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), light(0xEE, 0xEE, 0xEE);
    for (auto [role, colour] : {std::pair{QPalette::Window, window},
                                {QPalette::WindowText, light},
                                {QPalette::Base, base},
                                {QPalette::Text, light},
                                {QPalette::Button, window},
                                {QPalette::ButtonText, light}})
        p.setColor(role, colour);
    return p;
}

// Text on a widget's own fill, or on the nearest ancestor that fills its background.
QColor FillBehind(const QWidget* w)
{
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a->autoFillBackground() || a->isWindow())
            return a->palette().color(QPalette::Window);
    return {};
}

QList<Painted> Captions(const QWidget& window)
{
    QList<Painted> painted;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = QStringLiteral("%1 %2 \"%3\"").arg(window.objectName(), w->metaObject()->className());
        if (auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty())
            painted << Painted{name.arg(label->text()), w->palette().color(QPalette::WindowText), FillBehind(w)};
        else if (auto* box = qobject_cast<const QGroupBox*>(w); box && !box->title().isEmpty())
            painted << Painted{name.arg(box->title()), w->palette().color(QPalette::WindowText), FillBehind(w)};
        else if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            painted << Painted{name.arg(w->objectName()), w->palette().color(QPalette::Text),
                               w->palette().color(QPalette::Base)};
        else if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
            painted << Painted{name.arg(button->text()), w->palette().color(QPalette::ButtonText),
                               w->palette().color(QPalette::Button)};
    }
    return painted;
}
} // namespace

class TestDarkTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { QApplication::setPalette(m_light); }
    void cleanup() { fixture.TearDown(); }
    void textFixedWithBackground();

private:
    // The main window's, the Colors window's and the About box's captions under the palette.
    QList<Painted> Build(const QPalette& palette);

    MainWindowFixture fixture;
    QPalette m_light;
};

void TestDarkTheme::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    mdlConst::PrepareApplication();
    m_light = QApplication::style()->standardPalette();
}

QList<Painted> TestDarkTheme::Build(const QPalette& palette)
{
    fixture.TearDown();
    QApplication::setPalette(palette);
    frmMain& f = fixture.StartUp();
    frmAbout about(&f);
    return Captions(f) + Captions(ColorsForm()) + Captions(about);
}

// Where the design fixes a background, the text on it looks the same in every theme; where
// the theme gives the background, it gives the text too.
void TestDarkTheme::textFixedWithBackground()
{
    const QList<Painted> light = Build(m_light);
    const QList<Painted> dark = Build(DarkPalette());
    QCOMPARE(dark.size(), light.size());
    int fixed = 0;
    for (qsizetype i = 0; i < light.size(); ++i) {
        QCOMPARE(dark[i].what, light[i].what);
        if (dark[i].background == light[i].background) {
            ++fixed;
            QVERIFY2(dark[i].text == light[i].text, qPrintable(dark[i].what));
        } else {
            QVERIFY2(dark[i].text == DarkPalette().color(QPalette::WindowText)
                         || dark[i].text == DarkPalette().color(QPalette::Text),
                     qPrintable(dark[i].what));
        }
    }
    // The bands' captions, the part boxes' labels and the white text boxes at least.
    QVERIFY(fixed > 10);
}

QTEST_MAIN(TestDarkTheme)
#include "tst_darktheme.moc"
