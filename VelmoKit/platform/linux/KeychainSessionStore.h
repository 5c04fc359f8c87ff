// The session store on the desktop's secret store (Secret Service over D-Bus, through
// qtkeychain), one entry per key under the application id as the service name. The
// insecure plain-file fallback is never used. Create and use it on the main thread.
// Destroying it ends every call still waiting with CancelledError; the secret store's
// jobs themselves run to their end and delete themselves.
//
// A read the secret store leaves unanswered (its daemon stopped or hung) ends with
// SessionStoreNoAnswer once `answerTimeout` has passed on the clock, or when the bus itself
// gives up on it; the job goes on, and the next read of the same key waits for that job
// instead of asking again (a keyring waiting for its unlock prompt shows one prompt).
//
// A call that fails on a session bus with no Secret Service, running or to be started,
// ends with SessionStoreUnavailable: nothing can be kept on this desktop until one is
// installed.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/SessionStore.h"

namespace Velmo {

class KeychainSessionStore final : public SessionStore {
public:
    // The Secret Service's own D-Bus call timeout.
    static constexpr Clock::Duration defaultAnswerTimeout = std::chrono::seconds(25);

    explicit KeychainSessionStore(QString service = QStringLiteral(VELMO_APP_ID), Clock &clock = Clock::system(),
                                  Clock::Duration answerTimeout = defaultAnswerTimeout);
    ~KeychainSessionStore() override;

    QCoro::Task<std::optional<QByteArray>> read(QString key, CancellationToken token) override;
    QCoro::Task<void> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    struct JobResult;

private:
    struct ReadJob {
        TaskHandle<JobResult> job;
        Clock::Duration startedAt{};
    };
    ReadJob startRead(const QString &key);

    QString m_service;
    Clock &m_clock;
    Clock::Duration m_answerTimeout;
    // Reads still waiting for the secret store after their caller was told there was no
    // answer, by key.
    QHash<QString, ReadJob> m_unansweredReads;
    CancellationSource m_lifetime;
};

} // namespace Velmo
