#include "main/NativeLanguageSaver.h"

#include "core/AuthManager.h"
#include "foundation/Clock.h"

namespace Velmo {

NativeLanguageSaver::NativeLanguageSaver(AuthManager &auth, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clock(clock)
{
}

NativeLanguageSaver::~NativeLanguageSaver()
{
    m_clearTask.cancel();
}

void NativeLanguageSaver::save(const QString &nativeLanguage)
{
    m_clearTask.cancel();
    m_queue->latest = nativeLanguage;
    m_queue->hasPending = true;
    setStatus(Status::saving);
    if (m_queue->sending)
        return; // the running task sends it next
    m_queue->sending = true;
    spawnTask(Executor::main(), [queue = m_queue, auth = QPointer(&m_auth), self = QPointer(this)](
                                    CancellationToken token) { return sendQueued(queue, auth, self, token); });
}

QCoro::Task<void> NativeLanguageSaver::sendQueued(std::shared_ptr<Queue> queue, QPointer<AuthManager> auth,
                                                  QPointer<NativeLanguageSaver> self, CancellationToken token)
{
    std::exception_ptr failure;
    while (queue->hasPending && auth) {
        queue->hasPending = false;
        // Arguments as plain locals: GCC 12 destroyed a conditional's temporary inside the co_await twice.
        std::optional<QString> nativeLanguage;
        if (!queue->latest.isEmpty())
            nativeLanguage = queue->latest;
        std::optional<QString> displayName = auth->displayName();
        std::optional<QString> country = auth->country();
        failure = nullptr;
        try {
            co_await auth->updateProfile(std::move(displayName), std::move(nativeLanguage), std::move(country), token);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    queue->sending = false;
    if (queue->hasPending) // the sign-in service went away first: not saved
        failure = std::make_exception_ptr(CancelledError());
    if (self)
        self->sendingEnded(failure);
}

void NativeLanguageSaver::sendingEnded(std::exception_ptr failure)
{
    if (failure) {
        //% "Couldn’t save profile"
        setStatus(Status::failed, qtTrId("profile.saveFailed"));
        return;
    }
    setStatus(Status::saved);
    // Holds no pointer to the saver beyond the guarded one: it may start after the saver went.
    m_clearTask = spawnTask(Executor::main(), [&clock = m_clock, self = QPointer(this)](
                                                  CancellationToken token) -> QCoro::Task<void> {
        co_await sleepFor(clock, savedStatusDuration, token);
        if (self)
            self->setStatus(Status::idle);
    });
}

void NativeLanguageSaver::setStatus(Status status, const QString &failureMessage)
{
    if (m_status == status && m_failureMessage == failureMessage)
        return;
    m_status = status;
    m_failureMessage = failureMessage;
    Q_EMIT statusChanged();
}

} // namespace Velmo
