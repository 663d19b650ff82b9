// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The recovery file, and the program killed and started again. The program runs as a
// child of this test: the same start-up with its boxes answered through the message
// box layer, drawing through the real controls.
#include "mainwindow/DrawingScenes.h"
#include "mainwindow/MainWindowFixture.h"

#include "TestSupport.h"
#include "document/DocumentFile.h"
#include "document/Recovery.h"

#include "canvas/ForeignDecoder.h"

#include <QApplication>
#include <QLockFile>
#include <QRegularExpression>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace DrawingScenes;

// Pumps of the run that the half-way row lets pass before it waits to be killed.
constexpr int kHalfWay = 6;

Steps ScenarioSteps(const QString& name, const QString& folder)
{
    const auto quick = [](frmMain& f) { f.HScroll1->setValue(10); };
    if (name == QLatin1String("one run"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.Run(f);
        };
    if (name == QLatin1String("pen runs, colours, background"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            f.Text1->setText(QStringLiteral("3"));
            f.PicPenColor().SetBackColor(0x3366CC);
            s.Run(f);
            Scene::Background(f, 0xC0FFFF);
            f.HScroll3->setValue(-32);
            App().CenterX = 150;
            s.Run(f);
            f.HScroll2->setValue(90); // a setting changed after the last run
        };
    if (name == QLatin1String("picture cropped and grown, then undo"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.LoadPicture(f);
            s.Run(f);
            s.Resize(f, 150, 100);
            s.Resize(f, 400, 300);
            f.HScroll3->setValue(-20);
            s.Run(f);
            f.mnuEditUndo->trigger();
        };
    if (name == QLatin1String("clear, then a run"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.Run(f);
            f.cmdClear->click();
            f.HScroll3->setValue(45);
            s.Run(f);
        };
    if (name == QLatin1String("saved as a document, then drawn on"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.Run(f);
            s.fixture.AnswerFile(folder + QStringLiteral("/kept.gyrano"));
            f.mnuFileSaveAs->trigger();
            f.HScroll3->setValue(-32);
            s.Run(f);
        };
    if (name == QLatin1String("a run used again from the Runs window"))
        return [=](frmMain& f, Scene& s) {
            // Two runs apart only in what the Runs window sets without a control of its own.
            quick(f);
            App().CenterX = 150;
            App().CenterY = 110;
            f.PicPenColor().SetBackColor(0x3366CC);
            s.Run(f);
            App().CenterX = 300;
            App().CenterY = 160;
            f.PicPenColor().SetBackColor(0x22AA22);
            s.Run(f);
            // Back to the event loop, as before any command: the second run is written.
            QCoreApplication::processEvents();
            Scene::UseRun(f, 1);
        };
    if (name == QLatin1String("centre moved by a click"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.Run(f);
            Scene::ClickCentre(f, QPoint(102, 62));
        };
    if (name == QLatin1String("a new pen colour"))
        return [=](frmMain& f, Scene& s) {
            quick(f);
            s.Run(f);
            Scene::PenColour(f, 0x0080FF);
        };
    if (name == QLatin1String("killed half-way through a run"))
        return [=](frmMain& f, Scene& s) {
            f.HScroll1->setValue(16);
            s.Run(f);
            PictureFile::SaveBmp(f.Pic1().PersistentImage(), folder + QStringLiteral("/turn-0.bmp"));
            f.HScroll3->setValue(-32);
            s.between = [&f, folder](int pump) {
                PictureFile::SaveBmp(f.Pic1().PersistentImage(), folder + QStringLiteral("/turn-%1.bmp").arg(pump));
                // A setting changed between turns writes the turns drawn so far.
                if (pump == 3)
                    f.HScroll4->setValue(f.HScroll4->value() + 1);
                if (pump == kHalfWay) {
                    if (!QTest::qWaitFor([&f] { return f.RecoveryIdle(); }, 60000))
                        std::puts("the recovery file was not written");
                    std::puts("ready");
                    std::fflush(stdout);
                    for (;;)
                        pause();
                }
            };
            s.Run(f);
        };
    return [](frmMain&, Scene&) {};
}

// The program as a child: argv is --program, scenario, phase (draw or again), the answer
// to a recovery question (yes or no), the output folder.
int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const QString scenario = QString::fromUtf8(argv[2]);
    const bool draw = std::strcmp(argv[3], "draw") == 0;
    const int answer = std::strcmp(argv[4], "yes") == 0 ? MessageBox::kYes : MessageBox::kNo;
    const QString folder = QString::fromUtf8(argv[5]);
    mdlConst::PrepareApplication();
    Recovery().Start();
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp({}, {answer});
    for (const MessageBox::Request& box : fixture.boxes)
        std::printf("asked: %s\n", qPrintable(box.prompt));
    std::printf("modified: %d\n", static_cast<int>(App().IsModified));
    std::printf("title: %s\n", qPrintable(f.windowTitle()));
    std::fflush(stdout);
    fixture.boxes.clear();
    if (draw) {
        Scene scene{fixture, folder, {}, {}};
        ScenarioSteps(scenario, folder)(f, scene);
        // The recovery file is written in the background once the event loop is back.
        if (!QTest::qWaitFor([&f] { return f.RecoveryIdle(); }, 60000))
            std::puts("the recovery file was not written");
    }
    const QString phase = QString::fromLatin1(argv[3]);
    PictureFile::SaveBmp(f.Pic1().PersistentImage(), folder + QLatin1Char('/') + phase + QStringLiteral(".bmp"));
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    QFile document(folder + QLatin1Char('/') + phase + QStringLiteral(".document"));
    if (document.open(QIODevice::WriteOnly))
        document.write(DocumentFile::Write(f.CurrentDocument(), options));
    document.close();
    if (scenario == QLatin1String("clean exit") && draw) {
        fixture.answers << MessageBox::kNo;
        f.close();
        std::puts(f.isVisible() ? "still open" : "closed");
    }
    std::puts("ready");
    std::fflush(stdout);
    // Waits for the kill; a second phase ends on its own.
    const int result = draw ? QApplication::exec() : 0;
    fixture.TearDown();
    return result;
}

// One start of the program, with the state folder and home of one test.
class Program
{
public:
    Program(const QString& home, const QString& scenario, const char* phase, const char* answer, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--program"), scenario, QString::fromLatin1(phase), QString::fromLatin1(answer), folder});
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Everything the program printed up to "ready".
    QStringList WaitReady()
    {
        QStringList lines;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line == QLatin1String("ready"))
                    return lines;
                lines << line;
            }
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                break;
            m_process.waitForReadyRead(1000);
        }
        lines << QStringLiteral("no ready");
        return lines;
    }
    void Kill()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    bool Finish() { return m_process.waitForFinished(60000) && m_process.exitCode() == 0; }

private:
    QProcess m_process;
};

bool Asked(const QStringList& lines)
{
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("asked: ")))
            return true;
    return false;
}

// The files of the state folder but the locks, in name order.
QStringList StateFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lock")); });
    return files;
}

