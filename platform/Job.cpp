// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/Job.h"

#include "platform/Logging.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

int UsableCpus()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    qCWarning(lcJobs) << "The CPUs this process may use are unknown; counting the machine's.";
#endif
    return std::max(1, QThread::idealThreadCount());
}

int JobProgress::Permille() const
{
    const qint64 total = m_total;
    return total > 0 ? static_cast<int>(std::min<qint64>(m_done, total) * 1000 / total) : 0;
}

void JobProgress::Begin(qint64 total)
{
    m_done = 0;
    m_total = total;
}

namespace Jobs {

QThreadPool& Pool()
{
    // Never destroyed: Qt counts a pool thread that failed to start as busy for ever, and
    // destroying the pool would wait for it. Idle threads end with the process.
    static QThreadPool* const pool = new QThreadPool;
    // The mask may change while the program runs (taskset, a cgroup's cpuset).
    const int cpus = UsableCpus();
    if (pool->maxThreadCount() != cpus)
        pool->setMaxThreadCount(cpus);
    return *pool;
}

std::size_t ThreadsFor(std::size_t count)
{
    return std::min(static_cast<std::size_t>(UsableCpus()), count);
}

namespace {

// What the threads of one Spread share. It outlives the call: a helper the pool starts
// late, after the caller has returned, finds it closed and leaves.
struct Spreading {
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    const std::function<bool()>* stop = nullptr;
    const std::function<void(std::size_t)>* work = nullptr;
    std::mutex mutex;
    std::condition_variable idle;
    int busy = 0;
    bool closed = false;

    void Loop()
    {
        for (std::size_t i; (i = next++) < count && !(*stop)();)
            (*work)(i);
    }
};

} // namespace

namespace {
// What a spread's caller set up before it queued its helpers: a helper's first read
// acquires it, so that the order does not rest on the pool's own queue alone.
std::atomic<unsigned> g_spreadsQueued{0};
} // namespace

void Spread(std::size_t count, const std::function<bool()>& stop, const std::function<void(std::size_t)>& work,
            QThreadPool& pool)
{
    if (count == 0)
        return;
    auto shared = std::make_shared<Spreading>();
    shared->count = count;
    shared->stop = &stop;
    shared->work = &work;
    const std::size_t threads
        = std::min(ThreadsFor(count), static_cast<std::size_t>(std::max(1, pool.maxThreadCount())));
    // Queued rather than tried: a thread still leaving the last spread joins this one a
    // moment later. One that comes after the work has ended finds it closed.
    std::vector<std::function<void()>> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([shared] {
            static_cast<void>(g_spreadsQueued.load(std::memory_order_acquire));
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->busy;
            }
            shared->Loop();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (--shared->busy == 0)
                shared->idle.notify_all();
        });
    // Made before they are published: a helper reads its own capture only after this.
    g_spreadsQueued.fetch_add(1, std::memory_order_release);
    for (std::function<void()>& helper : helpers)
        pool.start(std::move(helper));
    shared->Loop();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->closed = true;
    shared->idle.wait(lock, [&] { return shared->busy == 0; });
}

namespace {
// The body runs straight from run(). QThread::create would run it inside a deferred
// std::future, whose std::call_once is entered from within QtCore: ThreadSanitizer then
// treats the whole body as library code and neither checks its accesses nor sees its
// locks, so every job thread would pass unchecked and break the order it hands on.
class BodyThread : public QThread
{
public:
    explicit BodyThread(std::function<void()> body)
        : m_body(std::move(body))
    {}

    // On this thread or the caller's, whichever comes first.
    void RunOnce()
    {
        if (m_taken.exchange(true))
            return;
        m_body();
        m_ended.store(true, std::memory_order_release);
    }
    bool Taken() const { return m_taken; }
    // After wait(): QThread::wait orders the end on a futex that ThreadSanitizer cannot
    // see, so the body's end is acquired here before its captures are destroyed.
    void AcquireEnd() const { static_cast<void>(m_ended.load(std::memory_order_acquire)); }

protected:
    void run() override { RunOnce(); }

private:
    std::function<void()> m_body;
    std::atomic<bool> m_taken{false};
    std::atomic<bool> m_ended{false};
};
} // namespace

bool Thread::Start(std::function<void()> body)
{
    Wait();
    auto* thread = new BodyThread(std::move(body));
    m_thread.reset(thread);
    thread->start();
    // A thread that could not be created is neither running nor finished. One that is
    // just finishing looks the same for a moment, but it has taken the body already.
    if (thread->isRunning() || thread->isFinished() || thread->Taken())
        return true;
    qCWarning(lcJobs) << "No thread could be started for a job; it runs on the calling thread.";
    thread->RunOnce();
    return false;
}

void Thread::Wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    static_cast<BodyThread*>(m_thread.get())->AcquireEnd();
}

} // namespace Jobs

namespace Jobs {

void Delivery::Post()
{
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void Delivery::Deliver()
{
    m_deliver();
}

} // namespace Jobs
