// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Every picture that ever crashed, hung or exhausted a loader, through the real loader.
#include "canvas/PictureFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <sys/resource.h>

namespace {

const QString kRegressions = QStringLiteral(GYRANO_DATA_DIR "/regressions");

// CPU time, so that a machine busy with other work does not fail it; generous: a
// hung load fails it, a slow machine does not. The sanitizers slow our own code
// several times over.
#if defined(GYRANO_SANITIZED)
constexpr qint64 kBoundMs = 5000;
#elif defined(GYRANO_THREAD_SANITIZED)
// The helper allows itself ten times its CPU time there.
constexpr qint64 kBoundMs = 12000;
#else
constexpr qint64 kBoundMs = 1000;
#endif

qint64 Ms(const timeval& t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000;
}

// This process and its children that have ended (the decoding helper).
qint64 CpuMs()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return Ms(self.ru_utime) + Ms(self.ru_stime) + Ms(children.ru_utime) + Ms(children.ru_stime);
}

} // namespace

class TestRegressions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsOrIsRefusedInTime_data();
    void loadsOrIsRefusedInTime();
};

void TestRegressions::loadsOrIsRefusedInTime_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator it(kRegressions, QDir::Files);
    QStringList files;
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.endsWith(QLatin1String(".md")))
            files << f;
    }
    files.sort();
    QVERIFY2(!files.isEmpty(), qPrintable(kRegressions));
    for (const QString& f : files)
        QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
}

void TestRegressions::loadsOrIsRefusedInTime()
{
    QFETCH(QString, path);
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = CpuMs();
    QString error;
    const QImage image = PictureFile::Load(path, &error);
    const qint64 cpu = CpuMs() - cpuStart;
    const qint64 elapsed = timer.elapsed();
    // A helper that hangs without using the CPU is stopped by the wall-clock limit, which
    // the decoder's own tests check with a small one; here only CPU time is bounded.
    QVERIFY2(cpu < kBoundMs, qPrintable(QStringLiteral("%1 ms of CPU time").arg(cpu)));
    if (image.isNull())
        QVERIFY(!error.isEmpty());
    else
        QCOMPARE(image.format(), QImage::Format_RGB32);
    qInfo("%s: %s in %lld ms, %lld ms of CPU time", qPrintable(QFileInfo(path).fileName()),
          image.isNull() ? qPrintable(QStringLiteral("refused (%1)").arg(error))
                         : qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())),
          elapsed, cpu);
}

QTEST_MAIN(TestRegressions)
#include "tst_regressions.moc"
