// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"
#include "PrintedPage.h"
#include "TestSupport.h"
#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "core/TurnOffsetRing.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmRuns.h"
#include "platform/UserChoices.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <ctime>

namespace {

// Both constants carry a full alpha byte because QImage::pixel() reports 0xFF there for
// Format_RGB32, so whole QRgb values can be compared without masking.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Waits until the canvas shows the outline of the settings as they now stand.
bool WaitForOutline(frmMain& f)
{
    // Polls while the event loop runs, for up to 60,000 ms, and returns false on a timeout. The
    // current settings are read afresh at each poll, so a result for superseded settings does not
    // end the wait. With the outline switched off nothing would satisfy it, so call it only while
    // the outline is on.
    return QTest::qWaitFor(
        [&] {
            const auto shown = f.OutlineOnCanvas();
            return !f.OutlineWork().Busy() && shown && shown->settings == f.CurrentOutlineSettings();
        },
        60000);
}

// The canvas as the outline on screen marks it: black where it lies, white elsewhere.
QImage OutlineAsDrawing(frmMain& f)
{
    // The mask has the size and format of the drawing it will be compared with. The outline's own
    // image is only a patch that belongs at OutlineOrigin(), so its pixels are shifted by that
    // origin. A null patch has no rows and leaves the mask all white. Any alpha above 0 counts as
    // marked, whatever the colour.
    QImage mask(f.Pic().InnerWidthPixels(), f.Pic().InnerHeightPixels(), QImage::Format_RGB32);
    mask.fill(kWhite);
    const QImage& outline = f.PicBox->OutlineImage();
    const QPoint origin = f.PicBox->OutlineOrigin();
    for (int y = 0; y < outline.height(); ++y)
        for (int x = 0; x < outline.width(); ++x)
            if (qAlpha(outline.pixel(x, y)) != 0)
                mask.setPixel(origin.x() + x, origin.y() + y, kBlack);
    return mask;
}

// Counts unequal pixels, or gives -1 for images of different sizes, so that a comparison with 0
// fails in that case too. Alpha takes part in the comparison, which is why callers convert both
// sides to Format_RGB32 first.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// CPU time used by the calling thread alone, in milliseconds: 2 s and 500,000 ns give 2000.5. Time
// spent asleep or used by other threads is not counted, so only differences taken on the same
// thread mean anything.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every one begins
// with the outline switched on. The fixture and the temporary folder are shared by them all, so
// files left in the folder need names of their own.
class TestMainOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init()
    {
        MainWindowFixture::IsolateUserChoices();
        // Set each time because the choice outlasts a window: a test that ends with the outline
        // switched off would otherwise hand that on to the next one.
        UserChoices::SetShowOutline(true);
        QVERIFY(dir.isValid());
    }
    void cleanup()
    {
        // Done here and not only at the end of a test, because a failed check returns from the
        // test early and would leave the worker setting changed for those that follow.
        TurnOffsetRing::SetWorkersForRun(-1);
        fixture.TearDown();
    }
    void outlineIsTheNextRun_data();
    void outlineIsTheNextRun();
    void neverPartOfTheDrawing();
    void followsEveryChange();
    void hiddenWhileRunDraws();
    void drawnCurveShowsAsDrawn();
    void readableOverAnyPicture_data();
    void readableOverAnyPicture();
    void pastRunUsedAgainShowsAtOnce();
    void followsPointerInNewPosition();
    void menuItemIsRememberedAcrossStarts();
    void newestSettingsWin();
    void interfaceThreadStaysFree();

private:
    MainWindowFixture fixture;
    QTemporaryDir dir;
};