// The whole text matches the pattern, in which * stands for any text, / included.
bool Matches(const QString& text, const QString& pattern)
{
    const QString expression = QRegularExpression::escape(pattern).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

// Each name matches its pattern in turn.
bool FilesMatch(const QStringList& files, const QStringList& patterns)
{
    if (files.size() != patterns.size())
        return false;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (!Matches(files[i], patterns[i]))
            return false;
    return true;
}

// The drawing of a copy that is gone, as slot 1 of the folder; with a picture in a
// file of its own when asked.
bool LeaveDrawing(const QString& state, bool withPicture)
{
    RecoveryFile gone;
    if (!gone.Start(state))
        return false;
    DrawingDocument d;
    d.shadow.Resize(QSize(60, 50));
    if (withPicture) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(0xFF204080);
        d.shadow.SetPicture(picture);
    }
    d.settings.centerX = 21;
    return gone.Write(d);
}

// Holds the recovery jobs at their start, while it is shut, until the test lets them go,
// from whichever thread they run on. Shared with the jobs, which may outlive a failed test.
class Gate
{
public:
    static std::shared_ptr<Gate> Install(bool open)
    {
        auto gate = std::make_shared<Gate>();
        gate->m_open = open;
        RecoveryJobs::SetTestGate([gate] {
            ++gate->m_jobs;
            if (gate->m_open)
                return;
            gate->m_entered.release();
            // Only a guard against a hang: a job held on the interface thread stalls it.
            if (!gate->m_released.tryAcquire(1, 20000))
                gate->m_timedOut = true;
        });
        return gate;
    }
    static void Remove() { RecoveryJobs::SetTestGate({}); }

    void Shut() { m_open = false; }
    // Turns the event loop until a job is held.
    bool WaitHeld()
    {
        return QTest::qWaitFor([this] { return m_entered.tryAcquire(); }, 60000);
    }
    // Lets the jobs held and every later one through.
    void Open()
    {
        m_open = true;
        m_released.release(1000);
    }
    // The jobs begun, held or not.
    int Jobs() const { return m_jobs; }
    // A job was held so long that the test's own thread must have been the one held.
    bool TimedOut() const { return m_timedOut; }

private:
    std::atomic<bool> m_open{true};
    QSemaphore m_entered;
    QSemaphore m_released;
    std::atomic<int> m_jobs{0};
    std::atomic<bool> m_timedOut{false};
};

