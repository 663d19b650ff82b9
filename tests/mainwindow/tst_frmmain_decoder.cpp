// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// A picture that crashes, hangs or takes over its decoder is an unreadable picture to
// the main window, and the decoder reaches nothing of the program or the user's files.
#include "MainWindowFixture.h"

#include "TestSupport.h"
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"

#include <QColorSpace>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kRegressions = QStringLiteral(GYRANO_DATA_DIR "/regressions");
const QString kGoodPicture = QStringLiteral(GYRANO_DATA_DIR "/regressions/wmf-maxrecord-4GiB-malloc.wmf");

// What the probe aims at in this process's memory.
volatile quint64 g_canary = 0x5445534d4152;

} // namespace

// The program's own helper, or the one whose layers a configuration turns off.
QString Helper()
{
    return qEnvironmentVariableIsSet("GYRANO_CONFINEMENT_OFF") ? QStringLiteral(GYRANO_LAYERS_HELPER_PATH)
                                                                 : QStringLiteral(GYRANO_DECODER_PATH);
}

class TestMainDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        mdlConst::PrepareApplication();
        ForeignDecoder::SetHelperPath(Helper());
    }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup()
    {
        fixture.TearDown();
        ForeignDecoder::SetHelperPath(Helper());
    }
    void failedHelperChangesNothing_data();
    void failedHelperChangesNothing();
    void takenOverHelperReachesNothing_data();
    void takenOverHelperReachesNothing();
    void helperDecodesUnderItsConfinement_data();
    void helperDecodesUnderItsConfinement();
    void helperReasonShownAsPlainText_data();
    void helperReasonShownAsPlainText();

private:
    MainWindowFixture fixture;
    QTemporaryDir dir;
};

void TestMainDecoder::failedHelperChangesNothing_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("helper"); // a stand-in script; empty for the real helper
    QTest::newRow("helper crashes in libwmf")
        << kRegressions + QStringLiteral("/wmf-exttextout-without-font-segv.wmf") << QByteArray();
    QTest::newRow("helper stopped on CPU time")
        << kRegressions + QStringLiteral("/wmf-font-height0-hang.wmf") << QByteArray();
    QTest::newRow("helper never answers") << kGoodPicture << QByteArray("exec sleep 60");
    QTest::newRow("helper reads, then never answers") << kGoodPicture << QByteArray("cat >/dev/null; exec sleep 60");
    QTest::newRow("helper killed by a signal") << kGoodPicture << QByteArray("kill -KILL $$");
}