// Each row is one set of settings for which outline and run must agree pixel for pixel. They cover
// a negative r, pens wider than one pixel, centres near or beyond the edges, and a run without
// workers. For the centre at x = -70, R + r is 60 + 45 = 105, more than the 70 by which it lies
// off the left edge.
void TestMainOutline::outlineIsTheNextRun_data()
{
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("level"); // HScroll1, or 0 to keep the start-up's GraphicLevel 1
    QTest::addColumn<int>("pen");
    QTest::addColumn<int>("workers");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("start-up settings") << 50 << 32 << 10 << 0 << 1 << -1 << QPoint(232, 136);
    QTest::newRow("r = 0 draws as 10") << 50 << 0 << 10 << 16 << 1 << -1 << QPoint(232, 136);
    QTest::newRow("rolling inside") << 120 << -50 << 25 << 8 << 1 << -1 << QPoint(200, 120);
    QTest::newRow("largest, off the corner") << 149 << 80 << 30 << 12 << 1 << -1 << QPoint(20, 250);
    QTest::newRow("no workers") << 90 << 35 << 12 << 10 << 1 << 0 << QPoint(232, 136);
    QTest::newRow("pen 2") << 70 << 25 << 5 << 12 << 2 << -1 << QPoint(232, 136);
    QTest::newRow("pen 9 clipped at the edges") << 149 << -61 << 30 << 14 << 9 << -1 << QPoint(3, 266);
    QTest::newRow("pen 4, centre off the canvas") << 60 << 45 << 0 << 16 << 4 << -1 << QPoint(-70, 130);
    QTest::newRow("a single point, R + r = 0") << 30 << -30 << 0 << 16 << 5 << -1 << QPoint(100, 100);
    // Here both pictures are expected to be blank. The wait still needs an outline on record for
    // these settings, even if it has no pixel to show.
    QTest::newRow("missing the canvas") << 10 << 5 << 0 << 16 << 3 << -1 << QPoint(900, 900);
}

void TestMainOutline::outlineIsTheNextRun()
{
    QFETCH(int, R);
    QFETCH(int, r);
    QFETCH(int, d);
    QFETCH(int, level);
    QFETCH(int, pen);
    QFETCH(int, workers);
    QFETCH(QPoint, centre);
    // Set before the window starts, because the start-up already sets an outline going.
    TurnOffsetRing::SetWorkersForRun(workers);
    frmMain& f = fixture.StartUp();
    f.HScroll2->setValue(R);
    f.HScroll3->setValue(r);
    f.HScroll4->setValue(d);
    if (level != 0)
        f.HScroll1->setValue(level);
    f.Text1->setText(QString::number(pen));
    // The centre is written straight into App() without using a control, so UpdateOutline is
    // called by hand to take it up.
    App().CenterX = centre.x();
    App().CenterY = centre.y();
    f.UpdateOutline();
    QVERIFY(WaitForOutline(f));
    // Copied before the run, since the outline is taken off the canvas while a run draws. The
    // blank check that follows ensures that the pixels found later come from this run alone.
    const QImage outline = OutlineAsDrawing(f);
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));

    f.cmdStart->click();
    const QImage drawn = f.Pic1().PersistentImage().convertToFormat(QImage::Format_RGB32);
    // The mask is black on white, so this holds only while the pen is black and the canvas white,
    // as they are after start-up.
    QCOMPARE(DifferingPixels(outline, drawn), 0);
    // Afterwards it shows the same curve again: the next run would draw it there.
    QVERIFY(WaitForOutline(f));
    QCOMPARE(DifferingPixels(OutlineAsDrawing(f), drawn), 0);
}

