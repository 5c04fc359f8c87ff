#include "platform/linux/KeychainSessionStore.h"

#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QScopeGuard>

#include <qt6keychain/keychain.h>

namespace Velmo {

struct KeychainSessionStore::JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data; // what a read job found
};

namespace {

using JobResult = KeychainSessionStore::JobResult;

// Whether the session bus has a Secret Service, running or to be started on demand. Asked
// only after a call failed: the library's errors do not tell a missing service apart.
QCoro::Task<bool> secretServiceOnBus()
{
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    for (const QString &method : {QStringLiteral("NameHasOwner"), QStringLiteral("ListActivatableNames")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), method);
        if (method == u"NameHasOwner")
            call << secrets;
        Waiter<QDBusMessage> answered;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [answered](QDBusPendingCallWatcher *w) {
            answered.resume(w->reply());
            w->deleteLater();
        });
        const QDBusMessage reply = co_await answered;
        // A bus that does not answer says nothing: the service may well be there.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return true;
        const QVariant answer = reply.arguments().constFirst();
        if (method == u"NameHasOwner" ? answer.toBool() : answer.toStringList().contains(secrets))
            co_return true;
    }
    co_return false;
}

// Ends with the failure `result` stands for.
QCoro::Task<void> throwStoreError(JobResult result)
{
    const QString message = QStringLiteral("Secret store: ") + result.errorString;
    if (result.error == QKeychain::AccessDenied || result.error == QKeychain::AccessDeniedByUser)
        throw VelmoError::permissionDenied(message);
    if (!co_await secretServiceOnBus())
        throw SessionStoreUnavailable(message + QStringLiteral(" (no Secret Service on the session bus)"));
    throw VelmoError::configMissing(message);
}

// Starts `job` and waits for its result. The job deletes itself once finished; when the
// wait is abandoned through `token` or `storeGone` the job still runs to its end (deleting
// it early is unsafe: the secret library's callback still points at it).
QCoro::Task<JobResult> run(QKeychain::Job *job, CancellationToken storeGone, CancellationToken token = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    Waiter<JobResult> done;
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        JobResult result{finished->error(), finished->errorString(), {}};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            result.data = read->binaryData();
        done.resume(std::move(result));
    });
    job->start();
    OnCancel onCancel(token, [done] { done.fail(CancelledError()); });
    OnCancel onStoreGone(storeGone, [done] { done.fail(CancelledError()); });
    co_return co_await done;
}

// Waits for `job` for at most `limit` on `clock`; false when the time passed first.
QCoro::Task<bool> waitAtMost(Clock &clock, Clock::Duration limit, const TaskHandle<JobResult> &job,
                             CancellationToken token)
{
    Waiter<bool> ended;
    job.onFinished([ended] { ended.resume(true); });
    const std::uint64_t timer = clock.startTimer(limit, Executor::here(), [ended] { ended.resume(false); });
    const auto cancelTimer = qScopeGuard([&clock, timer] { clock.cancelTimer(timer); });
    OnCancel onCancel(token, [ended] { ended.fail(CancelledError()); });
    co_return co_await ended;
}

SessionStoreNoAnswer noAnswer(const QString &why)
{
    return SessionStoreNoAnswer(QStringLiteral("Secret store: no answer (%1)").arg(why));
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, Clock &clock, Clock::Duration answerTimeout)
    : m_service(std::move(service))
    , m_clock(clock)
    , m_answerTimeout(answerTimeout)
{
}

KeychainSessionStore::~KeychainSessionStore()
{
    m_lifetime.request_stop();
}

KeychainSessionStore::ReadJob KeychainSessionStore::startRead(const QString &key)
{
    return {spawnTask(Executor::main(), [service = m_service, key, storeGone = m_lifetime.get_token()](CancellationToken) {
                auto *job = new QKeychain::ReadPasswordJob(service);
                job->setKey(key);
                return run(job, storeGone);
            }),
            m_clock.monotonicNow()};
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::read(QString key, CancellationToken token)
{
    throwIfCancelled(token);
    // Only a job still waiting is joined: one that has ended may have read what a later
    // write has changed since.
    ReadJob read = m_unansweredReads.take(key);
    if (!read.job.isValid() || read.job.isFinished())
        read = startRead(key);
    Clock &clock = m_clock;
    const Clock::Duration limit = m_answerTimeout;
    // Looked at after every wait: this store may have been destroyed meanwhile.
    const CancellationToken storeGone = m_lifetime.get_token();
    bool answered = false;
    try {
        answered = co_await waitAtMost(clock, limit, read.job, token);
    } catch (...) {
        // Abandoned by its caller: a later read takes the job up.
        if (!storeGone.stop_requested())
            m_unansweredReads.insert(key, read);
        throw;
    }
    if (!answered) {
        if (storeGone.stop_requested())
            throw CancelledError();
        m_unansweredReads.insert(key, read);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        throw noAnswer(QStringLiteral("nothing within %1 s").arg(seconds));
    }
    // Ends with CancelledError when the store went first.
    const JobResult result = read.job.outcome().get();
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    // The bus gave up on a call the daemon never answered ("Timeout was reached", or a
    // reply that never came): the library reports it as just another error.
    if (result.error == QKeychain::OtherError && clock.monotonicNow() - read.startedAt >= limit)
        throw noAnswer(result.errorString);
    if (result.error != QKeychain::NoError)
        co_await throwStoreError(result);
    co_return result.data;
}

QCoro::Task<void> KeychainSessionStore::write(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    const JobResult result = co_await run(job, m_lifetime.get_token());
    if (result.error != QKeychain::NoError)
        co_await throwStoreError(result);
}

QCoro::Task<void> KeychainSessionStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await run(job, m_lifetime.get_token());
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        co_await throwStoreError(result);
}

} // namespace Velmo