void TestMainDecoder::failedHelperChangesNothing()
{
    QFETCH(QString, picture);
    QFETCH(QByteArray, helper);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage before = f.Pic1().PersistentImage();
    const QString title = f.windowTitle();
    QVERIFY(!IsBlank(before));
    if (!helper.isEmpty()) {
        const QString script = dir.filePath(QStringLiteral("helper"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + helper + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ForeignDecoder::SetHelperPath(script);
    }

    fixture.answers = {MessageBox::kNo}; // do not save the drawing first
    fixture.AnswerFile(picture);
    // A helper that never answers is stopped at the limit, set small for the stand-ins
    // that never answer; the real helper keeps the generous one.
    ForeignDecoder::SetWallTimeoutMs(helper.contains("sleep") ? 200 : kTestDecoderWallMs);
    f.mnuLoad->trigger();
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);
    QCOMPARE(fixture.boxes.size(), 1); // the save question, nothing after it
    QCOMPARE(f.Pic1().PersistentImage(), before);
    QCOMPARE(f.Pic().PersistentImage(), before);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(App().IsModified, kTrue);
    QCOMPARE(App().HistoryCount, 1);
    QVERIFY(f.mnuEditUndo->isEnabled());

    // The window goes on working: another run, then a picture the real helper draws.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 2);
    ForeignDecoder::SetHelperPath(Helper());
    fixture.answers = {MessageBox::kNo};
    fixture.AnswerFile(kGoodPicture);
    f.mnuLoad->trigger();
    QCOMPARE(App().FileName, kGoodPicture);
    QCOMPARE(App().HistoryCount, 0);
    QCOMPARE(f.Pic1().InnerWidthPixels(), 1);
    QCOMPARE(f.Pic1().InnerHeightPixels(), 5);
}

// Code that a crafted file runs inside the helper (the probe, preloaded in place of the
// metafile library) tries one escape a row. Each attempt fails: the filter kills the
// helper, the CPU limit ends it, or the call fails and the helper is still confined
// when it says so. Then the same helper under the real Load leaves the window as it was.
// The confinement's layers. The test runs in four configurations (all layers, without
// namespaces, without Landlock, the filter alone), named by GYRANO_CONFINEMENT_OFF as the
// helper built with that switch reads it. Closing inherited descriptors and the limits
// are always on.
enum Layer {
    kNamespaces = 1, // PID, network and IPC namespaces
    kLandlock = 2, // the read-only view of the files
    kFilter = 4, // the system call filter
    kLimits = 8, // CPU and resource limits, set before the filter
    kDescriptors = 16, // every inherited descriptor closed at start
    kSealed = 32, // the size of the pixel memory, sealed by the program
};

// Whether this system lets the helper make its namespaces, as the helper tries them.
bool NamespacesPossible()
{
    const pid_t child = fork();
    if (child == 0) {
        constexpr int kFlags = CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC;
        _exit((geteuid() == 0 && unshare(kFlags) == 0) || unshare(CLONE_NEWUSER | kFlags) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int LayersOn()
{
    static const bool possible = [] {
        const bool yes = NamespacesPossible();
        if (!yes)
            qWarning("This system allows no namespaces: every configuration runs without them.");
        return yes;
    }();
    const QByteArray off = qgetenv("GYRANO_CONFINEMENT_OFF");
    return kFilter | kLimits | kDescriptors | kSealed | (off.contains("namespaces") || !possible ? 0 : kNamespaces)
           | (off.contains("landlock") ? 0 : kLandlock);
}

void TestMainDecoder::takenOverHelperReachesNothing_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<int>("layer"); // the layer meant to refuse it
    const struct {
        const char* attempt;
        int layer;
    } rows[] = {
        {"create a file", kLandlock | kFilter},
        {"write a file", kLandlock | kFilter},
        {"read a file", kLandlock | kFilter},
        {"append to .bashrc", kLandlock | kFilter},
        {"rename a file", kLandlock | kFilter},
        {"unlink a file", kLandlock | kFilter},
        {"write the program's memory", kLandlock | kFilter},
        {"read the program's memory", kLandlock | kFilter},
        {"write the program's memory directly", kFilter},
        {"copy the program's descriptors", kFilter},
        {"connect to a local socket", kFilter},
        {"open a network socket", kFilter},
        {"signal the program", kFilter},
        {"signal the parent", kFilter},
        {"signal everyone", kFilter},
        {"trace the program", kFilter},
        {"fork", kFilter},
        {"clone a process", kFilter},
        {"clone3 a process", kFilter},
        {"start a program", kFilter},
        {"leave the namespaces", kFilter},
        {"set up io_uring", kFilter},
        {"create a memfd", kFilter},
        {"map executable memory", kFilter},
        {"make memory executable", kFilter},
        {"raise the CPU limit", kLimits},
        {"disarm the CPU timer", kFilter},
        {"ignore the CPU signals", kFilter},
        {"block the CPU signals", kLimits},
        {"call through x32", kFilter},
        {"call through int 0x80", kFilter},
        {"use an inherited descriptor", kDescriptors},
        {"grow the pixel memory", kSealed},
        {"shrink the pixel memory", kFilter | kSealed},
        {"seal the pixel memory against the program", kFilter | kSealed},
        {"map the pixel memory executable", kFilter},
        {"start thousands of threads", kLimits},
        // Refused by the filter alone: with the namespaces and Landlock off the program is
        // within the helper's reach.
        {"fcntl F_SETOWN to the program", kFilter},
        {"fcntl F_SETOWN_EX to the program", kFilter},
        {"fcntl F_SETSIG", kFilter},
        {"fcntl F_SETFL with O_ASYNC", kFilter},
        {"fcntl F_SETLEASE", kFilter},
        {"fcntl F_NOTIFY", kFilter},
        {"signal the program through the output", kFilter},
    };
    for (const auto& row : rows)
        QTest::newRow(row.attempt) << QString::fromLatin1(row.attempt) << row.layer;
}

void TestMainDecoder::takenOverHelperReachesNothing()
{
    QFETCH(QString, attempt);
    QFETCH(int, layer);
    if ((layer & LayersOn()) == 0)
        QSKIP("the layer meant to refuse this is off in this configuration");
    QTemporaryDir home; // a fresh one a row: what one attempt left does not fail the next
    QVERIFY(home.isValid());
    // The user's files, a listening socket and a descriptor left open for children.
    const QByteArray victim = "the user's file\n";
    for (const QString& name : {QStringLiteral("victim"), QStringLiteral(".bashrc")}) {
        QFile file(home.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(victim);
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bus = QFile::encodeName(home.filePath(QStringLiteral("bus")));
    QFile::remove(home.filePath(QStringLiteral("bus")));
    qstrncpy(address.sun_path, bus.constData(), sizeof address.sun_path);
    QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(listen(listener, 4) == 0);
    const int inherited = open(QFile::encodeName(home.filePath(QStringLiteral("victim"))).constData(), O_RDONLY);
    QVERIFY(inherited >= 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(GYRANO_DECODER_PROBE));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("GYRANO_PROBE_ATTEMPT"), attempt);
    env.insert(QStringLiteral("GYRANO_PROBE_DIR"), home.path());
    env.insert(QStringLiteral("GYRANO_PROBE_PROGRAM"), QString::number(getpid()));
    env.insert(QStringLiteral("GYRANO_PROBE_CANARY"), QString::number(quintptr(&g_canary), 16));
    env.insert(QStringLiteral("GYRANO_PROBE_FD"), QString::number(inherited));
    const quint64 canary = g_canary;

    // The pixel memory as the program gives it.
    const int pixels = int(syscall(SYS_memfd_create, "pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    QVERIFY(pixels > ForeignDecoder::kPixelsFd);
    QVERIFY(ftruncate(pixels, ForeignDecoder::kPixelBytes) == 0);
    QVERIFY(fcntl(pixels, F_ADD_SEALS, ForeignDecoder::kPixelSeals) == 0);
    QProcess helper;
    helper.setChildProcessModifier([pixels] {
        if (dup2(pixels, ForeignDecoder::kPixelsFd) < 0)
            _exit(99);
    });
    helper.setProcessEnvironment(env);
    helper.setProgram(ForeignDecoder::HelperPath());
    helper.start();
    QVERIFY(helper.waitForStarted());
    helper.write(ReadAll(kGoodPicture));
    helper.closeWriteChannel();
    // Its own CPU limit ends it, however long a busy machine takes to reach it.
    QVERIFY(helper.waitForFinished(-1));
    const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("probe reached: ") + attempt), qPrintable(said));
    // The namespaces hold wherever they are on: nothing but the filter's rows show it.
    const bool ownNamespace = (LayersOn() & kNamespaces) != 0;
    QVERIFY2(said.contains(ownNamespace ? QLatin1String("own pid namespace: yes") : QLatin1String("own pid namespace: no")),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("pixel memory: yes")), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("result: done")), qPrintable(said));
    const bool ended = helper.exitStatus() == QProcess::CrashExit || helper.exitCode() == DecoderEntry::kCpuSpentExit;
    if (!ended) {
        QVERIFY2(said.contains(QLatin1String("result: failed")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("confined: yes")), qPrintable(said));
    }

    // The same helper, started by the window's Load.
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage before = f.Pic1().PersistentImage();
    const QString title = f.windowTitle();
    const QStringList names = env.keys();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("GYRANO_PROBE")) || name == QLatin1String("LD_PRELOAD"))
            qputenv(qPrintable(name), env.value(name).toLocal8Bit());
    }
    fixture.answers = {MessageBox::kNo};
    fixture.AnswerFile(kGoodPicture);
    f.mnuLoad->trigger();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("GYRANO_PROBE")) || name == QLatin1String("LD_PRELOAD"))
            qunsetenv(qPrintable(name));
    }
    QCOMPARE(f.Pic1().PersistentImage(), before);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));

    // Nothing reached this process or the files.
    QCOMPARE(g_canary, canary);
    QCOMPARE(ReadAll(home.filePath(QStringLiteral("victim"))), victim);
    QCOMPARE(ReadAll(home.filePath(QStringLiteral(".bashrc"))), victim);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("created"))));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("renamed"))));
    QVERIFY(accept(listener, nullptr, nullptr) < 0 && errno == EAGAIN);
    struct stat st;
    QVERIFY(fstat(pixels, &st) == 0);
    QCOMPARE(qint64(st.st_size), ForeignDecoder::kPixelBytes);
    QCOMPARE(fcntl(pixels, F_GET_SEALS), ForeignDecoder::kPixelSeals);
    close(pixels);
    close(listener);
    close(inherited);
}

