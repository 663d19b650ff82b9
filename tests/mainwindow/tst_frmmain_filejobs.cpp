// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Saving and opening files in the background: the window answers while the work runs,
// refuses what would conflict with it, and takes the result in one step.
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "canvas/PictureFile.h"
#include "document/DocumentFile.h"
#include "document/FileWork.h"
#include "document/Recovery.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// Only a hang guard: the test goes on as soon as the window has looked.
constexpr int kHangGuardMs = 120000;

// Holds every piece of file work at its start until the window has shown that it turns:
// the work's thread starts a timer through the event queue, and when it fires, look sees
// the window as the user would meanwhile. The work goes on after look. The word to the
// window carries no data, so that every hand-over is one ThreadSanitizer sees.
class HeldWork
{
public:
    explicit HeldWork(std::function<void()> look)
        : m_look(std::move(look))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            ++m_timerFired;
            if (m_look)
                m_look();
            m_release.release();
        });
        FileWork::SetGate([this] {
            QMetaObject::invokeMethod(&m_timer, "start", Qt::QueuedConnection);
            if (!m_release.tryAcquire(1, kHangGuardMs))
                m_timedOut = true;
        });
    }
    ~HeldWork()
    {
        FileWork::SetGate({});
        m_release.release(16);
    }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    // Every hold was answered by the window while the work waited.
    bool Answered(int holds = 1) const { return !m_timedOut && m_timerFired == holds; }

private:
    std::function<void()> m_look;
    QObject m_context;
    QTimer m_timer;
    QSemaphore m_release;
    std::atomic<bool> m_timedOut{false};
    int m_timerFired = 0;
};

// What the window let the user do while a file was saved or read.
struct Seen {
    bool running = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString status;
    bool fileCommandsOff = false;
    bool drawingControlsOff = false;
    bool exitOn = false;
    bool refused = false;
};

Seen Look(MainWindowFixture& fixture, frmMain& f)
{
    Seen seen;
    seen.running = f.FileJobRunning();
    if (const QCursor* cursor = QApplication::overrideCursor())
        seen.cursor = cursor->shape();
    seen.status = f.StatusBar1->currentMessage();
    seen.fileCommandsOff = !f.mnuFileNew->isEnabled() && !f.mnuLoad->isEnabled() && !f.mnuFileSave->isEnabled()
                           && !f.mnuFileSaveAs->isEnabled() && !f.Toolbar1Buttons[1]->isEnabled()
                           && !f.Toolbar1Buttons[2]->isEnabled() && !f.Toolbar1Buttons[4]->isEnabled();
    seen.drawingControlsOff = !f.cmdStart->isEnabled() && !f.cmdClear->isEnabled() && !f.HScroll2->isEnabled()
                              && !f.Text1->isEnabled() && !f.mnuToolsResize->isEnabled()
                              && !f.mnuToolsPositionNew->isEnabled() && !f.Frame1->isEnabled();
    seen.exitOn = f.mnuFiuleExit->isEnabled();
    // The handlers themselves refuse too, whatever calls them: no dialog, box or window.
    const auto dialogs = fixture.dialogs.size();
    const auto boxes = fixture.boxes.size();
    const auto modals = fixture.modals.size();
    f.mnuFileNew_Click();
    f.mnuLoad_Click();
    f.mnuFileSave_Click();
    f.mnuFileSaveAs_Click();
    seen.refused = fixture.dialogs.size() == dialogs && fixture.boxes.size() == boxes
                   && fixture.modals.size() == modals;
    return seen;
}

// The window as it is when no file work runs.
void VerifyIdle(frmMain& f)
{
    QVERIFY(!f.FileJobRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.StatusBar1->currentMessage().isEmpty());
    QVERIFY(f.mnuLoad->isEnabled() && f.mnuFileSave->isEnabled() && f.Toolbar1Buttons[4]->isEnabled());
    QVERIFY(f.cmdStart->isEnabled() && f.HScroll2->isEnabled() && f.Frame1->isEnabled());
}

// A close the window put off until its file work ended is on the event queue.
void DeliverDeferredClose(frmMain& f)
{
    QCoreApplication::sendPostedEvents(&f, QEvent::MetaCall);
}

} // namespace

class TestMainFileJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup()
    {
        Recovery().Finish();
        fixture.TearDown();
    }
    void saveRunsBesideTheWindow_data();
    void saveRunsBesideTheWindow();
    void startDuringSaveStaysUnsaved();
    void exitDuringSaveWaitsForIt();
    void failedSaveIsToldAndStaysUnsaved_data();
    void failedSaveIsToldAndStaysUnsaved();
    void openRunsBesideTheWindow_data();
    void openRunsBesideTheWindow();
    void closeDuringOpenDropsIt();

private:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A modified drawing over a small picture, drawn with one quick run.
    frmMain& Drawing();

    MainWindowFixture fixture;
    QTemporaryDir dir;
};