// Turns the event loop until the window's recovery work is done.
bool RecoveryDone(frmMain& f)
{
    return QTest::qWaitFor([&f] { return f.RecoveryIdle(); }, 60000);
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void stateFolder();
    void oneFilePerCopy();
    void orphanBeforeAFreeSlot();
    void staleLockIsRecognised();
    void writeReplacesTheFile();
    void pictureIsWrittenOncePerPicture();
    void killedAndRecovered_data();
    void killedAndRecovered();
    void killedHalfWay();
    void noDiscards();
    void cleanExitAsksNothing();
    void runningCopyIsNotOffered();
    void sharedStateFolderRefused_data();
    void sharedStateFolderRefused();
    void everyPath_data();
    void everyPath();
    void savedDrawingLeavesNoFile_data();
    void savedDrawingLeavesNoFile();
    void slowWriteKeepsTheOrder_data();
    void slowWriteKeepsTheOrder();
    void pictureIsEncodedOnce();
    void readAtStartInTheBackground_data();
    void readAtStartInTheBackground();
    void folderThatCannotBeMadeIsToldOnce();
    void realProgramKeepsTheDrawing_data();
    void realProgramKeepsTheDrawing();
};

void TestRecovery::stateFolder()
{
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    QCOMPARE(RecoveryFile::StateFolder(), QStringLiteral("/somewhere/state/tesmar-gyrano"));
    // Relative paths are not to be used there.
    qputenv("XDG_STATE_HOME", "relative/state");
    qputenv("HOME", "/home/someone");
    QCOMPARE(RecoveryFile::StateFolder(), QStringLiteral("/home/someone/.local/state/tesmar-gyrano"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(RecoveryFile::StateFolder(), QStringLiteral("/home/someone/.local/state/tesmar-gyrano"));
    qputenv("XDG_STATE_HOME", oldState);
    qputenv("HOME", oldHome);
}

void TestRecovery::oneFilePerCopy()
{
    QTemporaryDir dir;
    auto a = std::make_unique<RecoveryFile>();
    RecoveryFile b;
    QVERIFY(a->Start(dir.path()));
    QVERIFY(b.Start(dir.path()));
    QVERIFY(a->Path() != b.Path());
    DrawingDocument small;
    small.shadow.Resize(QSize(8, 8));
    QVERIFY(a->Write(small));
    QVERIFY(!b.HasOrphan());
    // A copy that is gone without a clean exit leaves its file to the next one.
    const QString left = a->Path();
    a.reset();
    RecoveryFile c;
    QVERIFY(c.Start(dir.path()));
    QCOMPARE(c.Path(), left);
    QVERIFY(c.HasOrphan());
    QVERIFY(c.ReadOrphan());
    // Unanswered, it outlives a discard; taken into the window, a clean exit leaves nothing.
    c.Discard();
    QVERIFY(QFile::exists(left));
    c.AcceptOrphan();
    c.Finish();
    QVERIFY(!QFile::exists(left));
}

// A drawing left in a later slot is offered though an earlier slot is free.
void TestRecovery::orphanBeforeAFreeSlot()
{
    QTemporaryDir dir;
    RecoveryFile a;
    auto b = std::make_unique<RecoveryFile>();
    QVERIFY(a.Start(dir.path()));
    QVERIFY(b->Start(dir.path()));
    DrawingDocument small;
    small.shadow.Resize(QSize(8, 8));
    QVERIFY(b->Write(small));
    const QString left = b->Path();
    b.reset();
    a.Finish();
    RecoveryFile c;
    QVERIFY(c.Start(dir.path()));
    QCOMPARE(c.Path(), left);
    QVERIFY(c.HasOrphan());
    // With the drawing taken, the next copy takes the free slot before it.
    RecoveryFile d;
    QVERIFY(d.Start(dir.path()));
    QVERIFY(!d.HasOrphan());
    QVERIFY(d.Path() < left);
}

void TestRecovery::staleLockIsRecognised()
{
    QTemporaryDir dir;
    // The lock of a process that has ended, as a killed copy leaves it.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForFinished());
    const qint64 pid = gone.processId() > 0 ? gone.processId() : 999999;
    QFile lock(dir.filePath(QStringLiteral("drawing-1.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\ntesmar-gyrano\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    DrawingDocument small;
    small.shadow.Resize(QSize(8, 8));
    QVERIFY(DocumentFile::Save(small, dir.filePath(QStringLiteral("drawing-1.gyrano"))));
    RecoveryFile r;
    QVERIFY(r.Start(dir.path()));
    QCOMPARE(r.Path(), dir.filePath(QStringLiteral("drawing-1.gyrano")));
    QVERIFY(r.HasOrphan());
}

void TestRecovery::writeReplacesTheFile()
{
    QTemporaryDir dir;
    RecoveryFile r;
    QVERIFY(r.Start(dir.path()));
    DrawingDocument d;
    d.shadow.Resize(QSize(20, 10));
    d.fileName = QStringLiteral("/pictures/a.jpg");
    QVERIFY(r.Write(d));
    std::optional<DrawingDocument> back = DocumentFile::Load(r.Path());
    QVERIFY(back);
    QCOMPARE(back->fileName, d.fileName);
    // A folder that takes no new files: the old file stays whole, never written in place.
    const QByteArray before = ReadAll(r.Path());
    d.fileName = QStringLiteral("/pictures/b.jpg");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (geteuid() != 0)
        QVERIFY(!r.Write(d));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (geteuid() != 0)
        QCOMPARE(ReadAll(r.Path()), before);
    // The files of the folder are the lock and the drawing, no temporary left.
    QVERIFY(r.Write(d));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestRecovery::pictureIsWrittenOncePerPicture()
{
    QTemporaryDir dir;
    auto r = std::make_unique<RecoveryFile>();
    QVERIFY(r->Start(dir.path()));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(0xFF204080);
    DrawingDocument d;
    d.shadow.Resize(QSize(50, 40));
    d.shadow.SetPicture(picture);
    const auto pictures = [&] { return QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files); };
    QVERIFY(r->Write(d));
    const QStringList first = pictures();
    QCOMPARE(first.size(), 1);
    const QDateTime written = QFileInfo(dir.filePath(first[0])).lastModified();
    // Dated back: a file written again would carry the time of writing.
    QFile png(dir.filePath(first[0]));
    QVERIFY(png.open(QIODevice::ReadWrite));
    QVERIFY(png.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
    png.close();
    d.settings.centerX = 7;
    QVERIFY(r->Write(d));
    QCOMPARE(pictures(), first);
    QVERIFY(QFileInfo(dir.filePath(first[0])).lastModified() < written);

    // Another picture replaces the file; the drawing names the new one.
    picture.fill(0xFF808000);
    d.shadow.SetPicture(picture);
    QVERIFY(r->Write(d));
    QCOMPARE(pictures().size(), 1);
    QVERIFY(pictures() != first);

    // A copy that is gone: the next one reads the drawing with its picture.
    r.reset();
    RecoveryFile next;
    QVERIFY(next.Start(dir.path()));
    const std::optional<DrawingDocument> back = next.ReadOrphan();
    QVERIFY(back);
    QCOMPARE(back->shadow.Underlay(), picture);
    QCOMPARE(back->settings.centerX, 7);
    next.DeclineOrphan();
    QVERIFY(pictures().isEmpty());
}

void TestRecovery::killedAndRecovered_data()
{
    QTest::addColumn<QString>("scenario");
    for (const char* name : {"one run", "pen runs, colours, background", "picture cropped and grown, then undo",
                             "clear, then a run", "saved as a document, then drawn on",
                             "a run used again from the Runs window", "centre moved by a click", "a new pen colour"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Drawn, killed, started again and Yes: the canvas is the one before the kill, byte for
// byte, and so are the settings and the file name.
void TestRecovery::killedAndRecovered()
{
    QFETCH(QString, scenario);
    QTemporaryDir home;
    const QString out = home.path();
    {
        Program first(home.path(), scenario, "draw", "no", out);
        const QStringList said = first.WaitReady();
        QVERIFY2(!Asked(said), qPrintable(said.join(QLatin1Char('\n'))));
        first.Kill();
    }
    Program again(home.path(), scenario, "again", "yes", out);
    const QStringList said = again.WaitReady();
    QVERIFY2(Asked(said), qPrintable(said.join(QLatin1Char('\n'))));
    QVERIFY(said.contains(QStringLiteral("modified: -1")));
    QVERIFY(again.Finish());
    const QByteArray drawn = ReadAll(out + QStringLiteral("/draw.bmp"));
    QVERIFY(!drawn.isEmpty());
    QVERIFY(ReadAll(out + QStringLiteral("/again.bmp")) == drawn);
    QCOMPARE(ReadAll(out + QStringLiteral("/again.document")), ReadAll(out + QStringLiteral("/draw.document")));
}

void TestRecovery::killedHalfWay()
{
    QTemporaryDir home;
    const QString out = home.path();
    const QString scenario = QStringLiteral("killed half-way through a run");
    {
        Program first(home.path(), scenario, "draw", "no", out);
        first.WaitReady();
        first.Kill();
    }
    Program again(home.path(), scenario, "again", "yes", out);
    QVERIFY(Asked(again.WaitReady()));
    QVERIFY(again.Finish());
    // Whole turns or none of the run: the canvas after one of the pumps, or before the run.
    const QByteArray recovered = ReadAll(out + QStringLiteral("/again.bmp"));
    bool found = false;
    for (int turn = 0; turn <= kHalfWay && !found; ++turn)
        found = ReadAll(out + QStringLiteral("/turn-%1.bmp").arg(turn)) == recovered;
    QVERIFY(found);
}

void TestRecovery::noDiscards()
{
    QTemporaryDir home;
    const QString out = home.path();
    {
        Program first(home.path(), QStringLiteral("one run"), "draw", "no", out);
        first.WaitReady();
        first.Kill();
    }
    {
        Program again(home.path(), QStringLiteral("one run"), "again", "no", out);
        const QStringList said = again.WaitReady();
        QVERIFY(Asked(said));
        QVERIFY(said.contains(QStringLiteral("title: Tesmar Gyrano - New.bmp")));
        QVERIFY(again.Finish());
    }
    Program third(home.path(), QStringLiteral("one run"), "again", "yes", out);
    QVERIFY(!Asked(third.WaitReady()));
}

void TestRecovery::cleanExitAsksNothing()
{
    QTemporaryDir home;
    const QString out = home.path();
    {
        Program first(home.path(), QStringLiteral("clean exit"), "draw", "no", out);
        QVERIFY(first.WaitReady().contains(QStringLiteral("closed")));
    }
    Program again(home.path(), QStringLiteral("clean exit"), "again", "yes", out);
    QVERIFY(!Asked(again.WaitReady()));
    QVERIFY(
        QDir(home.path() + QStringLiteral("/state/tesmar-gyrano")).entryList({QStringLiteral("*.gyrano")}).isEmpty());
}

void TestRecovery::runningCopyIsNotOffered()
{
    QTemporaryDir home;
    const QString out = home.path();
    Program first(home.path(), QStringLiteral("one run"), "draw", "no", out);
    first.WaitReady();
    QTemporaryDir other;
    Program second(home.path(), QStringLiteral("one run"), "again", "yes", other.path());
    QVERIFY(!Asked(second.WaitReady()));
}

// The state folder is used only where it is this user's own, and its mode is changed
// only where the program made it; a refused one is named once and drawing goes on.
void TestRecovery::sharedStateFolderRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("modeAfter"); // 0: the folder is made
    QTest::addColumn<bool>("used");
    QTest::newRow("a new folder is made private") << QStringLiteral("new") << 0700u << true;
    QTest::newRow("this user's open folder keeps its mode") << QStringLiteral("own") << 0755u << true;
    QTest::newRow("a link to a shared folder") << QStringLiteral("link") << 01777u << false;
    QTest::newRow("another user's folder") << QStringLiteral("other") << 01777u << false;
}

void TestRecovery::sharedStateFolderRefused()
{
    QFETCH(QString, kind);
    QFETCH(uint, modeAfter);
    QFETCH(bool, used);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QString folder = dir.filePath(QStringLiteral("state/tesmar-gyrano"));
    QString measured = folder;
    if (kind == QLatin1String("own")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state"))));
        QVERIFY(QFile::link(shared, folder));
        measured = shared;
    } else if (kind == QLatin1String("other")) {
        if (geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        QVERIFY(chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    }
    QCOMPARE(Recovery().Start(folder), used);
    struct stat st;
    QVERIFY(stat(QFile::encodeName(measured).constData(), &st) == 0);
    QCOMPARE(uint(st.st_mode & 07777), modeAfter);

    // The window says so once at start-up, and drawing goes on.
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    QCOMPARE(fixture.boxes.size(), used ? 0 : 1);
    if (!used)
        QVERIFY2(fixture.boxes.first().prompt.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(fixture.boxes.first().prompt));
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 1);
    QCOMPARE(fixture.boxes.size(), used ? 0 : 1);
    fixture.TearDown();
    Recovery().Finish();
    QVERIFY(QDir(measured).entryList({QStringLiteral("*.gyrano")}).isEmpty());
}

// A drawing left by a copy that is gone, damaged or not, met at start-up in each way:
// what stays in the state folder, and what the user is told, box by box.
void TestRecovery::everyPath_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("answer"); // to the question, when there is one
    QTest::addColumn<QString>("folder"); // as the state folder is after the question
    QTest::addColumn<QStringList>("atQuestion"); // files while the question is open
    QTest::addColumn<QStringList>("remains");
    QTest::addColumn<QStringList>("told"); // a piece of each box's text
    const QStringList left{QStringLiteral("drawing-1-*.png"), QStringLiteral("drawing-1.gyrano")};
    const QStringList aside{QStringLiteral("drawing-1.damaged.gyrano"), QStringLiteral("drawing-1.damaged.png")};
    const QString question = QStringLiteral("Recover the unsaved drawing");
    const int yes = MessageBox::kYes;
    const int no = MessageBox::kNo;
    QTest::newRow("damaged text") << "cut" << yes << QString() << QStringList() << aside
                                  << QStringList{QStringLiteral("could not be recovered: it ends early. The file is "
                                                                "kept as *drawing-1.damaged.gyrano.")};
    QTest::newRow("a missing picture")
        << "no picture" << yes << QString() << QStringList() << QStringList{QStringLiteral("drawing-1.damaged.gyrano")}
        << QStringList{QStringLiteral("could not be recovered: its picture's file cannot be read. The file is kept as "
                                      "*drawing-1.damaged.gyrano.")};
    QTest::newRow("a picture the helper refuses")
        << "refused" << yes << QString() << QStringList() << aside
        << QStringList{QStringLiteral("could not be recovered: the picture in it could not be decoded. The file is "
                                      "kept as *drawing-1.damaged.gyrano.")};
    QTest::newRow("a helper that times out: tried again at the next start")
        << "timed out" << yes << QString() << QStringList() << left
        << QStringList{QStringLiteral("could not be read in time: * It stays as *drawing-1.gyrano and is offered "
                                      "again at the next start.")};
    // A crash while the question is open finds what the question saw.
    QTest::newRow("a crash during the question") << "" << no << QString() << left << QStringList() << QStringList{question};
    QTest::newRow("yes") << "" << yes << QString() << left << left << QStringList{question};
    QTest::newRow("no") << "" << no << QString() << left << QStringList() << QStringList{question};
    const QString cannotKeep = QStringLiteral("cannot keep a copy of the drawing in *tesmar-gyrano for recovery after a "
                                              "crash: *.");
    QTest::newRow("yes, then a full state folder")
        << "" << yes << "full" << left << left << QStringList{question, cannotKeep};
    QTest::newRow("yes, then a read-only state folder")
        << "" << yes << "read-only" << left << left << QStringList{question, cannotKeep};
}

void TestRecovery::everyPath()
{
    QFETCH(QString, damage);
    QFETCH(int, answer);
    QFETCH(QString, folder);
    QFETCH(QStringList, atQuestion);
    QFETCH(QStringList, remains);
    QFETCH(QStringList, told);
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("tesmar-gyrano"));
    QVERIFY(LeaveDrawing(state, true));
    const QString drawing = state + QStringLiteral("/drawing-1.gyrano");
    const QString png = state + QLatin1Char('/') + StateFiles(state).constFirst();
    if (damage == QLatin1String("cut"))
        QVERIFY(QFile::resize(drawing, 500));
    else if (damage == QLatin1String("no picture"))
        QVERIFY(QFile::remove(png));
    else if (damage == QLatin1String("refused"))
        ForeignDecoder::SetHelperPath(WriteScript(
            home.filePath(QStringLiteral("helper")), "cat >/dev/null; printf 'TGDR\\002\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000no'"));
    else if (damage == QLatin1String("timed out"))
        ForeignDecoder::SetHelperPath(WriteScript(home.filePath(QStringLiteral("helper")), "exec sleep 60"));
    // Only the helper that never answers meets the limit, however busy the machine.
    ForeignDecoder::SetWallTimeoutMs(damage == QLatin1String("timed out") ? 200 : kTestDecoderWallMs);

    QVERIFY(Recovery().Start(state));
    QStringList seen;
    std::unique_ptr<DiskFull> full;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    MainWindowFixture fixture;
    // The question's own event loop runs, as a person's box would run it.
    fixture.onBox = [&](const MessageBox::Request& r) {
        if ((r.style & 0x0F) != MessageBox::kYesNo)
            return;
        QCoreApplication::processEvents();
        seen = StateFiles(state);
        if (folder == QLatin1String("full"))
            full = std::make_unique<DiskFull>(64);
        else if (folder == QLatin1String("read-only"))
            readOnly = std::make_unique<ReadOnlyFolder>(state);
    };
    fixture.StartUp({}, {answer});
    // Another change under the same failure: still one box.
    MainForm().HScroll2->setValue(MainForm().HScroll2->value() + 1);
    QVERIFY(QTest::qWaitFor([] { return MainForm().RecoveryIdle(); }, 60000));
    full.reset();
    readOnly.reset();
    ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH));
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);

    QVERIFY2(FilesMatch(seen, atQuestion), qPrintable(QStringLiteral("seen: ") + seen.join(QLatin1Char(' '))));
    const QStringList files = StateFiles(state);
    QVERIFY2(FilesMatch(files, remains), qPrintable(files.join(QLatin1Char(' '))));
    QStringList prompts;
    for (const MessageBox::Request& box : fixture.boxes)
        prompts << box.prompt;
    QCOMPARE(prompts.size(), told.size());
    for (qsizetype i = 0; i < told.size(); ++i)
        QVERIFY2(Matches(prompts[i], QLatin1Char('*') + told[i] + QLatin1Char('*')), qPrintable(prompts[i]));
    const bool recovered = answer == MessageBox::kYes && !atQuestion.isEmpty();
    QCOMPARE(MainForm().CurrentDocument().settings.centerX == 21, recovered);
    if (damage == QLatin1String("timed out")) {
        // This copy drew elsewhere; the drawing left waits for the next start.
        QVERIFY(Recovery().Path() != drawing);
        fixture.TearDown();
        Recovery().Finish();
        RecoveryFile next;
        QVERIFY(next.Start(state));
        QCOMPARE(next.Path(), drawing);
        QVERIFY(next.ReadOrphan());
        next.AcceptOrphan();
        next.Finish();
    }
    fixture.TearDown();
    Recovery().Finish();
}

// Once the drawing is saved, a crash has nothing to lose and nothing is offered.
void TestRecovery::savedDrawingLeavesNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("as a picture") << QStringLiteral("saved.bmp");
    QTest::newRow("as a document") << QStringLiteral("saved.gyrano");
}

void TestRecovery::savedDrawingLeavesNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("state"));
    QVERIFY(Recovery().Start(state));
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(Recovery().Path()));
    fixture.AnswerFile(home.filePath(name));
    f.mnuFileSaveAs->trigger();
    QVERIFY(QFile::exists(home.filePath(name)));
    QTRY_VERIFY(StateFiles(state).isEmpty());
    fixture.TearDown();
    Recovery().Finish();
}

