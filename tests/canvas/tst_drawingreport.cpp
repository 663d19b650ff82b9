// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "mainwindow/MainWindowFixture.h"

#include "canvas/DrawingReport.h"
#include "canvas/ReportCommand.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using Kind = CommonDialog::Kind;

// The report a history of these records gives: each record, then CR LF.
QByteArray Lines(const QStringList& records)
{
    QByteArray bytes;
    for (const QString& r : records)
        bytes += r.toLatin1() + "\r\n";
    return bytes;
}

// Both ends are included and slot 0 is the spare one, so the first run is record 1. The strings
// are copied into a new list, so a result taken before an undo can still be compared after the
// redo.
QStringList Records(int first, int last)
{
    QStringList records;
    for (int i = first; i <= last; ++i)
        records << App().History.at(i);
    return records;
}
} // namespace

// Tests of the drawing report at three levels: the bytes made from a history, the file written
// from them, and the save command with its dialog and message box. The command tests either drive
// the main window through the fixture or fill the application's history by hand and install their
// own responders. History, common dialog and responders are shared by the whole process, so each
// test sets up what it relies on.
class TestDrawingReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init()
    {
        // Replacing the pointer deletes the previous folder with its files, so tests that list the
        // folder see just what they wrote themselves.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        // This also runs after tests that never started the window, and after each data row.
        fixture.TearDown();
        // Responders of a single test may hold its locals; no box may wait for a person.
        MessageBox::SetResponder([](const MessageBox::Request&) { return MessageBox::kOk; });
    }
    void reportBytes_data();
    void reportBytes();
    void emptyHistoryAsksNothing();
    void reportFollowsUndoAndRedo();
    void clearUndoRedoGivesOneEmptyLine();
    void secondReportReplacesFirst();
    void neverProposesThePicture();
    void cancelOrNoNameWritesNothing();
    void failedWriteKeepsOldReport_data();
    void failedWriteKeepsOldReport();
    void reportIntoReadOnlyFolder();

private:
    void Run(frmMain& f) { QTest::mouseClick(f.cmdStart, Qt::LeftButton); }
    // The name is joined to the folder without creating or checking anything, so it may name a
    // file that must not appear.
    QString Path(const QString& name) const { return dir->filePath(name); }

    MainWindowFixture fixture;
    std::unique_ptr<QTemporaryDir> dir; // one per test
};

void TestDrawingReport::reportBytes_data()
{
    QTest::addColumn<QStringList>("history"); // index 0 is the spare slot
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");

    const QString record = QStringLiteral("Radius of the first circle: 50; Radius of the second circle: 32");
    QTest::newRow("one record, CR LF after it") << QStringList{QString(), record} << 1 << Lines({record});
    // The text in slot 0 must not reach the report, which starts at index 1.
    QTest::newRow("records 1..count in order")
        << QStringList{QStringLiteral("spare"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << 3
        << QByteArray("a\r\nb\r\nc\r\n");
    // The history holds a second record, but the count of 1 ends the report after "a".
    QTest::newRow("only up to the count")
        << QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")} << 1 << QByteArray("a\r\n");
    QTest::newRow("an empty record is an empty line") << QStringList{QString(), QString()} << 1 << QByteArray("\r\n");
    QTest::newRow("no records, no bytes") << QStringList{QString()} << 0 << QByteArray();
    QTest::newRow("a negative count gives nothing")
        << QStringList{QString(), QStringLiteral("a")} << -1 << QByteArray();
    // U+00E9 fits in Latin-1 and becomes the single byte E9; the euro sign, U+20AC, does not fit
    // and becomes a question mark.
    QTest::newRow("single-byte code page")
        << QStringList{QString(), QStringLiteral("caf\u00e9 \u20ac")} << 1 << QByteArray("caf\xe9 ?\r\n");
}

void TestDrawingReport::reportBytes()
{
    QFETCH(QStringList, history);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    QCOMPARE(DrawingReport::ReportBytes(QVector<QString>(history.begin(), history.end()), count), expected);
}

void TestDrawingReport::emptyHistoryAsksNothing()
{
    frmMain& f = fixture.StartUp();
    // A name stands ready, so if the command did ask, the dialog would be recorded and the file
    // would appear, failing the checks at the end.
    fixture.AnswerFile(Path(QStringLiteral("never.txt")));
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    // Undoing the only run empties the history again.
    MainWindowFixture::QuickSettings(f);
    Run(f);
    f.mnuEditUndo->trigger();
    QCOMPARE(App().HistoryCount, 0);
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QVERIFY(fixture.dialogs.isEmpty());
    QVERIFY(fixture.boxes.isEmpty());
    QVERIFY(!QFile::exists(Path(QStringLiteral("never.txt"))));
}

void TestDrawingReport::reportFollowsUndoAndRedo()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    // A different scroll bar value before each run sets the runs apart, so a lost or swapped
    // record can show in the comparison.
    const int radii[] = {30, 60, 90};
    for (int radius : radii) {
        f.HScroll2->setValue(radius);
        Run(f);
    }
    QCOMPARE(App().HistoryCount, 3);
    const QStringList all = Records(1, 3);

    // The dialog is set up for a text file, with the platform's own title.
    CommonDialog1().DialogTitle = QStringLiteral("left over");
    const QString path = Path(QStringLiteral("report")); // used as given, no extension added
    // This answer serves all three saves below, which therefore write to the same file.
    fixture.AnswerFile(path);
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QCOMPARE(fixture.dialogs, (QList<Kind>{Kind::Save}));
    QCOMPARE(CommonDialog1().CancelError, true);
    QCOMPARE(CommonDialog1().DialogTitle, QString());
    QCOMPARE(CommonDialog1().Filter, QStringLiteral("Text files (*.txt) | *.txt"));
    QCOMPARE(ReadAll(path), Lines(all));

    // The count drops from 3 to 2, so the report must end after the second record; redo must bring
    // the third back unchanged.
    f.mnuEditUndo->trigger();
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QCOMPARE(ReadAll(path), Lines(all.mid(0, 2)));
    f.mnuEditRedo->trigger();
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QCOMPARE(ReadAll(path), Lines(all));
    QCOMPARE(Records(1, 3), all);
    QVERIFY(fixture.boxes.isEmpty());
}

// Clear, undo and redo after one run leave a count of 1 with an empty record in slot 1. The report
// is then the two bytes CR LF, not an empty file.
void TestDrawingReport::clearUndoRedoGivesOneEmptyLine()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    Run(f);
    f.cmdClear->click();
    f.mnuEditUndo->trigger();
    f.mnuEditRedo->trigger();
    QCOMPARE(App().HistoryCount, 1);
    const QString path = Path(QStringLiteral("cleared.txt"));
    fixture.AnswerFile(path);
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QCOMPARE(ReadAll(path), QByteArray("\r\n"));
}

