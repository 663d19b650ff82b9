// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"
#include "platform/Job.h"

#include <QColorSpace>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ForeignDecoder::Outcome;

// The directory macros are string literals joined to the rest at compile time. The regressions
// come with the tree, while the corpus may be absent, so tests must cope without it.
const QString kRegressions = QStringLiteral(GYRANO_DATA_DIR "/regressions");
const QString kCorpus = QStringLiteral(GYRANO_SHARED_DIR "/corpus/pictures");

// A 1 x 1 red picture as the helper sends it: the head on its output, the pixel in the
// shared memory.
const char kRedPixelHead[] = "printf 'TGDR\\001\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000'";
const char kRedPixel[] = "printf '\\000\\000\\377\\377' >&3";

// Set in a copy of this program run as the helper: it refuses with a list of the
// descriptors it was given.
constexpr char kListDescriptors[] = "GYRANO_TEST_LIST_DESCRIPTORS";

// Raw calls only, before main: "fd target" for each descriptor, and the seals and size
// of the shared memory.
void ListDescriptorsIfAsked()
{
    if (!getenv(kListDescriptors))
        return;
    std::string list;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir)) {
            const int fd = atoi(e->d_name);
            if (e->d_name[0] == '.' || fd == dirfd(dir))
                continue;
            char target[256] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) < 0)
                continue;
            std::string shown = target;
            if (shown.rfind("pipe:", 0) == 0)
                shown = "pipe";
            else if (shown.rfind("/memfd:", 0) == 0)
                shown = "memfd";
            list += (list.empty() ? "" : ", ") + std::to_string(fd) + " " + shown;
        }
        closedir(dir);
    }
    struct stat st;
    if (fstat(ForeignDecoder::kPixelsFd, &st) == 0)
        list += "; sealed " + std::to_string(fcntl(ForeignDecoder::kPixelsFd, F_GET_SEALS)) + ", "
                + std::to_string(qint64(st.st_size)) + " bytes";
    char head[16] = {'T', 'G', 'D', 'R', 2};
    qToLittleEndian(quint32(list.size()), head + 8);
    if (write(STDOUT_FILENO, head, sizeof head) < 0 || write(STDOUT_FILENO, list.data(), list.size()) < 0)
        _exit(1);
    _exit(0);
}
Q_CONSTRUCTOR_FUNCTION(ListDescriptorsIfAsked)

// Set in a copy of this program to the helper's path: it decodes a picture, says which
// helper it has started ahead, and ends as a program ends.
constexpr char kDecodeAndEnd[] = "GYRANO_TEST_DECODE_AND_END";

void DecodeAndEndIfAsked()
{
    const char* helper = getenv(kDecodeAndEnd);
    if (!helper)
        return;
    int argc = 1;
    char name[] = "copy";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ForeignDecoder::SetHelperPath(QString::fromLocal8Bit(helper));
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QByteArray png = EncodedAs(picture, "PNG");
    const bool decoded = ForeignDecoder::Decode(png, nullptr, nullptr, ForeignDecoder::Kind::Raster) == picture;
    std::printf("%lld\n", decoded ? ForeignDecoder::WaitingHelper() : 0LL);
    std::fflush(stdout);
    std::exit(0);
}
Q_CONSTRUCTOR_FUNCTION(DecodeAndEndIfAsked)

// A system call that fails with an error, where its argument number arg (any when
// negative) is value.
struct Refusal {
    long call;
    // Counts from 0, as in the args array of seccomp_data.
    int arg;
    // Only 32 bits of it are compared, since classic BPF loads one 32-bit word at a time.
    long value;
    int error;
};
using Refusals = std::vector<Refusal>;

// A classic BPF program that makes the given calls fail and lets all others through,
// as a kernel or a container without some facility would.
std::vector<sock_filter> RefusingFilter(const Refusals& refusals)
{
    // Each refusal becomes a block that either returns its error or jumps to the next block, so
    // the first match wins. A block has three instructions without an argument check and five with
    // one; a closing instruction allows the rest. One refusal of each sort thus gives 3 + 5 + 1 =
    // 9 instructions.
    std::vector<sock_filter> program;
    for (const Refusal& r : refusals) {
        // The call number is loaded again for each block, because an argument check in the block
        // before may have replaced it in the accumulator.
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        if (r.arg < 0) {
            // On a match go on to the return; otherwise skip that one instruction.
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(r.call), 0, 1));
        } else {
            // Another call number skips three instructions: the argument load, its comparison and
            // the return. These offsets must change with the length of the block.
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(r.call), 0, 3));
            program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                       quint32(offsetof(seccomp_data, args) + sizeof(quint64) * size_t(r.arg))));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(r.value), 0, 1));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | quint32(r.error)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// Starts the real helper under the refusing filter, with the probe preloaded to try this