// A write held half-way, as a slow disk or a large picture holds it, while the window
// goes on: whatever comes after it is done after it, and only the newest drawing.
void TestRecovery::slowWriteKeepsTheOrder_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("fileRemains");
    QTest::addColumn<int>("jobs"); // writes begun, the held one included
    QTest::newRow("saved meanwhile: the older write cannot bring the file back") << "save" << false << 1;
    QTest::newRow("drawn on meanwhile: only the newest drawing is written after it") << "draw on" << true << 2;
    QTest::newRow("closed meanwhile: nothing is left to offer") << "close" << false << 1;
}

void TestRecovery::slowWriteKeepsTheOrder()
{
    QFETCH(QString, then);
    QFETCH(bool, fileRemains);
    QFETCH(int, jobs);
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("state"));
    QVERIFY(Recovery().Start(state));
    const std::shared_ptr<Gate> gate = Gate::Install(true);
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QVERIFY(RecoveryDone(f));
    const QString path = Recovery().Path();
    QVERIFY(QFile::exists(path));
    // The next write is held half-way.
    const int before = gate->Jobs();
    gate->Shut();
    f.HScroll4->setValue(5);
    QVERIFY(gate->WaitHeld());
    RecoveryJobs& work = f.RecoveryWork();
    if (then == QLatin1String("save")) {
        fixture.AnswerFile(home.filePath(QStringLiteral("saved.bmp")));
        f.mnuFileSaveAs->trigger();
        // Until the discard is asked for: queued behind the write, or done at once.
        QVERIFY(QTest::qWaitFor(
            [&] { return work.Waiting() == RecoveryJobs::Next::Discard || !QFile::exists(path); }, 60000));
    } else if (then == QLatin1String("draw on")) {
        // The window answers meanwhile: a whole run, and changes after it.
        f.HScroll3->setValue(-20);
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        QCOMPARE(App().HistoryCount, 2);
        f.HScroll2->setValue(77);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return work.Waiting() == RecoveryJobs::Next::Write
                       && work.WaitingDrawing().settings.firstRadius == 77;
            },
            60000));
    } else {
        // The close question is answered No, and only then is the write let go: closing
        // may wait for it or stop it, never leave it behind.
        fixture.answers << MessageBox::kNo;
        fixture.onBox = [gate](const MessageBox::Request&) { gate->Open(); };
        f.close();
        QVERIFY(!f.isVisible());
    }
    gate->Open();
    QVERIFY(RecoveryDone(f));
    QCOMPARE(QFile::exists(path), fileRemains);
    if (fileRemains) {
        const std::optional<DrawingDocument> written = DocumentFile::Load(path);
        QVERIFY(written);
        QCOMPARE(written->settings.firstRadius, 77);
        QCOMPARE(written->shadow.Runs().size(), size_t(2));
    }
    fixture.onBox = {};
    fixture.TearDown();
    Gate::Remove();
    QCOMPARE(gate->Jobs() - before, jobs);
    QVERIFY(!gate->TimedOut());
    if (!fileRemains)
        QVERIFY2(StateFiles(state).isEmpty(), qPrintable(StateFiles(state).join(QLatin1Char(' '))));
    Recovery().Finish();
}