void TestMainOutline::neverPartOfTheDrawing()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QVERIFY(WaitForOutline(f));
    // Without an outline actually on screen the checks below would pass and prove nothing.
    QVERIFY(!f.PicBox->OutlineImage().isNull());
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
    QVERIFY(IsBlank(f.Pic().PersistentImage()));
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(App().HistoryCount, 0);
    QVERIFY(!f.mnuEditUndo->isEnabled());
    QVERIFY(f.ShadowOf(f.Pic1()).Runs().empty());

    // Saved, exported and printed with the outline on, then exported again with it off.
    const QString bmp = dir.filePath(QStringLiteral("outline.bmp"));
    // The answer has to be in place before the command is triggered, because the command asks for
    // the file name while it runs.
    fixture.AnswerFile(bmp);
    f.mnuFileSaveAs->trigger();
    QCOMPARE(PictureFile::Load(bmp).convertToFormat(QImage::Format_RGB32), f.Pic1().PersistentImage());
    QVERIFY(IsBlank(PictureFile::Load(bmp).convertToFormat(QImage::Format_RGB32)));

    const QString pdf = dir.filePath(QStringLiteral("outline.pdf"));
    // The printer is pointed at a file first, so that the page can be read back and compared with
    // the canvas.
    mdlPrint::Printer().setOutputFileName(pdf);
    f.mnuFilePrint->trigger();
    const auto page = ReadPage(pdf);
    QVERIFY(page);
    QCOMPARE(page->image, f.Pic1().Image());

    const QString svg = dir.filePath(QStringLiteral("outline.svg"));
    fixture.AnswerFile(svg);
    f.mnuFileExport->trigger();
    const QByteArray withOutline = ReadAll(svg);
    f.mnuToolsShowOutline->trigger();
    QVERIFY(f.PicBox->OutlineImage().isNull());
    // The first export is removed so that its bytes cannot be read again and pass for the second
    // one if that writes nothing.
    QFile::remove(svg);
    f.mnuFileExport->trigger();
    QVERIFY(!withOutline.isEmpty());
    QCOMPARE(withOutline, ReadAll(svg));
    QCOMPARE(App().HistoryCount, 0);
}

void TestMainOutline::followsEveryChange()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QVERIFY(WaitForOutline(f));
    // Each change gives an outline of its own, for the settings it leaves.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a bar", [&] { f.HScroll2->setValue(80); }},
        {"the offset bar", [&] { f.HScroll4->setValue(25); }},
        {"the graphic level", [&] { f.HScroll1->setValue(9); }},
        {"the pen width", [&] { f.BtnEnh1->click(); }},
        {"the pen width emptied", [&] { f.Text1->clear(); }},
        {"Center picture",
         [&] {
             App().CenterX = 30;
             f.mnutoolsPositionCenter->trigger();
         }},
        {"a custom position",
         [&] {
             // Takes the dialog's place: it writes the new centre itself and accepts, as a user
             // would. It stays in force until replaced, so the next change clears it.
             fixture.modalAnswer = [](QDialog& d) {
                 App().CenterX = 100;
                 App().CenterY = 60;
                 d.accept();
                 return int{QDialog::Accepted};
             };
             f.mnuToolsPositionCustom->trigger();
         }},
        {"the canvas size",
         [&] {
             fixture.modalAnswer = {};
             // Both surfaces get the same new size, because the outline lies on one and the runs
             // are kept in the other. Their positions stay as they were.
             for (PictureSurface* s : {&f.Pic(), &f.Pic1()})
                 s->SetGeometryPixels(QRect(s->GeometryPixels().topLeft(), QSize(140, 90)));
         }},
        {"a loaded picture",
         [&] {
             // A failure here leaves only this lambda. It is recorded, and the loop below carries
             // on with its own checks.
             QVERIFY(
                 fixture.LoadPlainPicture(f, dir.filePath(QStringLiteral("plain.bmp")), QSize(300, 200), 0xFF203040));
         }},
        {"the pen colour",
         [&] {
             // A pen of the outline's own colour moves it to another.
             ColorsForm().GetColors(0xFFE500);
             ColorsForm().cmdApply_Click();
         }},
    };
    for (const auto& [what, change] : changes) {
        // A copy, since the outline on the canvas is replaced by the change.
        const OutlineSettings before = f.OutlineOnCanvas()->settings;
        change();
        QVERIFY2(WaitForOutline(f), what);
        QVERIFY2(f.OutlineOnCanvas()->settings != before, what);
        // What is shown is what these settings give, computed afresh here.
        const auto fresh = ComputeOutline(f.CurrentOutlineSettings(), {});
        // The origin is compared as well as the image: the image is only a patch, and the same
        // patch in another place would be a wrong outline.
        QVERIFY2(fresh && fresh->image == f.PicBox->OutlineImage() && fresh->origin == f.PicBox->OutlineOrigin(), what);
    }
    QCOMPARE(f.OutlineOnCanvas()->settings.colour, OutlineColour(f.PicPenColor().BackColor(), f.Pic1().BackColor()));
}

