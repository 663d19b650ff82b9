// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The CPUs this process may run on, from its affinity mask rather than the machine's
// count; at least 1. Every thread count of the program is taken from here.
int UsableCpus();

// How far a piece of work has come, counted in its own steps, and whether it should
// stop. Shared by the work's threads and whoever watches it.
class JobProgress
{
public:
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // How far the work has come, 0 to 1000.
    int Permille() const;

    void Begin(qint64 total);
    void Step() { ++m_done; }
    // The steps taken and the steps the work was begun with.
    qint64 Done() const { return m_done; }
    qint64 Total() const { return m_total; }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

namespace Jobs {

// The pool that ParallelFor spreads work over, one thread per usable CPU.
QThreadPool& Pool();
// How many threads ParallelFor uses for count items: the usable CPUs, no more than the items.
std::size_t ThreadsFor(std::size_t count);

// Calls work(i) for every i in [0, count) over the pool and the calling thread, in no
// set order, and returns when all are done. The calling thread takes part, so the
// work ends even when the pool can start no thread at all. Once stop() holds, the
// items not yet begun are skipped.
void Spread(std::size_t count, const std::function<bool()>& stop, const std::function<void(std::size_t)>& work,
            QThreadPool& pool);

// Runs body on a thread of its own, or on the calling thread before it returns when no
// thread can be started. Destroying it waits for the thread.
class Thread
{
public:
    Thread() = default;
    ~Thread() { Wait(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when body ran inline.
    bool Start(std::function<void()> body);
    void Wait();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace Jobs

// Spread over the program's pool.
inline void ParallelFor(std::size_t count, const std::function<bool()>& stop,
                        const std::function<void(std::size_t)>& work)
{
    Jobs::Spread(count, stop, work, Jobs::Pool());
}

namespace Jobs {

// Brings word that a job's result waits to the thread this lives on. The word goes
// through the event queue carrying nothing; the result itself is handed over under a
// std::mutex, an order that ThreadSanitizer sees as well as the hardware does.
class Delivery : public QObject
{
    Q_OBJECT

public:
    explicit Delivery(std::function<void()> deliver)
        : m_deliver(std::move(deliver))
    {}
    // From any thread.
    void Post();

public Q_SLOTS:
    void Deliver();

private:
    std::function<void()> m_deliver;
};

} // namespace Jobs

// One piece of background work: work(progress) runs on a thread of its own and its
// result reaches the receiver's thread in one step, through done. Cancel is seen by the
// work through its progress. Destroying the job cancels it and waits for the work to
// end; nothing is delivered after that. The receiver must outlive the job.
template <typename T>
class Job
{
public:
    using Work = std::function<T(JobProgress&)>;
    using Done = std::function<void(const T&)>;

    explicit Job(Work work, QObject* receiver = nullptr, Done done = {})
        : m_state(std::make_shared<State>())
    {
        auto promise = std::make_shared<QPromise<T>>();
        m_state->future = promise->future();
        promise->start();
        const std::shared_ptr<State> state = m_state;
        if (receiver && done) {
            m_delivery.reset(new Jobs::Delivery([state, done = std::move(done)] {
                std::optional<T> result;
                {
                    const std::lock_guard<std::mutex> lock(state->mutex);
                    result = state->result;
                }
                if (state->wanted && result)
                    done(*result);
            }));
            m_delivery->moveToThread(receiver->thread());
        }
        Jobs::Delivery* const delivery = m_delivery.get();
        m_thread.Start([state, promise, work = std::move(work), delivery] {
            T result = work(state->progress);
            {
                const std::lock_guard<std::mutex> lock(state->mutex);
                state->result = result;
            }
            promise->addResult(std::move(result));
            promise->finish();
            if (delivery)
                delivery->Post();
        });
    }
    ~Job()
    {
        m_state->wanted = false;
        Cancel();
        m_thread.Wait();
        // Not at once: the job may be destroyed from inside its own delivery.
        if (m_delivery)
            m_delivery.release()->deleteLater();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    JobProgress& Progress() { return m_state->progress; }
    void Cancel() { m_state->progress.Cancel(); }
    bool Cancelled() const { return m_state->progress.Cancelled(); }
    // Returns once the work has ended.
    void Wait() { m_thread.Wait(); }
    bool Finished() const { return m_state->future.isFinished(); }
    // Finished or not, the future of the result, for a watcher.
    QFuture<T> Future() const { return m_state->future; }
    // The work's result; waits for it.
    T Result()
    {
        Wait();
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return *m_state->result;
    }

private:
    struct State {
        JobProgress progress;
        QFuture<T> future;
        std::atomic<bool> wanted{true};
        std::mutex mutex;
        std::optional<T> result; // under mutex
    };
    std::shared_ptr<State> m_state;
    std::unique_ptr<Jobs::Delivery> m_delivery;
    Jobs::Thread m_thread;
};
