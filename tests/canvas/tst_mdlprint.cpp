// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "PrintedPage.h"
#include "canvas/PictureSurface.h"
#include "canvas/PrintFit.h"
#include "canvas/mdlPrint.h"
#include "core/mdlConst.h"
#include "platform/CommonDialog.h"
#include "platform/ModalDialog.h"
#include "platform/PrintSetupDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <optional>

namespace {

// A canvas of w x h pixels with a pattern that shows any shift, flip or loss.
void Paint(PictureSurface& s, int w, int h)
{
    // The geometry covers the border as well, so twice the border width is added to leave exactly
    // w x h pixels to draw on.
    s.SetGeometryPixels(QRect(0, 0, w + 2 * s.BorderPixels(), h + 2 * s.BorderPixels()));
    s.PrepareDirectWrite();
    // The low byte follows x, the middle byte y and the high byte x ^ y, so pixel (3, 2) gets 21,
    // 10 and 1. A shifted, mirrored or cropped copy therefore differs from the canvas.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.SetPixelV(x, y, ((x * 7) & 0xFF) | (((y * 5) & 0xFF) << 8) | (((x ^ y) & 0xFF) << 16));
}

// 1440 twips and 72 points both make an inch.
constexpr double kTwipsPerPoint = 20;

} // namespace

// Checks printing from end to end: a painted canvas is printed into a PDF in the temporary
// directory, and ReadPage takes that file apart so that position, size and pixels can be compared.
// The printer from mdlPrint::Printer() is shared by the tests, so init() sets it up again before
// each one and cleanup() removes the dialog responders. Settings made in between, such as the
// orientation chosen in a dialog, stay in force until UsePdf() is called again.
class TestPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void printedSize_data();
    void printedSize();
    void printLandsTopLeftAtFittedSize_data();
    void printLandsTopLeftAtFittedSize();
    void setupChoicesCarryToPrint();
    void noPrinterOrFailedJobIsSilent();
    void setupOffersPdfFile();

private:
    // A small page, 70 x 90 mm with 5 mm margins: printable 60 x 80 mm.
    void UsePdf(const QString& name)
    {
        QPrinter& p = mdlPrint::Printer();
        p.setOutputFormat(QPrinter::PdfFormat);
        // An empty name has to stay empty, because joining it to the directory would give a path
        // and no longer stand for a printer with nowhere to print.
        p.setOutputFileName(name.isEmpty() ? QString() : dir.filePath(name));
        // Without full-page mode the painter's origin is the corner inside the margins, which is
        // where the tests expect x = 0, y = 0.
        p.setFullPage(false);
        // In twips the printable area is about 3402 x 4535, or just under 227 x 303 canvas pixels
        // at 15 twips each. The canvas sizes in the tests are chosen around these limits.
        p.setPageLayout(QPageLayout(QPageSize(QSizeF(70, 90), QPageSize::Millimeter), QPageLayout::Portrait,
                                    QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    }

    QTemporaryDir dir;
};

void TestPrint::initTestCase()
{
    mdlConst::PrepareApplication();
    // In an invalid directory filePath() gives empty names, so a failure here stops the run before
    // a test can print.
    QVERIFY(dir.isValid());
}

// Runs before each data row too, so a layout or file name left by an earlier test is replaced.
void TestPrint::init()
{
    // Every test prints into a file of its own, never to a real printer.
    UsePdf(QStringLiteral("unused.pdf"));
}

void TestPrint::cleanup()
{
    // The responders capture local variables of the test by reference and must be gone once it has
    // returned, also when it returned early from a failed check.
    CommonDialog::SetResponder({});
    ModalDialog::SetResponder({});
    CommonDialog1() = CommonDialog{};
}

void TestPrint::printedSize_data()
{
    // The column types must match the types in QFETCH exactly, hence the f suffix on the numbers
    // below.
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<QSizeF>("expected");
    // Printable area 11000 x 15000 twips throughout.
    QTest::newRow("fits: own size") << 2600.f << 2600.f << QSizeF(2600, 2600);
    // The width is 22000 / 11000 = 2 times too large, so the height is halved as well although it
    // would fit.
    QTest::newRow("twice as wide, equally high") << 22000.f << 15000.f << QSizeF(11000, 7500);
    QTest::newRow("exactly as wide: own size") << 11000.f << 9000.f << QSizeF(11000, 9000);
    QTest::newRow("exactly the page: own size") << 11000.f << 15000.f << QSizeF(11000, 15000);
    QTest::newRow("only taller: fills the height") << 5000.f << 30000.f << QSizeF(2500, 15000);
    // The ratios are 4 for the width and 2 for the height. The larger one is applied to both
    // sides: 44000 / 4 and 30000 / 4.
    QTest::newRow("both larger, width limits") << 44000.f << 30000.f << QSizeF(11000, 7500);
    // Here the ratios are 2 and 3, so the height decides. The expected width is divided in single
    // precision to match the result.
    QTest::newRow("both larger, height limits") << 22000.f << 45000.f << QSizeF(22000.f / 3.f, 15000);
    QTest::newRow("equal ratios: width rule fills the page") << 22000.f << 30000.f << QSizeF(11000, 15000);
    QTest::newRow("empty canvas") << 0.f << 0.f << QSizeF(0, 0);
}

void TestPrint::printedSize()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(QSizeF, expected);
    const QSizeF size = PrintedSize(w, h, 11000, 15000);
    QCOMPARE(size, expected);
    // Never enlarged, and the aspect ratio is kept.
    QVERIFY(size.width() <= w && size.height() <= h);
    // The empty row would divide zero by zero here.
    if (w > 0 && h > 0)
        QVERIFY(qAbs(size.width() / size.height() - double(w) / h) < 1e-6);
    // The ratios are single precision: results are single-precision numbers.
    QCOMPARE(double(float(size.height())), size.height());
    // No printable area: nothing to print on, and no division by zero.
    QCOMPARE(PrintedSize(w, h, 0, 15000), QSizeF());
    // QSizeF() is the invalid size -1 x -1, which differs from the 0 x 0 an empty canvas gives.
    QCOMPARE(PrintedSize(w, h, 11000, 0), QSizeF());
}