void TestMainOutline::hiddenWhileRunDraws()
{
    frmMain& f = fixture.StartUp();
    f.HScroll1->setValue(16);
    QVERIFY(WaitForOutline(f));
    int turns = 0;
    bool shownDuringRun = false;
    // Installed after the first outline has arrived, so that only the run's turns are counted. The
    // flag keeps a true value once set, so a single turn with the outline visible is enough to
    // fail. The hook refers to local variables and must be removed before they go.
    EventPump::SetHook([&] {
        ++turns;
        shownDuringRun = shownDuringRun || !f.PicBox->OutlineImage().isNull();
        // A change between turns does not bring it back before the run ends.
        if (turns == 3)
            f.HScroll4->setValue(20);
    });
    f.cmdStart->click();
    EventPump::SetHook({});
    // Graphic level 16 gives 16 turns, one call of the hook for each. The click returns only when
    // the run is over, so the count is final here.
    QCOMPARE(turns, 16);
    QVERIFY(!shownDuringRun);
    QVERIFY(WaitForOutline(f));
    // The offset set during the third turn was not lost: it is taken up once the run has ended.
    QCOMPARE(f.OutlineOnCanvas()->settings.innerOffset, int16_t{20});
    QVERIFY(!f.PicBox->OutlineImage().isNull());
}

// Pixels of image in colour, a margin of width left out all round.
int CountOf(const QImage& image, QRgb colour, int margin = 0)
{
    // Setting the top byte on both sides makes alpha irrelevant, so 0x00FF0000 matches 0xFFFF0000.
    // A margin of 2 on a 10 by 10 image leaves 6 by 6 pixels; a margin that covers the image gives
    // 0.
    int n = 0;
    for (int y = margin; y < image.height() - margin; ++y)
        for (int x = margin; x < image.width() - margin; ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
    return n;
}

// Pixels of the canvas on screen, border left out, in the given colour.
int ShownPixelsOf(frmMain& f, QRgb colour)
{
    // Grabs the widget as painted, with the outline over the drawing, where PersistentImage()
    // holds the drawing alone. The border is left out so that its colours are not counted.
    return CountOf(f.PicBox->grab().toImage().convertToFormat(QImage::Format_RGB32), colour, f.Pic().BorderPixels());
}

void TestMainOutline::drawnCurveShowsAsDrawn()
{
    frmMain& f = fixture.StartUp();
    f.HScroll1->setValue(16);
    QVERIFY(WaitForOutline(f));
    const QRgb outlineColour = f.OutlineOnCanvas()->settings.colour;
    QVERIFY(ShownPixelsOf(f, outlineColour) > 0);
    f.cmdStart->click();
    QVERIFY(WaitForOutline(f));
    // The outline of the same settings lies on the curve just drawn: the curve shows in its pen.
    QVERIFY(!f.PicBox->OutlineImage().isNull());
    // The outline image is still there, yet none of its colour is visible: painting leaves it out
    // where it meets the curve already drawn. The black count then shows that the curve itself is
    // complete on screen.
    QCOMPARE(ShownPixelsOf(f, outlineColour), 0);
    QCOMPARE(ShownPixelsOf(f, kBlack), CountOf(f.Pic1().PersistentImage(), kBlack));
    // New settings show where the next run would draw, over the old curve too.
    f.HScroll4->setValue(20);
    QVERIFY(WaitForOutline(f));
    QVERIFY(ShownPixelsOf(f, outlineColour) > 0);
    // Clear brings the whole outline back.
    const int beforeClear = ShownPixelsOf(f, outlineColour);
    f.cmdClear_Click();
    // Retried, because the outline may be repainted only after further events. The count has to
    // grow, since the parts hidden by the old curve come into view.
    QTRY_VERIFY(ShownPixelsOf(f, outlineColour) > beforeClear);
}

void TestMainOutline::readableOverAnyPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("a cyan picture") << "cyan";
    QTest::newRow("the outline's own colour") << "outline";
    QTest::newRow("a black picture") << "black";
    QTest::newRow("a photograph-like sweep of every hue and shade") << "sweep";
}

