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
    // own thread is joined by the main thread shortly after (tests wait for this).
    static int liveWorkerThreads();

    ~Executor();
    Executor(const Executor &) = delete;
    Executor &operator=(const Executor &) = delete;

    void post(std::function<void()> job);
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

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_scheduled = false;
    bool m_stopped = false;
};

// Posts `job` to the executor if it still exists.
inline void postTo(const std::weak_ptr<Executor> &executor, std::function<void()> job)
{
    if (auto strong = executor.lock())
        strong->post(std::move(job));
}

} // namespace Velmo
