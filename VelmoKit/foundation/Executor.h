// A serial executor: the stand-in for an actor. One executor is one thread (its own worker
// thread, or the main thread); jobs posted to it run there one at a time, in order. Work
// completed on other threads is always posted back, never run inline, so code bound to an
// executor never races with itself.
//
// Executors are held by shared_ptr; a job posted to an executor that is gone is dropped.
#pragma once

#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace Velmo {

class Executor final : public std::enable_shared_from_this<Executor> {
public:
    // A new executor on its own worker thread named `name` ("Velmo.AudioService.Capture").
    static std::shared_ptr<Executor> create(const QString &name);
    // The main (GUI) thread. Valid once the QCoreApplication exists.
    static std::shared_ptr<Executor> main();
    // The shared background executor for work bound to no other executor.
    static std::shared_ptr<Executor> background();
    // The executor running the calling code; the main executor on the main thread;
    // otherwise the background executor.
    static std::shared_ptr<Executor> here();
    // Worker threads of create()d executors not yet joined. An executor released on its
    // own thread is joined by the main thread shortly after, or by joinReleasedThreads().
    static int liveWorkerThreads();
    // Joins, now, the threads of executors that were released on their own thread and
    // are not joined yet. Executors still referenced are not touched. Call it where no
    // executor job can be waiting for the caller (the test harness does, after each test).
    static void joinReleasedThreads();
    // Calls `done`, on whichever thread gets there last, once every worker executor that
    // exists now has run the jobs queued on it so far, or has gone. With
    // joinReleasedThreads() this lets the test harness wind down what a test left running.
    static void afterQueuedWork(std::function<void()> done);

    ~Executor();
    Executor(const Executor &) = delete;
    Executor &operator=(const Executor &) = delete;

    // Queues `job`. If the executor goes before running it (or is going already), `job`
    // is destroyed and then `ifDropped` runs, at once, on the thread that finds it gone.
    void post(std::function<void()> job, std::function<void()> ifDropped = {});
    bool isCurrent() const;
    QThread *thread() const { return m_thread; }
    // A QObject living on this executor's thread: a context for connections and timers.
    QObject *context() const { return m_context; }
    const QString &name() const { return m_name; }

    // `co_await executor->schedule()` continues the coroutine on this executor.
    auto schedule()
    {
        struct Awaiter {
            std::shared_ptr<Executor> executor;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { executor->post([h] { h.resume(); }); }
            void await_resume() const noexcept {}
        };
        return Awaiter{shared_from_this()};
    }

private:
    friend class ExecutorContext;
    Executor(QString name, QThread *thread, bool ownsThread);
    static void attach(const std::shared_ptr<Executor> &self);
    void runPending();

    QString m_name;
    QThread *m_thread = nullptr;
    bool m_ownsThread = false;
    QObject *m_context = nullptr;

    struct Job {
        std::function<void()> run;
        std::function<void()> ifDropped;
    };

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    bool m_scheduled = false;
    bool m_stopped = false;
};

// Posts `job` to the executor if it still exists; otherwise runs `ifDropped`, if given.
inline void postTo(const std::weak_ptr<Executor> &executor, std::function<void()> job,
                   std::function<void()> ifDropped = {})
{
    if (auto strong = executor.lock()) {
        strong->post(std::move(job), std::move(ifDropped));
    } else if (ifDropped) {
        job = nullptr; // what it holds goes first
        ifDropped();
    }
}

// Resumes the suspended coroutine `handle` on `executor`. When that executor is gone
// before the resumption runs, the coroutine is resumed on the background executor instead,
// with `*orphaned` set first: its awaiter then throws CancelledError, and the coroutine
// unwinds like any cancelled one, ending its frame and handing the cancellation to
// whoever awaits it.
//
// Why not destroy the frame: a QCoro::Task frame destroyed mid-await never resumes the
// coroutine awaiting it, so the chain above it would leak in its place, and the caller
// at the top would never hear of it. Unwinding reaches every frame. The code that runs is
// the coroutine's own cancellation path (catch blocks, destructors), written for a
// worker thread; it runs on one serial executor, never on the main thread, and never
// concurrently with its own executor, which is gone. A coroutine must still not touch an
// object that went with its executor: objects that start coroutines end them first.
void resumeOn(const std::weak_ptr<Executor> &executor, std::coroutine_handle<> handle, bool *orphaned);

} // namespace Velmo
