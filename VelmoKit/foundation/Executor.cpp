#include "foundation/Executor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define VELMO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMO_TSAN 1
#endif
#endif

#ifdef VELMO_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace Velmo {

namespace {

thread_local Executor *t_current = nullptr;

// Worker threads started by create() that have not been joined yet.
std::atomic<int> g_liveWorkerThreads = 0;

const QEvent::Type kRunJobs = QEvent::Type(QEvent::registerEventType());

// Qt's event queue is not instrumented for ThreadSanitizer; tell it that posting an event
// happens before its delivery, as the queue's own lock guarantees.
void handOver(void *address)
{
#ifdef VELMO_TSAN
    __tsan_release(address);
#else
    Q_UNUSED(address);
#endif
}

void takeOver(void *address)
{
#ifdef VELMO_TSAN
    __tsan_acquire(address);
#else
    Q_UNUSED(address);
#endif
}

// Waits for a worker thread to end and deletes it. Its executor's context was handed to
// deleteLater() before the thread was told to quit, so it normally went on its own thread;
// if the thread ended without getting to it (the executor went during the thread's own
// wind-down), it goes here, with any wake-up still queued for it.
void joinAndDelete(QThread *thread, const QPointer<QObject> &context)
{
    thread->wait();
    delete context.data();
    delete thread;
    --g_liveWorkerThreads;
}

// Worker threads whose executor was destroyed on the thread itself, with the executor's
// context. They are joined by the main thread soon after; one still running when the
// process exits ends with it.
class RetiredThreads {
public:
    void add(QThread *thread, QPointer<QObject> context)
    {
        std::lock_guard lock(m_mutex);
        m_threads.push_back({thread, context});
    }

    void joinAll()
    {
        std::vector<Retired> threads;
        {
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (const Retired &retired : threads)
            joinAndDelete(retired.thread, retired.context);
    }

private:
    struct Retired {
        QThread *thread;
        QPointer<QObject> context;
    };
    std::mutex m_mutex;
    std::vector<Retired> m_threads;
};

RetiredThreads &retiredThreads()
{
    // Never destroyed: a worker may retire while the process is exiting.
    static auto *threads = new RetiredThreads();
    return *threads;
}

// The worker executors that exist, for afterQueuedWork().
class LiveWorkers {
public:
    void add(const std::shared_ptr<Executor> &executor)
    {
        std::lock_guard lock(m_mutex);
        m_workers.emplace(executor.get(), executor);
    }
    void remove(const Executor *executor)
    {
        std::lock_guard lock(m_mutex);
        m_workers.erase(executor);
    }
    std::vector<std::shared_ptr<Executor>> all()
    {
        std::vector<std::shared_ptr<Executor>> workers;
        std::lock_guard lock(m_mutex);
        for (const auto &[key, weak] : m_workers) {
            if (auto worker = weak.lock())
                workers.push_back(std::move(worker));
        }
        return workers;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<const Executor *, std::weak_ptr<Executor>> m_workers;
};

LiveWorkers &liveWorkers()
{
    static auto *workers = new LiveWorkers(); // outlives every executor, even static ones
    return *workers;
}

} // namespace

// Lives on the executor's thread and runs the queued jobs when woken by an event.
class ExecutorContext final : public QObject {
public:
    std::weak_ptr<Executor> owner;