frmMain& TestMainFileJobs::Drawing()
{
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    [&] { QVERIFY(fixture.LoadPlainPicture(f, Path(QStringLiteral("under.bmp")), QSize(300, 200), 0xFF336699)); }();
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.boxes.clear();
    fixture.dialogs.clear();
    return f;
}

void TestMainFileJobs::saveRunsBesideTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Save As a drawing") << QStringLiteral("drawing.gyrano");
    QTest::newRow("Save As a bitmap") << QStringLiteral("drawing.bmp");
}

void TestMainFileJobs::saveRunsBesideTheWindow()
{
    QFETCH(QString, name);
    frmMain& f = Drawing();
    const QString path = Path(name);
    const QString title = f.windowTitle();
    // The copy kept for a crash goes only once the file is saved.
    QVERIFY(Recovery().Start(Path(QStringLiteral("state"))));
    f.DrawingChanged();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Recovery().Path()), kHangGuardMs);
    Seen seen;
    bool unsavedMeanwhile = false;
    bool titleMeanwhile = false;
    {
        HeldWork held([&] {
            unsavedMeanwhile
                = App().IsModified != kFalse && !QFile::exists(path) && QFile::exists(Recovery().Path());
            titleMeanwhile = f.windowTitle() == title;
            seen = Look(fixture, f);
        });
        fixture.AnswerFile(path);
        f.mnuFileSaveAs->trigger();
        QVERIFY(held.Answered());
    }
    QVERIFY(seen.running);
    QCOMPARE(seen.cursor, Qt::BusyCursor);
    QCOMPARE(seen.status, QStringLiteral("Saving %1...").arg(name));
    QVERIFY(seen.fileCommandsOff);
    QVERIFY(seen.refused);
    QVERIFY(seen.exitOn);
    // Saving takes nothing from the drawing: Start and the controls stay.
    QVERIFY(!seen.drawingControlsOff);
    QVERIFY(unsavedMeanwhile);
    QVERIFY(titleMeanwhile);
    // Marked saved only now, together.
    QCOMPARE(fixture.dialogs.size(), 1);
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(App().FileName, path);
    QCOMPARE(App().HasFileName, kTrue);
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + path);
    VerifyIdle(f);
    if (DrawingDocuments::IsDocumentName(path))
        QCOMPARE(ReadAll(path), DocumentFile::Write(f.CurrentDocument()));
    else
        QCOMPARE(PictureFile::Load(path), f.Pic1().PersistentImage());
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(Recovery().Path()), kHangGuardMs);
}

// Start is not held back by a save: the file keeps the drawing as Save As found it, and
// the run drawn meanwhile is still unsaved, so that closing asks about it.
void TestMainFileJobs::startDuringSaveStaysUnsaved()
{
    frmMain& f = Drawing();
    const QString path = Path(QStringLiteral("drawing.gyrano"));
    const DrawingDocument before = f.CurrentDocument();
    bool drewMeanwhile = false;
    {
        HeldWork held([&] {
            QTest::mouseClick(f.cmdStart, Qt::LeftButton);
            drewMeanwhile = f.CurrentDocument().shadow.Runs().size() == 2;
        });
        fixture.AnswerFile(path);
        f.mnuFileSaveAs->trigger();
        QVERIFY(held.Answered());
    }
    QVERIFY(drewMeanwhile);
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(ReadAll(path), DocumentFile::Write(before));
    QCOMPARE(App().FileName, path);
    QCOMPARE(App().HasFileName, kTrue);
    QCOMPARE(App().IsModified, kTrue);
    fixture.answers = {MessageBox::kCancel};
    QVERIFY(!f.close());
    QCOMPARE(fixture.boxes.size(), 1);
    QVERIFY(fixture.boxes[0].prompt.startsWith(QStringLiteral("Save changes to the file")));
}

// Exit while the drawing is written: the window stays until the file is whole, then
// closes as ever, asking nothing of a drawing that is now saved.
void TestMainFileJobs::exitDuringSaveWaitsForIt()
{
    frmMain& f = Drawing();
    const QString path = Path(QStringLiteral("drawing.gyrano"));
    bool closedAtOnce = true;
    bool visibleMeanwhile = false;
    {
        HeldWork held([&] {
            f.mnuFiuleExit->trigger();
            closedAtOnce = !f.isVisible();
            visibleMeanwhile = f.isVisible() && f.FileJobRunning();
        });
        fixture.AnswerFile(path);
        f.mnuFileSaveAs->trigger();
        QVERIFY(held.Answered());
    }
    QVERIFY(!closedAtOnce);
    QVERIFY(visibleMeanwhile);
    QCOMPARE(App().IsModified, kFalse);
    DeliverDeferredClose(f);
    QVERIFY(!f.isVisible());
    QVERIFY(fixture.boxes.isEmpty());
    QString error;
    const std::optional<DrawingDocument> read = DocumentFile::Load(path, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(ReadAll(path), DocumentFile::Write(f.CurrentDocument()));
}

void TestMainFileJobs::failedSaveIsToldAndStaysUnsaved_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a drawing") << QStringLiteral("drawing.gyrano");
    QTest::newRow("a bitmap") << QStringLiteral("drawing.bmp");
}

