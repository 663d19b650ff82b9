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

#include <QApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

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
                    QTest::qWait(300);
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
    std::printf("modified: %d\n", App().IsModified);
    std::printf("title: %s\n", qPrintable(f.windowTitle()));
    std::fflush(stdout);
    fixture.boxes.clear();
    if (draw) {
        Scene scene{fixture, folder, {}, {}};
        ScenarioSteps(scenario, folder)(f, scene);
        // The recovery file is written once the event loop is back.
        QTest::qWait(300);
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
    // A clean exit leaves nothing.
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
    next.Discard();
    QVERIFY(pictures().isEmpty());
}

void TestRecovery::killedAndRecovered_data()
{
    QTest::addColumn<QString>("scenario");
    for (const char* name : {"one run", "pen runs, colours, background", "picture cropped and grown, then undo",
                             "clear, then a run", "saved as a document, then drawn on"})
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

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(argc, argv);
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