void TestPrint::printLandsTopLeftAtFittedSize_data()
{
    QTest::addColumn<int>("w"); // canvas pixels
    QTest::addColumn<int>("h");
    QTest::addColumn<int16_t>("scaleMode");
    QTest::addColumn<float>("x"); // twips
    QTest::addColumn<float>("y");

    const int16_t twips = PictureSurface::kScaleTwips;
    QTest::newRow("fits: own size at the corner") << 120 << 90 << twips << 0.f << 0.f;
    // 450 pixels are 6750 twips, about twice the printable width.
    QTest::newRow("too wide: shrunk to the width") << 450 << 100 << twips << 0.f << 0.f;
    QTest::newRow("too tall: shrunk to the height") << 100 << 600 << twips << 0.f << 0.f;
    // The same canvas as the too wide one, since the unit set on the canvas must not change the
    // printed size.
    QTest::newRow("in pixel units during a run") << 450 << 100 << PictureSurface::kScalePixels << 0.f << 0.f;
    QTest::newRow("placed at x, y") << 60 << 40 << twips << 300.f << 750.f;
}

void TestPrint::printLandsTopLeftAtFittedSize()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int16_t, scaleMode);
    QFETCH(float, x);
    QFETCH(float, y);

    const QString name = QStringLiteral("%1.pdf").arg(QTest::currentDataTag());
    UsePdf(name);
    PictureSurface canvas(QStringLiteral("Pic1"), 2);
    Paint(canvas, w, h);
    canvas.SetScaleMode(scaleMode);
    // Copies are passed so that the comparison after the call shows whether it changed its
    // position arguments.
    float px = x;
    float py = y;
    mdlPrint::PrintPictureToFit(canvas, px, py);
    QCOMPARE(px, x);
    QCOMPARE(py, y);

    const auto page = ReadPage(dir.filePath(name));
    QVERIFY(page);
    const QPageLayout layout = mdlPrint::Printer().pageLayout();
    // Both sizes are rounded to whole points, as 70 x 90 mm is about 198.4 x 255.1 points.
    QCOMPARE(page->media.toSize(), layout.fullRect(QPageLayout::Point).size().toSize());
    // The printable area as the device paints it, in points.
    const QPrinter& printer = mdlPrint::Printer();
    // Device pixels are whole numbers, so this can differ by part of a pixel from the exact
    // millimetres of the layout.
    const QRectF device = printer.pageRect(QPrinter::DevicePixel);
    const double pointsPerPixel = 72.0 / printer.resolution();
    const QRectF area(device.topLeft() * pointsPerPixel, device.size() * pointsPerPixel);
    QVERIFY(qAbs(area.width() - 170.08) < 0.1); // 60 mm
    // A canvas pixel is 15 twips, 1440 / 96, so 450 pixels give 6750.
    const QSizeF fit = PrintedSize(float(w * 15), float(h * 15), float(area.width() * kTwipsPerPoint),
                                   float(area.height() * kTwipsPerPoint));
    QCOMPARE(mdlPrint::PrintableAreaTwips(printer), area.size() * kTwipsPerPoint);
    // The position is counted from the corner of the printable area: 300 and 750 twips move the
    // picture 15 points right and 37.5 points down.
    const QRectF expected(area.left() + x / kTwipsPerPoint, area.top() + y / kTwipsPerPoint,
                          fit.width() / kTwipsPerPoint, fit.height() / kTwipsPerPoint);
    const auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
    QVERIFY2(near(page->placed.left(), expected.left()) && near(page->placed.top(), expected.top())
                 && near(page->placed.width(), expected.width()) && near(page->placed.height(), expected.height()),
             qPrintable(QStringLiteral("placed %1,%2 %3x%4, expected %5,%6 %7x%8")
                            .arg(page->placed.left())
                            .arg(page->placed.top())
                            .arg(page->placed.width())
                            .arg(page->placed.height())
                            .arg(expected.left())
                            .arg(expected.top())
                            .arg(expected.width())
                            .arg(expected.height())));
    // The whole canvas, pixel for pixel: no crop, no lossy compression.
    QCOMPARE(page->filter, QByteArray("FlateDecode"));
    // The stored image keeps the canvas resolution even when it is printed smaller, because
    // shrinking changes its placement and not its pixels.
    QCOMPARE(page->image, canvas.Image());
}

