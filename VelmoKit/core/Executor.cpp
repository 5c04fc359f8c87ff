#include "core/Executor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace Velmo {

namespace {
thread_local Executor *t_current = nullptr;
}

Executor::Executor(QString name, QThread *thread, bool ownsThread)
    : m_name(std::move(name))
    , m_thread(thread)
    , m_ownsThread(ownsThread)
{
    m_context = new QObject();
    m_context->setObjectName(m_name);
    m_context->moveToThread(m_thread);
}

std::shared_ptr<Executor> Executor::create(const QString &name)
{
    auto *thread = new QThread();
    thread->setObjectName(name);
    std::shared_ptr<Executor> executor(new Executor(name, thread, true));
    // The context object is deleted on its own thread when the thread finishes.
    QObject::connect(thread, &QThread::finished, executor->m_context, &QObject::deleteLater);
    thread->start();
    return executor;
}

std::shared_ptr<Executor> Executor::main()
{
    // Deliberately never destroyed: coroutines may still hold it during static teardown.
    static auto *instance = new std::shared_ptr<Executor>([] {
        Q_ASSERT(QCoreApplication::instance());
        return std::shared_ptr<Executor>(
            new Executor(QStringLiteral("Velmo.Main"), QCoreApplication::instance()->thread(), false));
    }());
    return *instance;
}

std::shared_ptr<Executor> Executor::background()
{
    static auto *instance = new std::shared_ptr<Executor>(create(QStringLiteral("Velmo.Background")));
    return *instance;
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
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_jobs.clear();
    }
    if (m_ownsThread) {
        m_thread->quit();
        if (QThread::currentThread() != m_thread) {
            m_thread->wait();
            delete m_thread;
        } else {
            // Destroyed from its own thread (the last reference was dropped by one of its
            // jobs): the thread cleans itself up once its loop returns.
            QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        }
    } else {
        m_context->deleteLater();
    }
}

void Executor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_jobs.push_back(std::move(job));
        if (m_scheduled)
            return;
        m_scheduled = true;
    }
    std::weak_ptr<Executor> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_context,
        [weak] {
            if (auto self = weak.lock())
                self->runPending();
        },
        Qt::QueuedConnection);
}

bool Executor::isCurrent() const
{
    return t_current == this || (QThread::currentThread() == m_thread && !m_ownsThread && !t_current);
}

void Executor::runPending()
{
    // Run the jobs queued so far; jobs posted meanwhile get a fresh turn of the event loop,
    // so sockets and timers on this thread are never starved.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_jobs);
        m_scheduled = false;
    }
    Executor *previous = t_current;
    t_current = this;
    for (auto &job : batch)
        job();
    t_current = previous;
}

} // namespace Velmo