void TestDrawingReport::secondReportReplacesFirst()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    Run(f);
    Run(f);
    const QString path = Path(QStringLiteral("twice.txt"));
    fixture.AnswerFile(path);
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    // Each record ends in one line feed, so two runs give two, even though no setting changed
    // between them.
    QCOMPARE(ReadAll(path).count('\n'), 2);
    f.mnuEditUndo->trigger();
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    // The new report is one record shorter than the file it replaces, so comparing the whole
    // content also shows that no old line stays at the end.
    QCOMPARE(ReadAll(path), Lines(Records(1, 1)));
}

void TestDrawingReport::neverProposesThePicture()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    const QString picture = Path(QStringLiteral("picture.bmp"));
    QVERIFY(fixture.LoadPlainPicture(f, picture, QSize(60, 40), 0xFF336699));
    const QByteArray pictureBytes = ReadAll(picture);
    Run(f);
    // Accepting what the dialog proposes, as one Enter does.
    QString proposed;
    // The responder changes nothing in the dialog: it notes the proposed name and accepts it. With
    // picture.bmp loaded that name must be picture.txt in the same folder, or the save would
    // overwrite the picture.
    fixture.dialogAnswer = [&](Kind, CommonDialog& d) {
        proposed = d.FileName;
        return true;
    };
    SaveReport(CommonDialog1(), &f, App().FileName, App().History, App().HistoryCount);
    QCOMPARE(proposed, Path(QStringLiteral("picture.txt")));
    QCOMPARE(CommonDialog1().DefaultExt, QStringLiteral("txt"));
    QCOMPARE(ReadAll(picture), pictureBytes);
    QCOMPARE(ReadAll(proposed), Lines(Records(1, 1)));
}

void TestDrawingReport::cancelOrNoNameWritesNothing()
{
    ApplicationState& app = App();
    // The history must reach index 1 before slot 1 is assigned; the count is set separately.
    RedimHistory(1);
    app.HistoryCount = 1;
    app.History[1] = QStringLiteral("kept");
    CommonDialog dialog;
    int asked = 0;
    QString answer;
    QStringList told;
    MessageBox::SetResponder([&](const MessageBox::Request& r) {
        told << r.prompt;
        return MessageBox::kOk;
    });
    // One responder covers two cases through the captured answer: while it is empty the dialog
    // counts as cancelled, and once it is set the dialog is accepted with that name.
    CommonDialog::SetResponder([&](Kind, CommonDialog& d) {
        ++asked;
        d.FileName = answer;
        return !answer.isEmpty();
    });
    SaveReport(dialog, nullptr, App().FileName, App().History, App().HistoryCount); // cancelled
    answer = Path(QStringLiteral("missing-folder/report.txt"));
    SaveReport(dialog, nullptr, App().FileName, App().History, App().HistoryCount); // cannot be created, and the user is told
    // The cancelled save said nothing, so the single message comes from the failed write.
    QCOMPARE(told.size(), 1);
    QVERIFY2(
        told[0].startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(answer) + QStringLiteral(": ")),
        qPrintable(told[0]));
    CommonDialog::SetResponder([&](Kind, CommonDialog& d) {
        ++asked;
        d.FileName.clear();
        return true;
    });
    SaveReport(dialog, nullptr, App().FileName, App().History, App().HistoryCount); // accepted with no name
    QCOMPARE(asked, 3);
    QCOMPARE(told.size(), 1);
    // Directories are listed too, so this also shows that the missing folder was not created on
    // the way.
    QVERIFY(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(app.HistoryCount, 1);
    QCOMPARE(app.History[1], QStringLiteral("kept"));
}