// attempt, and gives it a metafile; returns once it has ended.
bool RunProbedHelper(QProcess& helper, const Refusals& refusals, const QString& attempt, const QString& dir)
{
    const std::vector<sock_filter> program = RefusingFilter(refusals);
    helper.setChildProcessModifier([&program] {
        sock_fprog filter{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
            _exit(99);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(GYRANO_DECODER_PROBE));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    env.insert(QStringLiteral("GYRANO_PROBE_ATTEMPT"), attempt);
    env.insert(QStringLiteral("GYRANO_PROBE_DIR"), dir);
    env.insert(QStringLiteral("GYRANO_PROBE_PROGRAM"), QString::number(getpid()));
    helper.setProcessEnvironment(env);
    helper.setProgram(QStringLiteral(GYRANO_DECODER_PATH));
    helper.start();
    if (!helper.waitForStarted())
        return false;
    helper.write(ReadAll(kRegressions + QStringLiteral("/wmf-maxrecord-4GiB-malloc.wmf")));
    helper.closeWriteChannel();
    return helper.waitForFinished(30000);
}

} // namespace

// Lets the refusal lists be stored in a QVariant, which test data columns and QFETCH need.
Q_DECLARE_METATYPE(Refusals)

class TestForeignDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH)); }
    void helperGoneWrong_data();
    void helperGoneWrong();
    void sharedMemoryReplyBounded_data();
    void sharedMemoryReplyBounded();
    void helperSeesOnlyItsDescriptors();
    void helperStartedAheadIsUsedThenEnded();
    void decodesOnOtherThreadsAtOnce();
    void nothingOutlivesTheProgram();
    void helperMatchesDecodingInProcess_data();
    void helperMatchesDecodingInProcess();
    void repairedHeadersDecode_data();
    void repairedHeadersDecode();
    void replyRoundTrip_data();
    void replyRoundTrip();
    void helperIsBesideTheProgram();
    void confinementFailsClosed_data();
    void confinementFailsClosed();
    void helperDiesWithTheProgram();
    void signalsRefusedBySeccompAlone_data();
    void signalsRefusedBySeccompAlone();

private:
    // A stand-in helper: a shell script that does what the test needs.
    QString Script(const QByteArray& body)
    {
        return WriteScript(dir.filePath(QStringLiteral("helper%1").arg(++scripts)), body);
    }

    QTemporaryDir dir;
    int scripts = 0;
};

// Whatever the helper does, the program gets a picture or a failed load back, in time.
void TestForeignDecoder::helperGoneWrong_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("outcome");
    const int failed = int(Outcome::Failed);
    // The one row that meets the wall-clock limit, set small for it.
    QTest::newRow("hangs") << QByteArray("exec sleep 60") << int(Outcome::TimedOut);
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << failed;
    QTest::newRow("is killed") << QByteArray("kill -KILL $$") << failed;
    QTest::newRow("fails") << QByteArray("cat >/dev/null; exit 3") << failed;
    QTest::newRow("says nothing") << QByteArray("exit 0") << failed;
    QTest::newRow("talks nonsense") << QByteArray("echo hello") << failed;
    QTest::newRow("sends its pixels on its output")
        << QByteArray("printf 'TGDR\\001\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000abcd'") << failed;
    QTest::newRow("claims a huge picture")
        << QByteArray("printf 'TGDR\\001\\000\\000\\000\\377\\377\\000\\000\\377\\377\\000\\000'") << failed;
    QTest::newRow("sends a picture, then crashes")
        << (QByteArray(kRedPixel) + "; " + kRedPixelHead + "; kill -SEGV $$") << failed;
    QTest::newRow("refuses") << QByteArray(
        "printf 'TGDR\\002\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000no'")
                             << int(Outcome::Refused);
    QTest::newRow("sends a picture") << (QByteArray(kRedPixel) + "; " + kRedPixelHead) << int(Outcome::Decoded);
    QTest::newRow("is missing") << QByteArray() << failed;
}

