// Writes one value of the user's profile row (the display name, the native language)
// through AuthManager::updateProfile and keeps the status a page's banner shows.
//
// Saves run one at a time, in order: a value asked for while one is on its way is sent
// after it (only the newest such value), so the service never stores an older value last
// and the status reflects the last save. "Saved" returns to "idle" after 2 s unless
// another save starts. Without a signed-in user a save fails with the owner's own text
// instead of claiming "Saved".
// Sends already asked for run on after the queue goes. Main thread.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

class AuthManager;
class Clock;

// The three columns one profile write sends.
struct ProfileFields {
    std::optional<QString> displayName;
    std::optional<QString> nativeLanguage;
    std::optional<QString> country;
};

class ProfileSaveQueue final : public QObject {
    Q_OBJECT

public:
    enum class Status { failed, idle, saving, saved };
    Q_ENUM(Status)

    // The row to write for `value`, from what the profile holds at the time of sending.
    using FieldsFor = std::function<ProfileFields(const AuthManager &auth, const QString &value)>;

    static constexpr std::chrono::seconds savedShownFor{2};

    // `signedOutText`: the failure shown when nobody is signed in, naming what was not saved.
    ProfileSaveQueue(AuthManager &auth, Clock &clock, FieldsFor fieldsFor, QString signedOutText,
                     QObject *parent = nullptr);
    ~ProfileSaveQueue() override;

    Status status() const { return m_status; }
    // The failure shown with `failed`; empty otherwise.
    const QString &failureMessage() const { return m_failureMessage; }
    bool isSending() const;
    // The newest value asked for whose save has not ended yet.
    std::optional<QString> unsavedValue() const;

    void save(const QString &value);
    // A "saved" or "failed" nobody needs to see any more goes back to idle; a save on its
    // way stays shown.
    void forgetFinishedSave();

Q_SIGNALS:
    void statusChanged();

private:
    struct Sends;

    void sendingEnded(std::exception_ptr failure);
    void setStatus(Status status, const QString &failureMessage = {});
    void cancelClearTimer();

    AuthManager &m_auth;
    Clock &m_clock;
    // Shared with the sending task, so values asked for survive the queue.
    std::shared_ptr<Sends> m_sends;
    Status m_status = Status::idle;
    QString m_failureMessage;
    QString m_signedOutText;
    std::uint64_t m_clearTimer = 0;
};

} // namespace Velmo