// The picture under a drawing is encoded for the recovery file once, however often the
// drawing is written, and again only for another picture.
void TestRecovery::pictureIsEncodedOnce()
{
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("state"));
    QVERIFY(Recovery().Start(state));
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    const int before = RecoveryFile::UnderlayEncodes();
    QVERIFY(fixture.LoadPlainPicture(f, home.filePath(QStringLiteral("a.bmp")), QSize(1600, 1200), 0xFF3060A0));
    MainWindowFixture::QuickSettings(f);
    const auto run = [&f] {
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        return RecoveryDone(f);
    };
    QVERIFY(run());
    f.HScroll2->setValue(90);
    QVERIFY(run());
    QCOMPARE(RecoveryFile::UnderlayEncodes() - before, 1);
    // Saved: the files go; drawn on: the same picture is written again, not encoded.
    fixture.AnswerFile(home.filePath(QStringLiteral("saved.bmp")));
    f.mnuFileSaveAs->trigger();
    QVERIFY(RecoveryDone(f));
    QVERIFY(StateFiles(state).isEmpty());
    QVERIFY(run());
    QVERIFY2(FilesMatch(StateFiles(state), {QStringLiteral("drawing-1-*.png"), QStringLiteral("drawing-1.gyrano")}),
             qPrintable(StateFiles(state).join(QLatin1Char(' '))));
    QCOMPARE(RecoveryFile::UnderlayEncodes() - before, 1);
    QVERIFY(fixture.LoadPlainPicture(f, home.filePath(QStringLiteral("b.bmp")), QSize(1600, 1200), 0xFF80A030));
    QVERIFY(run());
    QCOMPARE(RecoveryFile::UnderlayEncodes() - before, 2);
    fixture.TearDown();
    Recovery().Finish();
}