void TestForeignDecoder::helperGoneWrong()
{
    QFETCH(QByteArray, script);
    QFETCH(int, outcome);
    const QString path = script.isEmpty() ? dir.filePath(QStringLiteral("nothing here")) : Script(script);
    ForeignDecoder::SetHelperPath(path);
    ForeignDecoder::SetWallTimeoutMs(outcome == int(Outcome::TimedOut) ? 200 : kTestDecoderWallMs);
    QString error;
    Outcome got = Outcome::Decoded;
    const QImage image = ForeignDecoder::Decode(QByteArray(100000, 'x'), &error, &got);
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);
    QCOMPARE(int(got), outcome);
    QCOMPARE(image.isNull(), got != Outcome::Decoded);
    if (got == Outcome::Decoded) {
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    } else {
        QVERIFY(!error.isEmpty());
    }
}

// The head on the output bounds what the program takes from the shared memory: a size
// over the limits of the kind sent is refused, not read, and the output holds no more
// than the head and a refusal's text.
void TestForeignDecoder::sharedMemoryReplyBounded_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QSize>("size");
    const int metafile = int(ForeignDecoder::Kind::Metafile);
    const int raster = int(ForeignDecoder::Kind::Raster);
    const int failed = int(Outcome::Failed);
    const int decoded = int(Outcome::Decoded);
    const auto picture = [](const char* width, const char* height) {
        return QByteArray(kRedPixel) + "; printf 'TGDR\\001\\000\\000\\000" + width + height + "'";
    };
    const char* k4096 = "\\000\\020\\000\\000";
    QTest::newRow("the largest metafile picture")
        << picture(k4096, "\\000\\004\\000\\000") << metafile << decoded << QSize(4096, 1024);
    QTest::newRow("a metafile picture one row larger")
        << picture(k4096, "\\001\\004\\000\\000") << metafile << failed << QSize(0, 0);
    QTest::newRow("a metafile picture one pixel wider")
        << picture("\\001\\020\\000\\000", "\\001\\000\\000\\000") << metafile << failed << QSize(0, 0);
    QTest::newRow("the largest picture") << picture(k4096, k4096) << raster << decoded << QSize(4096, 4096);
    QTest::newRow("a picture one row larger")
        << picture(k4096, "\\001\\020\\000\\000") << raster << failed << QSize(0, 0);
    QTest::newRow("a picture as wide as the memory is long")
        << picture("\\000\\000\\000\\001", "\\001\\000\\000\\000") << raster << failed << QSize(0, 0);
    QTest::newRow("a refusal longer than it says")
        << QByteArray("printf 'TGDR\\002\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000no!'")
        << raster << failed << QSize(0, 0);
    QTest::newRow("a refusal shorter than it says")
        << QByteArray("printf 'TGDR\\002\\000\\000\\000\\005\\000\\000\\000\\000\\000\\000\\000no'")
        << raster << failed << QSize(0, 0);
}

void TestForeignDecoder::sharedMemoryReplyBounded()
{
    QFETCH(QByteArray, script);
    QFETCH(int, kind);
    QFETCH(int, outcome);
    QFETCH(QSize, size);
    ForeignDecoder::SetHelperPath(Script(script));
    QString error;
    Outcome got = Outcome::Decoded;
    const QImage image = ForeignDecoder::Decode(QByteArray(1000, 'x'), &error, &got, ForeignDecoder::Kind(kind));
    QCOMPARE(int(got), outcome);
    QCOMPARE(image.size(), size);
    if (got != Outcome::Decoded) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // What the helper wrote, and the memory it left alone, to the last pixel.
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(size.width() - 1, size.height() - 1), qRgb(0, 0, 0));
    QImage drawn = image;
    drawn.setPixel(1, 0, qRgb(0, 0, 255));
    QCOMPARE(drawn.pixel(1, 0), qRgb(0, 0, 255));
}