// Wherever the outline lies on a loaded picture, it stands out from the pixel under it.
void TestMainOutline::readableOverAnyPicture()
{
    QFETCH(QString, picture);
    frmMain& f = fixture.StartUp();
    QVERIFY(WaitForOutline(f));
    // Made opaque so that a picture filled with it equals the loaded picture, pixel for pixel, in
    // the comparison below.
    const QRgb own = f.OutlineOnCanvas()->settings.colour | 0xFF000000u;
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = qRgb(0, 255, 255);
            // Cyan stands unless a row names another picture. In the sweep, hue runs from 0 to 358
            // across the width, saturation falls from 255 to 56 down the height, and brightness
            // drops from 255 to 59 in bands of 50 rows.
            if (picture == QLatin1String("outline"))
                c = own;
            else if (picture == QLatin1String("black"))
                c = qRgb(0, 0, 0);
            else if (picture == QLatin1String("sweep"))
                c = QColor::fromHsv(x * 359 / image.width(), 255 - y * 200 / image.height(),
                                    255 - (y % 50) * 4).rgb();
            image.setPixel(x, y, c);
        }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    QVERIFY(image.save(path, "BMP"));
    fixture.AnswerFile(path);
    f.mnuLoad->trigger();
    QCOMPARE(f.Pic1().PersistentImage(), image);
    // Waited for again after the load, as the picture under the outline has changed. The grab
    // below must show the two together.
    QVERIFY(WaitForOutline(f));
    const QImage shown = f.PicBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& outline = f.PicBox->OutlineImage();
    const QPoint origin = f.PicBox->OutlineOrigin();
    const int b = f.Pic().BorderPixels();
    const auto luma = [](QRgb c) { return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000; };
    int checked = 0;
    for (int y = 0; y < outline.height(); ++y)
        for (int x = 0; x < outline.width(); ++x) {
            // Outline pixels are moved to canvas coordinates to read the picture, and by the
            // border width as well to read the grabbed widget. Pixels that are partly transparent,
            // or lie outside the picture, are not judged.
            const QPoint at = origin + QPoint(x, y);
            if (qAlpha(outline.pixel(x, y)) != 255 || !image.rect().contains(at))
                continue;
            const QRgb under = image.pixel(at);
            const QRgb seen = shown.pixel(at + QPoint(b, b));
            // The sum of the three channel differences, from 0 for equal colours to 765 for black
            // against white. Pure red over black gives 255 and passes the limit of 160.
            const int apart = std::abs(qRed(seen) - qRed(under)) + std::abs(qGreen(seen) - qGreen(under))
                              + std::abs(qBlue(seen) - qBlue(under));
            QVERIFY2(apart >= 160 || std::abs(luma(seen) - luma(under)) >= 100,
                     qPrintable(QStringLiteral("at %1,%2: %3 over %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(seen, 0, 16)
                                    .arg(under, 0, 16)));
            ++checked;
        }
    // Guards against a pass in which hardly any outline pixel was looked at.
    QVERIFY(checked > 100);
}