// A drawing left by a crash is read while the window is up and answering, but takes no
// command; the question follows, and a file named on the command line after it.
void TestRecovery::readAtStartInTheBackground_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("recovered");
    QTest::newRow("yes: the drawing, not the file named") << int(MessageBox::kYes) << true;
    QTest::newRow("no: the file named opens after the answer") << int(MessageBox::kNo) << false;
}

void TestRecovery::readAtStartInTheBackground()
{
    QFETCH(int, answer);
    QFETCH(bool, recovered);
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("tesmar-gyrano"));
    QVERIFY(LeaveDrawing(state, true));
    const QString named = home.filePath(QStringLiteral("named.bmp"));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(0xFF00FF00);
    QVERIFY(PictureFile::SaveBmp(picture, named));
    QVERIFY(Recovery().Start(state));
    const std::shared_ptr<Gate> gate = Gate::Install(false);
    MainWindowFixture fixture;
    fixture.waitForRecovery = false;
    frmMain& f = fixture.StartUp({named}, {answer});
    QVERIFY(gate->WaitHeld());
    // Up, but no command reaches the drawing while it may yet be replaced.
    QVERIFY(f.isVisible());
    QVERIFY(!f.isEnabled());
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 0);
    QVERIFY(fixture.boxes.isEmpty());
    QVERIFY(f.RecoveryWork().Offering());
    QVERIFY(QFile::exists(Recovery().Path()));
    gate->Open();
    QVERIFY(QTest::qWaitFor([&f] { return !f.RecoveryWork().Offering(); }, 60000));
    QVERIFY(f.isEnabled());
    QCOMPARE(fixture.boxes.size(), 1);
    QVERIFY(fixture.boxes.first().prompt.contains(QStringLiteral("Recover the unsaved drawing")));
    QCOMPARE(f.CurrentDocument().settings.centerX == 21, recovered);
    QCOMPARE(App().FileName == named, !recovered);
    QVERIFY(RecoveryDone(f));
    fixture.TearDown();
    Gate::Remove();
    QVERIFY(!gate->TimedOut());
    Recovery().Finish();
}

