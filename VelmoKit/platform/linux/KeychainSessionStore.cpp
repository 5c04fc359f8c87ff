#include "platform/linux/KeychainSessionStore.h"

#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

#include <qt6keychain/keychain.h>

namespace Velmo {

namespace {

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data; // what a read job found
};

VelmoError storeError(const JobResult &result)
{
    const QString message = QStringLiteral("Secret store: ") + result.errorString;
    if (result.error == QKeychain::AccessDenied || result.error == QKeychain::AccessDeniedByUser)
        return VelmoError::permissionDenied(message);
    return VelmoError::configMissing(message);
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

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service)
    : m_service(std::move(service))
{
}

KeychainSessionStore::~KeychainSessionStore()
{
    m_lifetime.request_stop();
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::read(QString key, CancellationToken token)
{
    throwIfCancelled(token);
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await run(job, m_lifetime.get_token(), token);
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (result.error != QKeychain::NoError)
        throw storeError(result);
    co_return result.data;
}

QCoro::Task<void> KeychainSessionStore::write(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    const JobResult result = co_await run(job, m_lifetime.get_token());
    if (result.error != QKeychain::NoError)
        throw storeError(result);
}

QCoro::Task<void> KeychainSessionStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await run(job, m_lifetime.get_token());
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        throw storeError(result);
}

} // namespace Velmo
