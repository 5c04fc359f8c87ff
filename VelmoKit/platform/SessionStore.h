// Where the sign-in session (access and refresh tokens) and a pending sign-in's code
// verifier are kept across launches: small named secrets. KeychainSessionStore keeps them
// in the desktop's secret store; InMemorySessionStore serves tests. Never a plain file
// or the preference store.
//
// Reads can be abandoned through their token. Writes and removals always run to their
// end: a rotated refresh token that is half-stored would sign the user out.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace Velmo {

// A store that did not answer in time (its daemon stopped or hung): it says nothing about
// what the store holds, so the caller asks again.
class SessionStoreNoAnswer final : public VelmoError {
public:
    explicit SessionStoreNoAnswer(const QString &message)
        : VelmoError(Kind::configMissing, message)
    {
    }
};

// A desktop without any secret store (no Secret Service on the session bus, or no session
// bus at all): nothing can be kept until one is installed and running.
class SessionStoreUnavailable final : public VelmoError {
public:
    explicit SessionStoreUnavailable(const QString &message)
        : VelmoError(Kind::configMissing, message)
    {
    }
};

class SessionStore {
public:
    virtual ~SessionStore() = default;

    // The stored secret, or nullopt when there is none. Failures are VelmoError;
    // SessionStoreNoAnswer when the store left the read unanswered, SessionStoreUnavailable
    // (for writes too) when the desktop has no secret store.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key, CancellationToken token) = 0;
    virtual QCoro::Task<void> write(QString key, QByteArray value) = 0;
    // Removing a secret that is not there succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class InMemorySessionStore final : public SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key, CancellationToken token) override;
    QCoro::Task<void> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    // Test access, without going through the async interface.
    const QHash<QString, QByteArray> &values() const { return m_values; }
    void setValue(const QString &key, const QByteArray &value) { m_values.insert(key, value); }

    // A store that is slow or broken, for tests: while held, writes and removals wait
    // until releaseHeldChanges() (as behind an unanswered unlock prompt); while a failure
    // is set they end with it and change nothing.
    void setHoldChanges(bool hold) { m_holdChanges = hold; }
    int heldChanges() const { return int(m_held.size()); }
    void releaseHeldChanges();
    void setChangeFailure(std::optional<VelmoError> failure)
    {
        m_changeFailure = failure ? std::make_exception_ptr(*failure) : nullptr;
    }
    // A failure of a type of its own (SessionStoreUnavailable: a desktop without a keyring).
    void setChangeFailure(std::exception_ptr failure) { m_changeFailure = std::move(failure); }
    // While held, reads wait too (a locked keyring whose unlock prompt is not answered yet)
    // until releaseHeldReads(), then answer with what is stored by then. An abandoned read
    // ends at once.
    void setHoldReads(bool hold) { m_holdReads = hold; }
    int heldReads() const;
    void releaseHeldReads();
    // A stopped keyring daemon: from now on reads wait, and each ends with
    // SessionStoreNoAnswer once `answerTimeout` has passed on `clock` without an answer.
    // answerAgain() answers the reads still waiting with what is stored by then.
    void stopAnswering(Clock &clock, Clock::Duration answerTimeout);
    void answerAgain();

private:
    QCoro::Task<void> beforeChange();

    QHash<QString, QByteArray> m_values;
    bool m_holdChanges = false;
    std::vector<Waiter<void>> m_held;
    std::exception_ptr m_changeFailure;
    bool m_holdReads = false;
    std::vector<Waiter<void>> m_heldReads;
    Clock *m_stoppedClock = nullptr;
    Clock::Duration m_answerTimeout{};
    std::vector<Waiter<void>> m_unanswered;
};

} // namespace Velmo