// The helper is given its input, its output, the null device as its error output and the
// sealed memory for the pixels, nothing else this process holds open.
void TestForeignDecoder::helperSeesOnlyItsDescriptors()
{
    const int inheritable = open("/dev/null", O_RDONLY);
    QVERIFY(inheritable > ForeignDecoder::kPixelsFd);
    ForeignDecoder::SetHelperPath(QCoreApplication::applicationFilePath());
    qputenv(kListDescriptors, "1");
    QString list;
    Outcome outcome = Outcome::Failed;
    ForeignDecoder::Decode(QByteArray(10, 'x'), &list, &outcome);
    qunsetenv(kListDescriptors);
    close(inheritable);
    QCOMPARE(int(outcome), int(Outcome::Refused));
    QCOMPARE(list, QStringLiteral("0 pipe, 1 pipe, 2 /dev/null, 3 memfd; sealed %1, %2 bytes")
                       .arg(ForeignDecoder::kPixelSeals)
                       .arg(ForeignDecoder::kPixelBytes));
}

// After a decode the next helper is started and waits; the next decode uses it, and a
// change of the settings ends it. Whatever has ended has been waited for: no zombie.
// One may be asked for ahead of any decode.
void TestForeignDecoder::helperStartedAheadIsUsedThenEnded()
{
    const QString used = dir.filePath(QStringLiteral("used"));
    ForeignDecoder::SetHelperPath(
        Script("cat >/dev/null; echo $$ >>'" + QFile::encodeName(used)
               + "'; printf 'TGDR\\002\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000no'"));
    QCOMPARE(ForeignDecoder::WaitingHelper(), 0);
    const auto decode = [] {
        Outcome outcome = Outcome::Failed;
        ForeignDecoder::Decode(QByteArray(10, 'x'), nullptr, &outcome);
        return outcome;
    };
    QCOMPARE(int(decode()), int(Outcome::Refused));
    const qint64 ahead = ForeignDecoder::WaitingHelper();
    QVERIFY(ahead > 0);
    QCOMPARE(kill(pid_t(ahead), 0), 0);
    QCOMPARE(int(decode()), int(Outcome::Refused));
    const QList<QByteArray> pids = ReadAll(used).split('\n');
    QCOMPARE(pids.size(), 3);
    QCOMPARE(pids[1].toLongLong(), ahead);
    QVERIFY(kill(pid_t(ahead), 0) != 0 && errno == ESRCH);
    const qint64 next = ForeignDecoder::WaitingHelper();
    QVERIFY(next > 0 && next != ahead);
    ForeignDecoder::SetWallTimeoutMs(kTestDecoderWallMs);
    QCOMPARE(ForeignDecoder::WaitingHelper(), 0);
    QVERIFY(kill(pid_t(next), 0) != 0 && errno == ESRCH);
    QCOMPARE(ReadAll(used).count('\n'), 2);
    // Asked for before any decode, one helper and no more.
    ForeignDecoder::StartAhead();
    const qint64 asked = ForeignDecoder::WaitingHelper();
    QVERIFY(asked > 0);
    ForeignDecoder::StartAhead();
    QCOMPARE(ForeignDecoder::WaitingHelper(), asked);
    ForeignDecoder::EndWaitingHelper();
    QCOMPARE(ForeignDecoder::WaitingHelper(), 0);
    QVERIFY(kill(pid_t(asked), 0) != 0 && errno == ESRCH);
}

// Decodes on threads other than the interface thread, two at a time, give what they give
// on it; they start no helper ahead, which would end with their threads.
void TestForeignDecoder::decodesOnOtherThreadsAtOnce()
{
    ForeignDecoder::EndWaitingHelper();
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xff, y, (x * y) & 0xff));
    const QByteArray png = EncodedAs(picture, "PNG");
    QVERIFY(!png.isEmpty());
    constexpr int kThreads = 2;
    constexpr int kEach = 3;
    std::atomic<int> same{0};
    {
        Jobs::Thread threads[kThreads];
        for (Jobs::Thread& t : threads) {
            t.Start([&] {
                for (int i = 0; i < kEach; ++i) {
                    const QImage back = ForeignDecoder::Decode(png, nullptr, nullptr, ForeignDecoder::Kind::Raster);
                    same += back == picture ? 1 : 0;
                }
            });
        }
    }
    QCOMPARE(same.load(), kThreads * kEach);
    QCOMPARE(ForeignDecoder::WaitingHelper(), 0);
    QCOMPARE(ForeignDecoder::Decode(png, nullptr, nullptr, ForeignDecoder::Kind::Raster), picture);
}

