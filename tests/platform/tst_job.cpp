// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/Job.h"

#include <QSemaphore>
#include <QSet>
#include <QtTest>

#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

// The first count CPUs of the mask the test started with; false when it has fewer.
bool FirstCpus(const cpu_set_t& from, int count, cpu_set_t& into)
{
    CPU_ZERO(&into);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &from)) {
            CPU_SET(cpu, &into);
            ++taken;
        }
    return taken == count;
}

qint64 AddressSpaceKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void* Nothing(void*)
{
    return nullptr;
}

// The threads a Spread ran its items on.
QSet<std::thread::id> SpreadThreads(std::size_t count, QThreadPool& pool, int* done = nullptr)
{
    std::mutex mutex;
    QSet<std::thread::id> threads;
    Jobs::Spread(
        count, [] { return false; },
        [&](std::size_t) {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            if (done)
                ++*done;
        },
        pool);
    return threads;
}

} // namespace

class TestJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, before any thread has ended: the C library keeps the stacks of ended
    // threads and would start new ones on them whatever the limit.
    void noThreadCanStart();
    void progressIsSeenWhileTheWorkRuns();
    void resultArrivesOnTheInterfaceThreadOnce();
    void cancelStopsTheWork();
    void destroyedJobDeliversNothing();
    void threadCountFollowsTheAffinityMask_data();
    void threadCountFollowsTheAffinityMask();
    void spreadSkipsWhatIsLeftOnceStopped();
};

void TestJob::noThreadCanStart()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The sanitizer's allocator needs fresh address space of its own.");
#endif
    // An address space too small for one more thread's stack.
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
    const qint64 used = AddressSpaceKiB();
    QVERIFY(used > 0);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(used + 2048) * 1024;
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    pthread_t probe;
    if (pthread_create(&probe, nullptr, Nothing, nullptr) == 0) {
        pthread_join(probe, nullptr);
        setrlimit(RLIMIT_AS, &old);
        QSKIP("Threads still start under the limit.");
    }

    // Never destroyed: Qt counts a pool thread that failed to start as busy for ever,
    // so its pool would wait for it without end.
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(4);
    int done = 0;
    const QSet<std::thread::id> threads = SpreadThreads(16, *pool, &done);

    QObject receiver;
    std::thread::id workThread;
    int delivered = 0;
    Job<int> job(
        [&](JobProgress&) {
            workThread = std::this_thread::get_id();
            return 7;
        },
        &receiver, [&](const int& result) { delivered += result; });
    QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);

    // Every item done, all of them on the calling thread.
    QCOMPARE(done, 16);
    QCOMPARE(threads, QSet<std::thread::id>{std::this_thread::get_id()});
    // The job ran inline, and its result still comes through the event loop.
    QCOMPARE(workThread, std::this_thread::get_id());
    QVERIFY(job.Finished());
    QCOMPARE(delivered, 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(delivered, 7);
}

void TestJob::progressIsSeenWhileTheWorkRuns()
{
    QSemaphore halfway;
    QSemaphore go;
    Job<int> job([&](JobProgress& progress) {
        progress.Begin(4);
        progress.Step();
        progress.Step();
        halfway.release();
        go.acquire();
        progress.Step();
        progress.Step();
        return progress.Permille();
    });
    halfway.acquire();
    QCOMPARE(job.Progress().Permille(), 500);
    QVERIFY(!job.Finished());
    go.release();
    QCOMPARE(job.Result(), 1000);
    QVERIFY(job.Finished());
}

void TestJob::resultArrivesOnTheInterfaceThreadOnce()
{
    QObject receiver;
    std::atomic<QThread*> workThread{nullptr};
    QList<QThread*> deliveredOn;
    QStringList results;
    Job<QString> job(
        [&](JobProgress&) {
            workThread = QThread::currentThread();
            return QStringLiteral("drawn");
        },
        &receiver,
        [&](const QString& result) {
            deliveredOn << QThread::currentThread();
            results << result;
        });
    job.Wait();
    QVERIFY(workThread != nullptr);
    QVERIFY(workThread != QThread::currentThread());
    // Nothing before the event loop takes it, then all of it at once.
    QVERIFY(results.isEmpty());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(results, QStringList{QStringLiteral("drawn")});
    QCOMPARE(deliveredOn, QList<QThread*>{QThread::currentThread()});
    QCoreApplication::sendPostedEvents();
    QCOMPARE(results.size(), 1);
}

void TestJob::cancelStopsTheWork()
{
    QSemaphore started;
    Job<int> job([&](JobProgress& progress) {
        started.release();
        int turns = 0;
        while (!progress.Cancelled()) {
            ++turns;
            QThread::yieldCurrentThread();
        }
        return turns;
    });
    started.acquire();
    QVERIFY(!job.Cancelled());
    job.Cancel();
    QVERIFY(job.Cancelled());
    QVERIFY(job.Result() >= 0);
    QVERIFY(job.Finished());
}

void TestJob::destroyedJobDeliversNothing()
{
    QObject receiver;
    int delivered = 0;
    {
        Job<int> job([](JobProgress&) { return 1; }, &receiver, [&](const int& r) { delivered += r; });
        job.Wait();
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(delivered, 0);
}

void TestJob::threadCountFollowsTheAffinityMask_data()
{
    QTest::addColumn<int>("cpus");
    QTest::newRow("one CPU") << 1;
    QTest::newRow("two CPUs") << 2;
    QTest::newRow("three CPUs") << 3;
}

void TestJob::threadCountFollowsTheAffinityMask()
{
    QFETCH(int, cpus);
    cpu_set_t original;
    QVERIFY(sched_getaffinity(0, sizeof original, &original) == 0);
    cpu_set_t fewer;
    if (!FirstCpus(original, cpus, fewer))
        QSKIP("The test may not use that many CPUs.");
    QVERIFY(sched_setaffinity(0, sizeof fewer, &fewer) == 0);
    const int usable = UsableCpus();
    const std::size_t forMany = Jobs::ThreadsFor(1000);
    const std::size_t forOne = Jobs::ThreadsFor(1);
    const int poolThreads = Jobs::Pool().maxThreadCount();
    const int spreadOver = SpreadThreads(256, Jobs::Pool()).size();
    QVERIFY(sched_setaffinity(0, sizeof original, &original) == 0);

    QCOMPARE(usable, cpus);
    QCOMPARE(forMany, static_cast<std::size_t>(cpus));
    QCOMPARE(forOne, std::size_t{1});
    QCOMPARE(poolThreads, cpus);
    QVERIFY2(spreadOver <= cpus, qPrintable(QString::number(spreadOver)));
    QCOMPARE(UsableCpus(), CPU_COUNT(&original));
}

void TestJob::spreadSkipsWhatIsLeftOnceStopped()
{
    // The stop reads the count the work itself drives, so the bound holds however the
    // threads are scheduled: each thread can have passed the check at most once while
    // fewer than ten had begun.
    std::atomic<int> begun{0};
    Jobs::Spread(
        1000, [&] { return begun.load() >= 10; }, [&](std::size_t) { ++begun; }, Jobs::Pool());
    QVERIFY(begun >= 10);
    QVERIFY2(begun < 10 + UsableCpus(), qPrintable(QString::number(begun.load())));
}

QTEST_GUILESS_MAIN(TestJob)
#include "tst_job.moc"