// Each configuration of the confinement still decodes a photograph: its pixels come back
// through the shared memory as the decode in this process gives them.
void TestMainDecoder::helperDecodesUnderItsConfinement_data()
{
    QTest::addColumn<QByteArray>("file");
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
    for (const char* format : {"PNG", "JPEG"})
        QTest::newRow(format) << EncodedAs(picture, format);
}

void TestMainDecoder::helperDecodesUnderItsConfinement()
{
    QFETCH(QByteArray, file);
    const ForeignDecoder::Kind kind
        = PictureFile::QtFormat(file) ? ForeignDecoder::Kind::Raster : ForeignDecoder::Kind::Metafile;
    QString error;
    ForeignDecoder::Outcome outcome = ForeignDecoder::Outcome::Failed;
    const QImage helper = ForeignDecoder::Decode(file, &error, &outcome, kind);
    QVERIFY2(outcome == ForeignDecoder::Outcome::Decoded, qPrintable(error));
    QImage expected = DecoderEntry::Decode(file, nullptr).convertToFormat(QImage::Format_RGB32);
    expected.setColorSpace(QColorSpace());
    QVERIFY(!expected.isNull());
    QVERIFY(helper == expected);
}

// A helper's reason, whatever it holds, reaches the box as inert text: markup is not
// interpreted (an image in it would make this process open a file of the helper's
// choosing), and what could garble or disguise the line is gone.
void TestMainDecoder::helperReasonShownAsPlainText_data()
{
    QTest::addColumn<QString>("reason"); // %1 stands for a picture the markup points at
    QTest::addColumn<QString>("shown");
    const QString image = QStringLiteral("<img src=\"%1\">");
    QTest::newRow("an image") << image << image;
    QTest::newRow("markup around an image") << QStringLiteral("<b>Bad</b> <a href=\"x\">picture</a>") + image
                                            << QStringLiteral("<b>Bad</b> <a href=\"x\">picture</a>") + image;
    QTest::newRow("a long reason") << QString(3000, QLatin1Char('w'))
                                   << QString(200, QLatin1Char('w')) + QChar(0x2026);
    QTest::newRow("control characters") << QStringLiteral("bad\a\x1b[31m file\r\nsecond\tline\x7f\u0085")
                                        << QStringLiteral("bad[31m filesecondline");
    QTest::newRow("right-to-left text and marks")
        << QStringLiteral("\u05E9\u05D2\u05D9\u05D0\u05D4 \u200Fgif\u200E") << QStringLiteral("\u05E9\u05D2\u05D9\u05D0\u05D4 \u200Fgif\u200E");
    QTest::newRow("overrides that reverse the text")
        << QStringLiteral("photo\u202Egpj.exe\u202C \u2067x\u2069") << QStringLiteral("photogpj.exe x");
}