void TestDrawingReport::failedWriteKeepsOldReport_data()
{
    QTest::addColumn<int>("count"); // records of 100 characters
    QTest::addColumn<double>("share"); // of the new report that reaches the disk
    // A record of 100 characters takes 102 bytes with its CR LF, so 400 records make 40800 bytes
    // and 3 make 306.
    QTest::newRow("long report, disk full at once") << 400 << 0.0;
    QTest::newRow("long report, disk full half way") << 400 << 0.5;
    QTest::newRow("long report, disk full at the last byte") << 400 << 1.0;
    // A short report reaches the disk only when the file is flushed.
    QTest::newRow("short report, disk full half way") << 3 << 0.5;
    QTest::newRow("short report, disk full at the last byte") << 3 << 1.0;
}

void TestDrawingReport::failedWriteKeepsOldReport()
{
    QFETCH(int, count);
    QFETCH(double, share);
    ApplicationState& app = App();
    const QString path = Path(QStringLiteral("old.txt"));
    const QVector<QString> one{QString(), QStringLiteral("first report")};
    // The old report is written before the disk limit applies, and its bytes are what must
    // survive.
    QVERIFY(DrawingReport::WriteReport(path, one, 1));
    const QByteArray before = ReadAll(path);

    RedimHistory(count);
    app.HistoryCount = count;
    for (int32_t i = 1; i <= count; ++i)
        app.History[i] = QString(100, QLatin1Char('x'));
    const qint64 size = DrawingReport::ReportBytes(app.History, count).size();
    CommonDialog dialog;
    CommonDialog::SetResponder([&](Kind, CommonDialog& d) {
        d.FileName = path;
        return true;
    });
    QStringList told;
    MessageBox::SetResponder([&](const MessageBox::Request& r) {
        told << r.prompt;
        return MessageBox::kOk;
    });
    // Starts as the wrong result, so the check below passes just when the write itself reported
    // failure.
    bool written = true;
    QString error;
    {
        // The limit is the share of the report's size, but at most one byte less than the whole,
        // so the write cannot fit. For 40800 bytes, a share of 0.5 allows 20400 and a share of 1.0
        // allows 40799. The block ends the limit before the files are read back.
        const DiskFull full{rlim_t(std::min<qint64>(qint64(size * share), size - 1))};
        QVERIFY(full.Active());
        SaveReport(dialog, nullptr, App().FileName, App().History, App().HistoryCount);
        // The same write is repeated without the command to get its result and error text, which
        // the message shown by the command must equal.
        written = DrawingReport::WriteReport(path, app.History, count, &error);
    }
    QVERIFY(!written);
    QCOMPARE(ReadAll(path), before);
    // No partial file is left beside it either.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.txt")});
    // The command told the user which file and why.
    QCOMPARE(told, QStringList{error});
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")),
             qPrintable(error));
}

// A folder that takes no new files: the report replaces the old one in place.
void TestDrawingReport::reportIntoReadOnlyFolder()
{
    const QString path = Path(QStringLiteral("old.txt"));
    // The first report takes 40 bytes and the second 8. Writing in place without cutting the file
    // would leave 32 old bytes behind, which the final comparison would show.
    const QVector<QString> longer{QString(), QStringLiteral("a first report, longer than the second")};
    QVERIFY(DrawingReport::WriteReport(path, longer, 1));
    const QVector<QString> shorter{QString(), QStringLiteral("second")};
    bool written = false;
    {
        const ReadOnlyFolder folder(dir->path());
        // If the folder could not be made read-only the test fails here, since a write into an
        // ordinary folder would prove nothing.
        QVERIFY(folder.Active());
        written = DrawingReport::WriteReport(path, shorter, 1);
    }
    QVERIFY(written);
    QCOMPARE(ReadAll(path), QByteArray("second\r\n"));
}

// Supplies main with the application object the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDrawingReport)
#include "tst_drawingreport.moc"
