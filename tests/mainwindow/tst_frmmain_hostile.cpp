// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Files made to exhaust the program, given to it as its argument: each is opened or
// refused with bounded memory and CPU time. Each start-up runs in a child process of
// its own, so that its peak resident memory is its own.
#include "MainWindowFixture.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

namespace {

constexpr char kStartWith[] = "--start-with";
const QString kDocuments = QStringLiteral(GYRANO_DATA_DIR "/documents");

// Generous: a start-up takes a fraction of this; what the files did before took minutes.
// Under the sanitizers the helper has no address-space limit, and their shadow memory
// grows with what it allocates for a hostile picture: the memory bound is the normal
// build's to keep.
#ifdef GYRANO_SANITIZED
constexpr qint64 kCpuBoundMs = 20000;
constexpr qint64 kResidentBoundKiB = qint64(16) * 1024 * 1024;
#else
constexpr qint64 kCpuBoundMs = 4000;
constexpr qint64 kResidentBoundKiB = 100 * 1024;
#endif

QByteArray BigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    return BigEndian32(quint32(data.size())) + body + BigEndian32(crc);
}

// A PNG's signature and a sound IHDR for a small RGB picture; whatever follows is the caller's.
QByteArray PngStart()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
           + Chunk("IHDR", BigEndian32(4) + BigEndian32(4) + QByteArray("\x08\x02\x00\x00\x00", 5));
}

// A drawing document whose picture claims a text chunk of 2^31 - 1 bytes.
QByteArray DocumentWithHugeTextChunk()
{
    const QByteArray png = PngStart() + BigEndian32(0x7FFFFFFF) + "tEXtComment\0x";
    QFile file(kDocuments + QStringLiteral("/one-run.gyrano"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject canvas = root.value(QLatin1String("canvas")).toObject();
    canvas.insert(QLatin1String("underlay"),
                  QJsonObject{{QLatin1String("kept"), true}, {QLatin1String("png"), QString::fromLatin1(png.toBase64())}});
    root.insert(QLatin1String("canvas"), canvas);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An icon of this many entries, each a PNG whose data after the header is damaged.
QByteArray IconWithFailingPngs(int entries)
{
    const QByteArray png = PngStart() + Chunk("IDAT", QByteArray(16, '\xff')) + Chunk("IEND", QByteArray());
    QByteArray icon(6, '\0');
    qToLittleEndian<quint16>(1, icon.data() + 2);
    qToLittleEndian<quint16>(quint16(entries), icon.data() + 4);
    const quint32 offset = quint32(6 + 16 * entries);
    for (int i = 0; i < entries; ++i) {
        QByteArray entry(16, '\0');
        entry[0] = 4;
        entry[1] = 4;
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        icon += entry;
    }
    return icon + png;
}

qint64 Ms(const timeval& t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000;
}

// The child's side: start up with the file, as the program does, and end.
int StartUpWith(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    MainWindowFixture fixture;
    fixture.StartUp({QString::fromLocal8Bit(argv[2])});
    for (const MessageBox::Request& box : std::as_const(fixture.boxes))
        std::printf("%s\n", qPrintable(box.prompt));
    fixture.TearDown();
    return 0;
}

} // namespace

class TestMainHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithinBounds_data();
    void startsWithinBounds();
    void savesRefuseAnotherUsersLink_data();
    void savesRefuseAnotherUsersLink();
};

void TestMainHostile::startsWithinBounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray document = DocumentWithHugeTextChunk();
    QVERIFY(!document.isEmpty());
    QTest::newRow("document whose picture claims a 2 GiB text chunk") << QStringLiteral("claims.gyrano") << document;
    QTest::newRow("icon of 200 PNG entries that fail") << QStringLiteral("few.ico") << IconWithFailingPngs(200);
    QTest::newRow("icon of 65,535 PNG entries that fail") << QStringLiteral("many.ico") << IconWithFailingPngs(65535);
}

void TestMainHostile::startsWithinBounds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QVERIFY(WriteAll(path, bytes));

    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray argument = QFile::encodeName(path);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        execl(self.constData(), self.constData(), kStartWith, argument.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The child's figures include the helpers it started and waited for.
    int status = 0;
    rusage usage{};
    QCOMPARE(wait4(child, &status, 0, &usage), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    const qint64 cpu = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    qInfo("%lld bytes: %lld ms of CPU time, %ld KiB resident at the peak", qint64(bytes.size()), cpu, usage.ru_maxrss);
    QVERIFY2(cpu < kCpuBoundMs, qPrintable(QStringLiteral("%1 ms of CPU time").arg(cpu)));
    QVERIFY2(usage.ru_maxrss < kResidentBoundKiB, qPrintable(QStringLiteral("%1 KiB").arg(usage.ru_maxrss)));
}

// Another local user plants a link in /tmp to a file of this user's; this user's saves
// under that name neither follow it nor touch the file it points at.
void TestMainHostile::savesRefuseAnotherUsersLink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::newRow("Save As a bitmap") << QStringLiteral("drawing.bmp") << QStringLiteral("mnuFileSaveAs");
    QTest::newRow("Save As a document") << QStringLiteral("drawing.gyrano") << QStringLiteral("mnuFileSaveAs");
    QTest::newRow("the report") << QStringLiteral("drawing.txt") << QStringLiteral("mnuToolsReport");
}

void TestMainHostile::savesRefuseAnotherUsersLink()
{
    QFETCH(QString, name);
    QFETCH(QString, command);
    if (geteuid() != 0)
        QSKIP("Only root can plant a link as another user.");
    struct stat tmp;
    QVERIFY(stat("/tmp", &tmp) == 0);
    if ((tmp.st_mode & 01002) != 01002)
        QSKIP("/tmp is not a shared sticky folder here.");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString victim = home.filePath(QStringLiteral("thesis.odt"));
    const QByteArray thesis = "the user's own work";
    QVERIFY(WriteAll(victim, thesis));
    const QString link = QStringLiteral("/tmp/tesmar-gyrano-%1-%2").arg(getpid()).arg(name);
    QFile::remove(link);
    QVERIFY(QFile::link(victim, link));
    QCOMPARE(lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);

    MainWindowFixture fixture;
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    fixture.AnswerFile(link);
    (command == QLatin1String("mnuToolsReport") ? f.mnuToolsReport : f.mnuFileSaveAs)->trigger();
    const QStringList prompts = [&fixture] {
        QStringList list;
        for (const MessageBox::Request& box : std::as_const(fixture.boxes))
            list << box.prompt;
        return list;
    }();
    fixture.TearDown();
    const bool stillLink = QFileInfo(link).isSymLink();
    QFile::remove(link);
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts.first().contains(QLatin1String("another user")), qPrintable(prompts.first()));
    QVERIFY(stillLink);
    QCOMPARE(ReadAll(victim), thesis);
}

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], kStartWith) == 0)
        return StartUpWith(argc, argv);
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    TestMainHostile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmmain_hostile.moc"