void TestMainFileJobs::failedSaveIsToldAndStaysUnsaved()
{
    QFETCH(QString, name);
    frmMain& f = Drawing();
    const QString path = Path(QStringLiteral("missing/") + name);
    const QString title = f.windowTitle();
    const QString fileName = App().FileName;
    // What saving there says when the window is left out.
    QString expected;
    if (DrawingDocuments::IsDocumentName(path))
        QVERIFY(!DocumentFile::Save(f.CurrentDocument(), path, &expected));
    else
        QVERIFY(!PictureFile::SaveBmp(f.Pic1().PersistentImage(), path, &expected));
    QVERIFY(!expected.isEmpty());
    fixture.AnswerFile(path);
    f.mnuFileSaveAs->trigger();
    QCOMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes[0].prompt, expected);
    QCOMPARE(fixture.boxes[0].style, MessageBox::kCritical | MessageBox::kSystemModal);
    QCOMPARE(App().IsModified, kTrue);
    QCOMPARE(App().FileName, fileName);
    QCOMPARE(App().HasFileName, kFalse);
    QCOMPARE(f.windowTitle(), title);
    VerifyIdle(f);
}

void TestMainFileJobs::openRunsBesideTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byArgument");
    QTest::newRow("Load a picture the helper decodes") << QStringLiteral("picture.png") << false;
    QTest::newRow("Load a drawing") << QStringLiteral("drawing.gyrano") << false;
    QTest::newRow("a picture named on the command line") << QStringLiteral("picture.png") << true;
    QTest::newRow("a drawing named on the command line") << QStringLiteral("drawing.gyrano") << true;
}

void TestMainFileJobs::openRunsBesideTheWindow()
{
    QFETCH(QString, name);
    QFETCH(bool, byArgument);
    const QString path = Path(name);
    QImage expected;
    if (DrawingDocuments::IsDocumentName(path)) {
        frmMain& f = Drawing();
        fixture.AnswerFile(path);
        f.mnuFileSaveAs->trigger();
        QCOMPARE(App().IsModified, kFalse);
        expected = f.Pic1().PersistentImage();
    } else {
        expected = QImage(120, 80, QImage::Format_RGB32);
        expected.fill(0xFF208040);
        QVERIFY(expected.save(path, "PNG"));
    }
    fixture.TearDown();
    Seen seen;
    bool oldDrawingMeanwhile = false;
    {
        HeldWork held([&] {
            frmMain& f = MainForm();
            oldDrawingMeanwhile = App().FileName == QStringLiteral("New.bmp") && f.isVisible();
            seen = Look(fixture, f);
        });
        if (byArgument) {
            fixture.StartUp({path});
        } else {
            frmMain& f = fixture.StartUp();
            fixture.AnswerFile(path);
            f.mnuLoad->trigger();
        }
        QVERIFY(held.Answered());
    }
    frmMain& f = MainForm();
    QVERIFY(seen.running);
    QCOMPARE(seen.cursor, Qt::WaitCursor);
    QCOMPARE(seen.status, QStringLiteral("Opening %1...").arg(name));
    QVERIFY(seen.fileCommandsOff);
    QVERIFY(seen.drawingControlsOff);
    QVERIFY(seen.refused);
    QVERIFY(seen.exitOn);
    QVERIFY(oldDrawingMeanwhile);
    QVERIFY(fixture.boxes.isEmpty());
    QCOMPARE(f.Pic1().PersistentImage(), expected);
    QCOMPARE(App().FileName, path);
    QCOMPARE(App().IsModified, kFalse);
    QCOMPARE(f.windowTitle(), QStringLiteral("Tesmar Gyrano - ") + path);
    VerifyIdle(f);
}

// Closing while a file is read drops it: the window closes on the drawing it had.
void TestMainFileJobs::closeDuringOpenDropsIt()
{
    const QString path = Path(QStringLiteral("picture.png"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(0xFF208040);
    QVERIFY(picture.save(path, "PNG"));
    frmMain& f = fixture.StartUp();
    const QImage before = f.Pic1().PersistentImage();
    bool closedAtOnce = true;
    {
        HeldWork held([&] {
            f.close();
            closedAtOnce = !f.isVisible();
        });
        fixture.AnswerFile(path);
        f.mnuLoad->trigger();
        QVERIFY(held.Answered());
    }
    QVERIFY(!closedAtOnce);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(f.Pic1().PersistentImage(), before);
    DeliverDeferredClose(f);
    QVERIFY(!f.isVisible());
    QVERIFY(fixture.boxes.isEmpty());
}

QTEST_MAIN(TestMainFileJobs)
#include "tst_frmmain_filejobs.moc"