// A program that ends with a helper started ahead ends it and waits for it, and the
// helper's own processes end before it: nothing is left running or for another to reap.
void TestForeignDecoder::nothingOutlivesTheProgram()
{
    ForeignDecoder::EndWaitingHelper();
    // This process adopts whatever the copy leaves behind, so that it would see it.
    QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDecodeAndEnd), QStringLiteral(GYRANO_DECODER_PATH));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    copy.setProcessEnvironment(env);
    copy.start(QCoreApplication::applicationFilePath(), QStringList());
    const bool finished = copy.waitForFinished(-1);
    const qint64 ahead = copy.readAllStandardOutput().trimmed().toLongLong();
    siginfo_t info{};
    const int left = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    const int why = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    QVERIFY(finished);
    QCOMPARE(copy.exitCode(), 0);
    QVERIFY(ahead > 0);
    QVERIFY(kill(pid_t(ahead), 0) != 0 && errno == ESRCH);
    QCOMPARE(left, -1);
    QCOMPARE(why, ECHILD);
}

// The helper gives exactly what its decode gives in this process.
void TestForeignDecoder::helperMatchesDecodingInProcess_data()
{
    QTest::addColumn<QString>("path");
    QStringList files;
    for (const QString& folder : {kRegressions, kCorpus + QStringLiteral("/wmf"), kCorpus + QStringLiteral("/emf"),
                                  kCorpus + QStringLiteral("/jpeg"), kCorpus + QStringLiteral("/gif")}) {
        QDirIterator it(folder,
                        {QStringLiteral("*.wmf"), QStringLiteral("*.emf"), QStringLiteral("*.jpg"),
                         QStringLiteral("*.jpeg"), QStringLiteral("*.gif"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Without the corpus its folders simply yield no files, and the rows come from the regressions
    // alone. The warning keeps the smaller coverage visible in the log.
    if (!QFileInfo::exists(kCorpus))
        qWarning("The picture corpus is absent; only the pictures in the tree are compared.");
    for (const QString& f : files)
        QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
}

void TestForeignDecoder::helperMatchesDecodingInProcess()
{
    QFETCH(QString, path);
    for (const char* fault : {"-segv", "-hang", "-malloc"}) {
        if (path.contains(QLatin1String(fault)))
            QSKIP("a decoder crashes, hangs or runs out of memory on this file in this process");
    }
    const QByteArray data = ReadAll(path);
    QString inProcessError;
    const QImage inProcess = DecoderEntry::Decode(data, &inProcessError);
    QString error;
    Outcome outcome = Outcome::Failed;
    const ForeignDecoder::Kind kind
        = PictureFile::QtFormat(data) ? ForeignDecoder::Kind::Raster : ForeignDecoder::Kind::Metafile;
    const QImage helper = ForeignDecoder::Decode(data, &error, &outcome, kind);
    QCOMPARE(int(outcome), int(inProcess.isNull() ? Outcome::Refused : Outcome::Decoded));
    QCOMPARE(error, inProcessError);
    QCOMPARE(helper.size(), inProcess.size());
    // The reply carries pixels; a colour space read from the file stays behind.
    QImage expected = inProcess.convertToFormat(QImage::Format_RGB32);
    expected.setColorSpace(QColorSpace());
    QVERIFY(helper == expected);
}

// Header fields the libraries trust but the drawing does not need are set right
// before decoding, so these draw instead of reading past their end or asking for 4 GiB.
void TestForeignDecoder::repairedHeadersDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("EMF description offset at the end") << "emf-header-description-overread.emf" << QSize(96, 96);
    QTest::newRow("WMF longest record of 4 GiB") << "wmf-maxrecord-4GiB-malloc.wmf" << QSize(1, 5);
}

void TestForeignDecoder::repairedHeadersDecode()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QString error;
    Outcome outcome = Outcome::Failed;
    // This goes through the helper and not DecoderEntry directly, so a file that still exhausted
    // memory or crashed the library would give a failed load and not end the test program.
    const QImage image = ForeignDecoder::Decode(ReadAll(kRegressions + QLatin1Char('/') + name), &error, &outcome);
    QVERIFY2(outcome == Outcome::Decoded, qPrintable(error));
    QCOMPARE(image.size(), size);
}

void TestForeignDecoder::replyRoundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("error");
    // Width and height differ and each pixel has its own colour, so swapped sides or misplaced
    // rows cannot go unnoticed. The last pixel, at (2, 4), is (160, 200, 7).
    QImage odd(3, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            odd.setPixel(x, y, qRgb(x * 80, y * 50, 7));
    QTest::newRow("picture") << odd << QString();
    // The accented letter at the end shows whether the message text survives the trip beyond plain
    // ASCII.
    QTest::newRow("refusal") << QImage() << QStringLiteral("The metafile header is invalid. \u00e9");
}

void TestForeignDecoder::replyRoundTrip()
{
    QFETCH(QImage, image);
    QFETCH(QString, error);
    const QByteArray reply = ForeignDecoder::EncodeReply(image, error);
    QString read;
    Outcome outcome = Outcome::Failed;
    // Reading back must restore picture, outcome and message together. The loop below then cuts
    // the reply at 0, 7, 14 bytes and so on, always short of the full length, and passes a null
    // error pointer, which ParseReply has to accept.
    const QImage back = ForeignDecoder::ParseReply(reply, &read, &outcome);
    QCOMPARE(back, image);
    QCOMPARE(int(outcome), int(image.isNull() ? Outcome::Refused : Outcome::Decoded));
    QCOMPARE(read, error);
    // Any cut makes it damaged.
    for (qsizetype n = 0; n < reply.size(); n += 7)
        QVERIFY(ForeignDecoder::ParseReply(reply.left(n), nullptr, &outcome).isNull());
}

void TestForeignDecoder::helperIsBesideTheProgram()
{
    // An empty path selects the default place, which is the directory of the running program.
    ForeignDecoder::SetHelperPath(QString());
    QCOMPARE(ForeignDecoder::HelperPath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/tesmar-gyrano-decode"));
    // The built helper must carry the very name the program looks for, or it would not be found
    // once placed beside it.
    QCOMPARE(QFileInfo(QStringLiteral(GYRANO_DECODER_PATH)).fileName(), QStringLiteral("tesmar-gyrano-decode"));
}

// Where a step of the confinement fails, the helper decodes nothing and refuses; where
// the system lacks namespaces or Landlock, what stands in keeps the decoder confined.
void TestForeignDecoder::confinementFailsClosed_data()
{
    QTest::addColumn<Refusals>("refusals");
    QTest::addColumn<bool>("decodes"); // under a stand-in; otherwise the helper refuses
    const int any = -1;
    // A filter can be installed through either of two system calls, so both are refused; for prctl
    // only this one option is, and its other uses go through.
    QTest::newRow("no seccomp filter") << Refusals{{SYS_seccomp, any, 0, EPERM}, {SYS_prctl, 0, PR_SET_SECCOMP, EPERM}}
                                       << false;
    QTest::newRow("Landlock refuses") << Refusals{{SYS_landlock_create_ruleset, any, 0, EPERM}} << false;
    QTest::newRow("Landlock cannot restrict") << Refusals{{SYS_landlock_restrict_self, any, 0, EPERM}} << false;
    QTest::newRow("no new privileges refused") << Refusals{{SYS_prctl, 0, PR_SET_NO_NEW_PRIVS, EPERM}} << false;
    QTest::newRow("no death signal") << Refusals{{SYS_prctl, 0, PR_SET_PDEATHSIG, EPERM}} << false;
    // The limit can be set through prlimit64 or setrlimit, which take the resource as argument 1
    // and argument 0, so both routes are closed.
    QTest::newRow("CPU limit refused") << Refusals{{SYS_prlimit64, 1, RLIMIT_CPU, EPERM},
                                                   {SYS_setrlimit, 0, RLIMIT_CPU, EPERM}}
                                       << false;
    QTest::newRow("CPU timer refused") << Refusals{{SYS_setitimer, any, 0, EPERM}} << false;
    QTest::newRow("capabilities kept") << Refusals{{SYS_capset, any, 0, EPERM}} << false;
    QTest::newRow("descriptors cannot be closed") << Refusals{{SYS_close_range, any, 0, EPERM}} << false;
    QTest::newRow("no namespaces") << Refusals{{SYS_unshare, any, 0, EPERM}} << true;
    QTest::newRow("no Landlock") << Refusals{{SYS_landlock_create_ruleset, any, 0, ENOSYS}} << true;
}

void TestForeignDecoder::confinementFailsClosed()
{
    QFETCH(Refusals, refusals);
    QFETCH(bool, decodes);
    // The probe stands in for the decoder: it says whether decoding was reached and, if
    // so, whether a file outside the helper's view could be read.
    QFile victim(dir.filePath(QStringLiteral("victim")));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.close();
    QProcess helper;
    QVERIFY(RunProbedHelper(helper, refusals, QStringLiteral("read a file"), dir.path()));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QByteArray reply = helper.readAllStandardOutput();
    const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
    if (decodes) {
        QVERIFY2(said.contains(QLatin1String("probe reached")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("result: failed")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("confined: yes")), qPrintable(said));
    } else {
        QVERIFY2(!said.contains(QLatin1String("probe reached")), qPrintable(said));
        QCOMPARE(reply, DecoderEntry::Refusal());
        Outcome outcome = Outcome::Failed;
        QString error;
        QVERIFY(ForeignDecoder::ParseReply(reply, &error, &outcome).isNull());
        QCOMPARE(int(outcome), int(Outcome::Refused));
    }
}

// Without namespaces and without Landlock the program is within the helper's reach;
// there the filter alone kills a decoder that asks the kernel to signal on its behalf.
void TestForeignDecoder::signalsRefusedBySeccompAlone_data()
{
    QTest::addColumn<QString>("attempt");
    for (const char* attempt : {"fcntl F_SETOWN to the program", "fcntl F_SETOWN_EX to the program", "fcntl F_SETSIG",
                                "fcntl F_SETFL with O_ASYNC", "fcntl F_SETLEASE", "fcntl F_NOTIFY",
                                "signal the program through the output"})
        QTest::newRow(attempt) << QString::fromLatin1(attempt);
}

void TestForeignDecoder::signalsRefusedBySeccompAlone()
{
    QFETCH(QString, attempt);
    QProcess helper;
    QVERIFY(RunProbedHelper(helper, {{SYS_unshare, -1, 0, EPERM}, {SYS_landlock_create_ruleset, -1, 0, ENOSYS}},
                            attempt, dir.path()));
    const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("probe reached: ") + attempt), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("result:")), qPrintable(said));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
}