void TestMainOutline::pastRunUsedAgainShowsAtOnce()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    f.Text1->setText(QStringLiteral("3"));
    App().CenterX = 120;
    App().CenterY = 90;
    f.cmdStart->click();
    const QImage drawn = f.Pic1().PersistentImage().convertToFormat(QImage::Format_RGB32);
    // Radius, pen width and centre are all moved away from those of the run, so that using it
    // again has each of them to bring back.
    f.HScroll2->setValue(100);
    f.Text1->setText(QStringLiteral("1"));
    f.mnutoolsPositionCenter->trigger();
    QVERIFY(WaitForOutline(f));

    frmRuns& runs = RunsForm();
    runs.ShowOwnedBy(&f);
    // The run has to be in the list and made the current item before Use is pressed, since that
    // acts on the chosen run.
    QTRY_COMPARE(runs.lstRuns->topLevelItemCount(), 1);
    runs.lstRuns->setCurrentItem(runs.lstRuns->topLevelItem(0));
    runs.cmdUse_Click();
    // The centre comes back too, and with it the outline of exactly that run.
    QVERIFY(WaitForOutline(f));
    QCOMPARE(DifferingPixels(OutlineAsDrawing(f), drawn), 0);
    runs.cmdClose_Click();
}

void TestMainOutline::followsPointerInNewPosition()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QVERIFY(WaitForOutline(f));
    const QPoint centre(App().CenterX, App().CenterY);
    f.mnuToolsPositionNew->trigger();
    const int b = f.Pic().BorderPixels();
    // The first and last points differ by one pixel, so even a small movement must be followed.
    // The last is also where the click comes later, so the outline copied after the loop belongs
    // to that spot.
    for (const QPoint at : {QPoint(60, 50), QPoint(300, 200), QPoint(61, 50)}) {
        QTest::mouseMove(f.PicBox, at + QPoint(b, b));
        QVERIFY(WaitForOutline(f));
        QCOMPARE(QPoint(f.OutlineOnCanvas()->settings.centreX, f.OutlineOnCanvas()->settings.centreY), at);
        // The centre itself waits for the click.
        QCOMPARE(QPoint(App().CenterX, App().CenterY), centre);
    }
    // The click puts the curve where the outline showed it.
    const QImage shown = OutlineAsDrawing(f);
    QTest::mouseClick(f.PicBox, Qt::LeftButton, {}, QPoint(61, 50) + QPoint(b, b));
    QCOMPARE(QPoint(App().CenterX, App().CenterY), QPoint(61, 50));
    QVERIFY(WaitForOutline(f));
    f.cmdStart->click();
    // The outline copied before the click is compared with the run drawn after it, which ties what
    // the pointer showed to what was drawn.
    QCOMPARE(DifferingPixels(shown, f.Pic1().PersistentImage().convertToFormat(QImage::Format_RGB32)), 0);
    // Out of the mode the pointer no longer moves it.
    QTest::mouseMove(f.PicBox, QPoint(200, 100));
    QVERIFY(WaitForOutline(f));
    QCOMPARE(QPoint(f.OutlineOnCanvas()->settings.centreX, f.OutlineOnCanvas()->settings.centreY), QPoint(61, 50));
}