    bool event(QEvent *event) override
    {
        takeOver(this);
        if (event->type() != kRunJobs)
            return QObject::event(event);
        if (auto executor = owner.lock())
            executor->runPending();
        return true;
    }
};

Executor::Executor(QString name, QThread *thread, bool ownsThread)
    : m_name(std::move(name))
    , m_thread(thread)
    , m_ownsThread(ownsThread)
{
    m_context = new ExecutorContext();
    m_context->setObjectName(m_name);
    m_context->moveToThread(m_thread);
}

void Executor::attach(const std::shared_ptr<Executor> &self)
{
    static_cast<ExecutorContext *>(self->m_context)->owner = self;
}

std::shared_ptr<Executor> Executor::create(const QString &name)
{
    auto *thread = new QThread();
    thread->setObjectName(name);
    ++g_liveWorkerThreads;
    std::shared_ptr<Executor> executor(new Executor(name, thread, true));
    attach(executor);
    liveWorkers().add(executor);
    thread->start();
    return executor;
}

std::shared_ptr<Executor> Executor::main()
{
    // Deliberately never destroyed: coroutines may still hold it during static teardown.
    static auto *instance = new std::shared_ptr<Executor>([] {
        Q_ASSERT(QCoreApplication::instance());
        std::shared_ptr<Executor> executor(
            new Executor(QStringLiteral("Velmo.Main"), QCoreApplication::instance()->thread(), false));
        attach(executor);
        return executor;
    }());
    return *instance;
}

std::shared_ptr<Executor> Executor::background()
{
    static auto *instance = new std::shared_ptr<Executor>(create(QStringLiteral("Velmo.Background")));
    return *instance;
}

int Executor::liveWorkerThreads()
{
    return g_liveWorkerThreads.load();
}

std::shared_ptr<Executor> Executor::here()
{
    if (t_current)
        return t_current->shared_from_this();
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return main();
    return background();
}

Executor::~Executor()
{
    if (m_ownsThread)
        liveWorkers().remove(this);
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        dropped.swap(m_jobs);
    }
    // What a dropped job holds goes before anyone hears of the drop.
    for (auto &job : dropped) {
        job.run = nullptr;
        if (job.ifDropped)
            job.ifDropped();
    }
    dropped.clear();
    const QPointer<QObject> context(m_context);
    m_context->deleteLater();
    if (!m_ownsThread)
        return;
    m_thread->quit();
    if (QThread::currentThread() != m_thread) {
        joinAndDelete(m_thread, context);
    } else {
        // Destroyed from its own thread (the last reference was dropped by one of its jobs):
        // the thread is joined and deleted later, from another thread.
        retiredThreads().add(m_thread, context);
        if (QCoreApplication::instance())
            main()->post([] { retiredThreads().joinAll(); });
    }
}

void Executor::joinReleasedThreads()
{
    retiredThreads().joinAll();
}

void Executor::afterQueuedWork(std::function<void()> done)
{
    // Strong references are taken here and dropped by the time this returns, so that the
    // barrier never becomes the last owner of an executor.
    auto workers = liveWorkers().all();
    auto remaining = std::make_shared<std::atomic<std::size_t>>(workers.size() + 1);
    auto passed = [remaining, done = std::move(done)] {
        if (--*remaining == 0)
            done();
    };
    for (const auto &worker : workers)
        worker->post(passed, passed);
    workers.clear();
    passed();
}

void Executor::post(std::function<void()> job, std::function<void()> ifDropped)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped) {
            m_jobs.push_back({std::move(job), std::move(ifDropped)});
            // The wake goes out under the lock, so a job that finds one pending never waits
            // on another thread to send it: once queued, it runs when this executor's thread
            // next handles its posted events (tests rely on that to drain the main thread).
            if (!m_scheduled) {
                m_scheduled = true;
                auto *wake = new QEvent(kRunJobs);
                handOver(m_context);
                QCoreApplication::postEvent(m_context, wake);
            }
            return;
        }
    }
    job = nullptr;
    if (ifDropped)
        ifDropped();
}

bool Executor::isCurrent() const
{
    return t_current == this || (QThread::currentThread() == m_thread && !m_ownsThread && !t_current);
}

void Executor::runPending()
{
    // Run the jobs queued so far; jobs posted meanwhile get a fresh turn of the event loop,
    // so sockets and timers on this thread are never starved.
    std::deque<Job> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_jobs);
        m_scheduled = false;
    }
    Executor *previous = t_current;
    t_current = this;
    for (auto &job : batch)
        job.run();
    t_current = previous;
}

void resumeOn(const std::weak_ptr<Executor> &executor, std::coroutine_handle<> handle, bool *orphaned)
{
    postTo(executor, [handle] { handle.resume(); },
           [handle, orphaned] {
               *orphaned = true;
               Executor::background()->post([handle] { handle.resume(); });
           });
}

} // namespace Velmo