void TestPrint::setupChoicesCarryToPrint()
{
    // 300 x 200 pixels: wider than the portrait printable area, inside the landscape one.
    PictureSurface canvas(QStringLiteral("Pic1"), 2);
    Paint(canvas, 300, 200);
    const QPageLayout portrait = mdlPrint::Printer().pageLayout();
    QStringList seen;
    // The responder reads this by reference, so one responder first cancels and later accepts.
    bool pick = false;
    // The real set-up dialog, answered as a person would: landscape and OK, or Cancel.
    ModalDialog::SetResponder([&](QDialog& d) {
        // An unexpected dialog is rejected at once, so it cannot leave the test waiting. The int
        // keeps both returns of the lambda the same type.
        auto* setup = qobject_cast<PrintSetupDialog*>(&d);
        if (!setup)
            return int{QDialog::Rejected};
        seen << setup->windowTitle();
        for (const QPushButton* button : setup->findChildren<QPushButton*>())
            seen << button->text();
        // Landscape is chosen before Cancel too, otherwise the unchanged layout would not prove
        // that Cancel drops a choice.
        setup->optLandscape->click();
        if (pick)
            setup->accept();
        else
            setup->reject();
        return setup->result();
    });

    mdlPrint::PrintSetup(nullptr);
    QCOMPARE(CommonDialog1().Flags, 0x100054);
    QVERIFY(CommonDialog1().CancelError);
    QCOMPARE(seen, (QStringList{"Print Setup", "&Browse...", "OK", "Cancel"}));
    QCOMPARE(mdlPrint::Printer().pageLayout(), portrait);

    pick = true;
    mdlPrint::PrintSetup(nullptr);
    QCOMPARE(mdlPrint::Printer().pageLayout().orientation(), QPageLayout::Landscape);
    // QPageLayout keeps the page size apart from the orientation, so turning the page must leave
    // it at 70 x 90 mm.
    QCOMPARE(mdlPrint::Printer().pageLayout().pageSize(), portrait.pageSize());
    // Only the file name is set, because UsePdf() would put the layout back to portrait and undo
    // what the dialog did.
    mdlPrint::Printer().setOutputFileName(dir.filePath(QStringLiteral("landscape.pdf")));
    float x = 0;
    float y = 0;
    mdlPrint::PrintPictureToFit(canvas, x, y);
    const auto page = ReadPage(dir.filePath(QStringLiteral("landscape.pdf")));
    QVERIFY(page);
    QVERIFY(page->media.width() > page->media.height());
    // Now it fits: printed at its own size, 4500 x 3000 twips.
    QVERIFY(qAbs(page->placed.width() - 4500 / kTwipsPerPoint) < 0.01);
    // The landscape area is 80 x 60 mm, about 4535 x 3402 twips, so 4500 x 3000 just fits and
    // comes out as 225 x 150 points.
    QVERIFY(qAbs(page->placed.height() - 3000 / kTwipsPerPoint) < 0.01);
    QVERIFY(4500 > portrait.paintRect(QPageLayout::Millimeter).width() * 1440 / 25.4); // shrunk before
}