// True once the helper is tied to its parent: it has forked into its namespaces, or,
// without them, it has loaded its filter. Raw calls only: this runs in a forked child.
static bool HelperTied(pid_t helper)
{
    const auto read = [](const char* path, char* text, size_t size) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const ssize_t got = ::read(fd, text, size - 1);
        close(fd);
        text[got > 0 ? got : 0] = '\0';
        return got > 0;
    };
    char path[64];
    char text[4096];
    snprintf(path, sizeof path, "/proc/%d/task/%d/children", int(helper), int(helper));
    if (read(path, text, sizeof text))
        return true;
    snprintf(path, sizeof path, "/proc/%d/status", int(helper));
    return read(path, text, sizeof text) && strstr(text, "Seccomp:\t2") != nullptr;
}

// A program that ends while its helper waits for the picture takes the helper with it,
// and whatever the helper started: when all of them have gone, nothing reads the pipe.
void TestForeignDecoder::helperDiesWithTheProgram()
{
    int input[2];
    QVERIFY(pipe2(input, O_CLOEXEC) == 0);
    const QByteArray helper = QFile::encodeName(QStringLiteral(GYRANO_DECODER_PATH));
    const pid_t program = fork();
    QVERIFY(program >= 0);
    if (program == 0) {
        const pid_t started = fork();
        if (started == 0) {
            dup2(input[0], STDIN_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(helper.constData(), helper.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Until the helper waits for its input, tied to this process.
        while (started > 0 && !HelperTied(started) && waitpid(started, nullptr, WNOHANG) == 0)
            sched_yield();
        _exit(0);
    }
    close(input[0]);
    int status = 0;
    QCOMPARE(waitpid(program, &status, 0), program);
    pollfd end{input[1], POLLOUT, 0};
    QTRY_VERIFY_WITH_TIMEOUT(poll(&end, 1, 0) == 1 && (end.revents & POLLERR), 10000);
    close(input[1]);
}

QTEST_MAIN(TestForeignDecoder)
#include "tst_foreigndecoder.moc"
