// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "TestSupport.h"
#include "canvas/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using ForeignDecoder::Outcome;

const QString kRegressions = QStringLiteral(GYRANO_DATA_DIR "/regressions");
const QString kCorpus = QStringLiteral(GYRANO_SHARED_DIR "/corpus/pictures");

// A 1 x 1 red picture as the helper would send it.
const char kRedPixelReply[] = "TGDR\\001\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000\\000\\000\\377\\377";

} // namespace

class TestForeignDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH)); }
    void helperGoneWrong_data();
    void helperGoneWrong();
    void helperMatchesDecodingInProcess_data();
    void helperMatchesDecodingInProcess();
    void repairedHeadersDecode_data();
    void repairedHeadersDecode();
    void replyRoundTrip_data();
    void replyRoundTrip();
    void helperIsBesideTheProgram();

private:
    // A stand-in helper: a shell script that does what the test needs.
    QString Script(const QByteArray& body)
    {
        const QString path = dir.filePath(QStringLiteral("helper%1").arg(++scripts));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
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
    QTest::newRow("hangs") << QByteArray("exec sleep 60") << failed;
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << failed;
    QTest::newRow("is killed") << QByteArray("kill -KILL $$") << failed;
    QTest::newRow("fails") << QByteArray("cat >/dev/null; exit 3") << failed;
    QTest::newRow("says nothing") << QByteArray("exit 0") << failed;
    QTest::newRow("talks nonsense") << QByteArray("echo hello") << failed;
    QTest::newRow("sends too few pixels")
        << QByteArray("printf 'TGDR\\001\\000\\000\\000\\002\\000\\000\\000\\002\\000\\000\\000abcd'") << failed;
    QTest::newRow("claims a huge picture")
        << QByteArray("printf 'TGDR\\001\\000\\000\\000\\377\\377\\000\\000\\377\\377\\000\\000'") << failed;
    QTest::newRow("sends a picture, then crashes")
        << (QByteArray("printf '") + kRedPixelReply + "'; kill -SEGV $$") << failed;
    QTest::newRow("refuses") << QByteArray(
        "printf 'TGDR\\002\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000no'")
                             << int(Outcome::Refused);
    QTest::newRow("sends a picture") << (QByteArray("printf '") + kRedPixelReply + "'") << int(Outcome::Decoded);
    QTest::newRow("is missing") << QByteArray() << failed;
}

void TestForeignDecoder::helperGoneWrong()
{
    QFETCH(QByteArray, script);
    QFETCH(int, outcome);
    const QString path = script.isEmpty() ? dir.filePath(QStringLiteral("nothing here")) : Script(script);
    ForeignDecoder::SetHelperPath(path);
    QString error;
    Outcome got = Outcome::Decoded;
    const QImage image = ForeignDecoder::Decode(QByteArray(100000, 'x'), &error, &got);
    QCOMPARE(int(got), outcome);
    QCOMPARE(image.isNull(), got != Outcome::Decoded);
    if (got == Outcome::Decoded) {
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    } else {
        QVERIFY(!error.isEmpty());
    }
}

// The helper gives exactly what its decode gives in this process.
void TestForeignDecoder::helperMatchesDecodingInProcess_data()
{
    QTest::addColumn<QString>("path");
    QStringList files;
    for (const QString& folder : {kRegressions, kCorpus + QStringLiteral("/wmf"), kCorpus + QStringLiteral("/emf")}) {
        QDirIterator it(folder, {QStringLiteral("*.wmf"), QStringLiteral("*.emf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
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
            QSKIP("libwmf crashes, hangs or runs out of memory on this file in this process");
    }
    const QByteArray data = ReadAll(path);
    QString inProcessError;
    const QImage inProcess = DecoderEntry::Decode(data, &inProcessError);
    QString error;
    Outcome outcome = Outcome::Failed;
    const QImage helper = ForeignDecoder::Decode(data, &error, &outcome);
    QCOMPARE(int(outcome), int(inProcess.isNull() ? Outcome::Refused : Outcome::Decoded));
    QCOMPARE(error, inProcessError);
    QCOMPARE(helper.size(), inProcess.size());
    QVERIFY(helper == inProcess.convertToFormat(QImage::Format_RGB32));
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
    const QImage image = ForeignDecoder::Decode(ReadAll(kRegressions + QLatin1Char('/') + name), &error, &outcome);
    QVERIFY2(outcome == Outcome::Decoded, qPrintable(error));
    QCOMPARE(image.size(), size);
}

void TestForeignDecoder::replyRoundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("error");
    QImage odd(3, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            odd.setPixel(x, y, qRgb(x * 80, y * 50, 7));
    QTest::newRow("picture") << odd << QString();
    QTest::newRow("refusal") << QImage() << QStringLiteral("The metafile header is invalid. \u00e9");
}

void TestForeignDecoder::replyRoundTrip()
{
    QFETCH(QImage, image);
    QFETCH(QString, error);
    const QByteArray reply = ForeignDecoder::EncodeReply(image, error);
    QString read;
    Outcome outcome = Outcome::Failed;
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
    ForeignDecoder::SetHelperPath(QString());
    QCOMPARE(ForeignDecoder::HelperPath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/tesmar-gyrano-decode"));
    QCOMPARE(QFileInfo(QStringLiteral(GYRANO_DECODER_PATH)).fileName(), QStringLiteral("tesmar-gyrano-decode"));
}

QTEST_MAIN(TestForeignDecoder)
#include "tst_foreigndecoder.moc"
