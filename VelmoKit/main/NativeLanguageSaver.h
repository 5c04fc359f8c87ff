// Writes the user's native language into the profile row and keeps the status the page's
// banner shows: saving, saved (back to idle two seconds later) or failed. Saves run one at
// a time in the order they were asked for; a value asked for while one is on its way is
// sent after it, so the last choice is the one the profile keeps. Runs on to the end when
// the page goes away. Main thread.
#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Velmo {

class AuthManager;
class Clock;

class NativeLanguageSaver : public QObject {
    Q_OBJECT

public:
    enum class Status { failed, idle, saving, saved };

    static constexpr std::chrono::seconds savedStatusDuration{2};

    NativeLanguageSaver(AuthManager &auth, Clock &clock, QObject *parent = nullptr);
    ~NativeLanguageSaver() override;

    Status status() const { return m_status; }
    // The failure's text while the status is failed.
    const QString &failureMessage() const { return m_failureMessage; }

    // Stores `nativeLanguage` (empty: none) with the display name and country the profile
    // has at the time of sending.
    void save(const QString &nativeLanguage);

Q_SIGNALS:
    void statusChanged();

private:
    // What the sending task and the saver share, so queued values survive the saver.
    struct Queue {
        QString latest;
        bool hasPending = false;
        bool sending = false;
    };

    static QCoro::Task<void> sendQueued(std::shared_ptr<Queue> queue, QPointer<AuthManager> auth,
                                        QPointer<NativeLanguageSaver> self, CancellationToken token);
    void sendingEnded(std::exception_ptr failure);
    void setStatus(Status status, const QString &failureMessage = {});

    AuthManager &m_auth;
    Clock &m_clock;
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    Status m_status = Status::idle;
    QString m_failureMessage;
    TaskHandle<void> m_clearTask;
};

} // namespace Velmo