void TestPrint::noPrinterOrFailedJobIsSilent()
{
    PictureSurface canvas(QStringLiteral("Pic1"), 2);
    Paint(canvas, 40, 30);
    float x = 0;
    float y = 0;
    // What the toolkit falls back to when no printer is installed: a file without a name.
    UsePdf(QString());
    QString error;
    mdlPrint::PrintPictureToFit(canvas, x, y, &error);
    QVERIFY2(error.startsWith(QLatin1String("No printer is installed.")), qPrintable(error));
    QVERIFY(error.contains(mdlPrint::PdfPrinterName()));
    // A job that cannot be started.
    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
    mdlPrint::Printer().setOutputFileName(unwritable);
    // Cleared so that the message of the first failure cannot be taken for the second.
    error.clear();
    mdlPrint::PrintPictureToFit(canvas, x, y, &error);
    QVERIFY(!QFile::exists(unwritable));
    QCOMPARE(error, QStringLiteral("Cannot write the PDF file %1.").arg(unwritable));
    // An empty canvas prints nothing.
    PictureSurface empty(QStringLiteral("Pic1"), 2);
    UsePdf(QStringLiteral("empty.pdf"));
    mdlPrint::PrintPictureToFit(empty, x, y);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("empty.pdf"))));
    // The printer still works afterwards.
    UsePdf(QStringLiteral("after.pdf"));
    // The jobs before this one failed or printed nothing on the same shared printer, which must
    // still accept a new job.
    mdlPrint::PrintPictureToFit(canvas, x, y);
    const auto page = ReadPage(dir.filePath(QStringLiteral("after.pdf")));
    QVERIFY(page);
    QCOMPARE(page->image, canvas.Image());
}

void TestPrint::setupOffersPdfFile()
{
    // Nowhere to print, as on a machine without printers.
    UsePdf(QString());
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    QStringList printers;
    QList<CommonDialog::Kind> asked;
    QString proposed;
    // Starts as true, so the check below fails if the responder never runs.
    bool okWithoutFile = true;
    ModalDialog::SetResponder([&](QDialog& d) {
        auto* setup = qobject_cast<PrintSetupDialog*>(&d);
        if (!setup)
            return int{QDialog::Rejected};
        for (int i = 0; i < setup->cmbPrinter->count(); ++i)
            printers << setup->cmbPrinter->itemText(i);
        proposed = setup->txtPdfFile->text();
        setup->txtPdfFile->clear();
        okWithoutFile = setup->cmdOK->isEnabled();
        // Browse answers with a name; the suffix comes with the accept.
        CommonDialog::SetResponder([&](CommonDialog::Kind kind, CommonDialog& file) {
            asked << kind;
            file.FileName = chosen;
            return true;
        });
        // The click returns after the handler has finished, so the nested file dialog has been
        // answered by the time its responder is removed.
        QTest::mouseClick(setup->cmdBrowse, Qt::LeftButton);
        CommonDialog::SetResponder({});
        // The name chosen has no suffix. Accepting the dialog must add .pdf before the printer
        // gets it.
        setup->cmdOK->click();
        return setup->result();
    });
    const CommonDialog shared = CommonDialog1();
    mdlPrint::PrintSetup(nullptr);
    QCOMPARE(printers.constLast(), mdlPrint::PdfPrinterName());
    QVERIFY(proposed.endsWith(QLatin1String("Tesmar Gyrano.pdf")));
    QVERIFY(!okWithoutFile);
    QCOMPARE(asked, QList<CommonDialog::Kind>{CommonDialog::Kind::Save});
    // Browsing leaves the main window's dialog control as it was.
    QCOMPARE(CommonDialog1().Filter, shared.Filter);
    QCOMPARE(CommonDialog1().FileName, shared.FileName);
    QCOMPARE(mdlPrint::Printer().outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(mdlPrint::Printer().outputFileName(), chosen + QStringLiteral(".pdf"));

    // Print then goes there at once, with no dialog.
    PictureSurface canvas(QStringLiteral("Pic1"), 2);
    Paint(canvas, 40, 30);
    asked.clear();
    float x = 0;
    float y = 0;
    QString error;
    mdlPrint::PrintPictureToFit(canvas, x, y, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(asked.isEmpty());
    const auto page = ReadPage(chosen + QStringLiteral(".pdf"));
    QVERIFY(page);
    QCOMPARE(page->image, canvas.Image());

    // Opened again, the dialog shows the PDF file chosen.
    ModalDialog::SetResponder([&](QDialog& d) {
        auto* setup = qobject_cast<PrintSetupDialog*>(&d);
        // The text is taken over only while the PDF choice is active. Otherwise the old proposal
        // remains and the comparison at the end fails.
        if (setup && setup->PdfChosen())
            proposed = setup->txtPdfFile->text();
        d.reject();
        return int{QDialog::Rejected};
    });
    mdlPrint::PrintSetup(nullptr);
    QCOMPARE(proposed, QDir::toNativeSeparators(chosen + QStringLiteral(".pdf")));
}

QTEST_MAIN(TestPrint)
#include "tst_mdlprint.moc"