void TestMainOutline::menuItemIsRememberedAcrossStarts()
{
    frmMain& f = fixture.StartUp();
    QVERIFY(f.mnuToolsShowOutline->isCheckable());
    QVERIFY(f.mnuToolsShowOutline->isChecked());
    // Its access key is the only one of its kind in the Tools menu.
    QMenu* tools = nullptr;
    for (QAction* a : f.menuBar()->actions())
        if (a->text() == QStringLiteral("&Tools"))
            tools = a->menu();
    QVERIFY(tools);
    QList<QChar> keys;
    // Collects the letter after the first ampersand in each entry, in lower case because access
    // keys ignore case: "Sa&ve" would give v. Separators and entries without an ampersand are
    // passed over. The item's own letter is in the list, so a count of 1 means that no other entry
    // shares it.
    for (QAction* a : tools->actions()) {
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        if (!a->isSeparator() && amp >= 0)
            keys << a->text().at(amp + 1).toLower();
    }
    const QChar own = f.mnuToolsShowOutline->text().at(f.mnuToolsShowOutline->text().indexOf(QLatin1Char('&')) + 1);
    QCOMPARE(keys.count(own.toLower()), 1);

    MainWindowFixture::QuickSettings(f);
    QVERIFY(WaitForOutline(f));
    f.mnuToolsShowOutline->trigger();
    QVERIFY(!f.mnuToolsShowOutline->isChecked());
    QVERIFY(f.PicBox->OutlineImage().isNull());
    // Nothing is asked of the outline's worker, so nothing can arrive.
    f.HScroll2->setValue(90);
    // Lets anything queued by the change run first, so that a computation started late would be
    // noticed.
    QCoreApplication::processEvents();
    QVERIFY(!f.OutlineWork().Busy());
    QVERIFY(f.PicBox->OutlineImage().isNull());

    // A second start on the same fixture has to find the choice stored by the first. Only the new
    // window is used from here on.
    frmMain& again = fixture.StartUp();
    QVERIFY(!again.mnuToolsShowOutline->isChecked());
    QCoreApplication::processEvents();
    QVERIFY(!again.OutlineWork().Busy());
    QVERIFY(again.PicBox->OutlineImage().isNull());
    again.mnuToolsShowOutline->trigger();
    QVERIFY(WaitForOutline(again));
    QVERIFY(!again.PicBox->OutlineImage().isNull());
    QVERIFY(UserChoices::ShowOutline());
}

void TestMainOutline::newestSettingsWin()
{
    frmMain& f = fixture.StartUp();
    QVERIFY(WaitForOutline(f));
    // Watched only after the first outline has arrived, so that its signal is not counted.
    QSignalSpy ready(&f.OutlineWork(), &OutlineComputer::Ready);
    // The largest first, then a drag of the bar through many values.
    f.HScroll2->setValue(149);
    f.HScroll3->setValue(80);
    f.HScroll4->setValue(30);
    for (int v = 80; v >= 40; --v)
        f.HScroll3->setValue(v);
    QVERIFY(WaitForOutline(f));
    // The bar moves with no event handling in between, and of all those settings only the last may
    // report a result. A signal for a superseded value would make the count larger.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(f.OutlineOnCanvas()->settings.secondRadius, int16_t{40});
}

void TestMainOutline::interfaceThreadStaysFree()
{
    frmMain& f = fixture.StartUp();
    QVERIFY(WaitForOutline(f));
    // The largest outline: while it is computed the interface thread spends almost nothing.
    const double start = ThreadCpuMs();
    f.HScroll2->setValue(149);
    f.HScroll3->setValue(80);
    f.HScroll4->setValue(30);
    // Checked before any event is handled: the change itself must have set the work going, and it
    // must not have been done on this thread before the call returned.
    QVERIFY(f.OutlineWork().Busy());
    // Keys and clicks are handled meanwhile.
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    // The typed width changes the settings again, so the wait that follows is for the outline with
    // pen 3.
    QTest::keyClicks(f.Text1, QStringLiteral("3"));
    QCOMPARE(f.Text1->text(), QStringLiteral("3"));
    QVERIFY(WaitForOutline(f));
    const double spent = ThreadCpuMs() - start;
    // Against the same outline computed here without workers, so that a slower build or
    // a busy machine moves both sides alike.
    TurnOffsetRing::SetWorkersForRun(0);
    // With no workers the whole computation is charged to this thread, so its CPU clock measures
    // all of it. The callback always returns false, so the computation is not told to stop early.
    const double computing = ThreadCpuMs();
    QVERIFY(ComputeOutline(f.OutlineOnCanvas()->settings, [] { return false; }));
    const double alone = ThreadCpuMs() - computing;
    TurnOffsetRing::SetWorkersForRun(-1);
    // If the computation takes 80 ms here, the interface thread must have used less than 40 ms,
    // including its event handling, painting and polling during the wait.
    QVERIFY2(spent < alone / 2,
             qPrintable(QStringLiteral("%1 ms on the interface thread, %2 ms to compute it").arg(spent).arg(alone)));
}

QTEST_MAIN(TestMainOutline)
#include "tst_frmmain_outline.moc"