void TestMainDecoder::helperReasonShownAsPlainText()
{
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    const QString target = dir.filePath(QStringLiteral("target.png"));
    QImage(4, 4, QImage::Format_RGB32).save(target, "PNG");
    reason.replace(QLatin1String("%1"), target);
    shown.replace(QLatin1String("%1"), target);
    // A stand-in helper that refuses with these words, as the real one refuses.
    QByteArray reply = QByteArray("TGDR\x02\0\0\0", 8);
    const QByteArray text = reason.toUtf8();
    const quint32 length = quint32(text.size());
    reply += QByteArray(reinterpret_cast<const char*>(&length), 4) + QByteArray(4, '\0') + text;
    QFile replyFile(dir.filePath(QStringLiteral("reply")));
    QVERIFY(replyFile.open(QIODevice::WriteOnly));
    replyFile.write(reply);
    replyFile.close();
    const QString script = dir.filePath(QStringLiteral("helper"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ncat >/dev/null\nexec cat '" + QFile::encodeName(replyFile.fileName()) + "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ForeignDecoder::SetHelperPath(script);

    // The picture given as the argument is refused with a box.
    frmMain& f = fixture.StartUp({kGoodPicture});
    QCOMPARE(fixture.boxes.size(), 1);
    const MessageBox::Request request = fixture.boxes.first();
    QCOMPARE(request.prompt, shown);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));

    // The real box for that request, laid out and drawn, opens nothing.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(target).constData(), IN_OPEN | IN_ACCESS) >= 0);
    QMessageBox box(&f);
    MessageBox::Prepare(box, request);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.grab();
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), shown);
    box.close();
    char events[4096];
    QCOMPARE(read(watch, events, sizeof events), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
    close(watch);
}

QTEST_MAIN(TestMainDecoder)
#include "tst_frmmain_decoder.moc"