// A state folder that cannot even be made: the first change says so, once, and the
// drawing goes on.
void TestRecovery::folderThatCannotBeMadeIsToldOnce()
{
    QTemporaryDir home;
    const QString blocked = home.filePath(QStringLiteral("state"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocked + QStringLiteral("/tesmar-gyrano");
    QVERIFY(!Recovery().Start(folder));
    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QTRY_COMPARE(fixture.boxes.size(), 1);
    QCOMPARE(fixture.boxes.at(0).prompt,
             QStringLiteral("Tesmar Gyrano cannot keep a copy of the drawing in %1 for recovery after a crash: the "
                            "folder cannot be made.")
                 .arg(folder));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(App().HistoryCount, 2);
    QCOMPARE(fixture.boxes.size(), 1);
    fixture.TearDown();
    Recovery().Finish();
}

// The installed program itself, killed while its box is open: what it logs tells the
// test that the box is up, and the drawing it was asked about is still on disk.
void TestRecovery::realProgramKeepsTheDrawing_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("shownWhen"); // in the line logged once the box is open
    QTest::addColumn<QStringList>("remains");
    QTest::newRow("killed during the question")
        << false << QStringLiteral("is open") << QStringList{QStringLiteral("drawing-1.gyrano")};
    QTest::newRow("a damaged file, kept and announced")
        << true << QStringLiteral("is kept as") << QStringList{QStringLiteral("drawing-1.damaged.gyrano")};
}

void TestRecovery::realProgramKeepsTheDrawing()
{
    QFETCH(bool, damaged);
    QFETCH(QString, shownWhen);
    QFETCH(QStringList, remains);
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("state/tesmar-gyrano"));
    QVERIFY(LeaveDrawing(state, false));
    if (damaged)
        QVERIFY(QFile::resize(state + QStringLiteral("/drawing-1.gyrano"), 100));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("gyrano.recovery.info=true"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(GYRANO_PROGRAM_PATH), QStringList());
    QVERIFY(program.waitForStarted());
    QByteArray said;
    while (!said.contains(shownWhen.toUtf8()) && program.state() == QProcess::Running)
        if (program.waitForReadyRead(-1))
            said += program.readAll();
    QVERIFY2(said.contains(shownWhen.toUtf8()), said.constData());
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());
    QCOMPARE(StateFiles(state), remains);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(argc, argv);
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
