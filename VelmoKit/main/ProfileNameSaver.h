// Writes the display name the user types on the Settings page to their profile: 1.5 s
// after the last edit, or at once on Return or Retry. It outlives the page (the
// composition root makes one), so a save still runs when the user leaves the tab.
//
// Saves run one at a time, in order: a save asked for while one is in flight waits for
// it and then sends the newest text (ProfileSaveQueue). Main thread.
#pragma once

#include "main/ProfileSaveQueue.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>

namespace Velmo {

class AuthManager;
class Clock;

class ProfileNameSaver final : public QObject {
    Q_OBJECT

public:
    using Status = ProfileSaveQueue::Status;

    static constexpr std::chrono::milliseconds debounce{1500};

    ProfileNameSaver(AuthManager &auth, Clock &clock, QObject *parent = nullptr);
    ~ProfileNameSaver() override;

    Status status() const { return m_queue.status(); }
    // The failure shown with `failed`; empty otherwise.
    const QString &failureMessage() const { return m_queue.failureMessage(); }
    // A save waits for its debounce, waits behind another, or runs.
    bool isBusy() const;

    // The name a page that opens shows: the newest one typed whose save is still on its
    // way, else the one the profile holds.
    QString currentName() const;
    // The page opens: a result of an earlier visit is not news any more; a save that is
    // still on its way stays shown.
    void pageOpened();
    // The user changed the field: saves `text` once edits pause for the debounce.
    void edit(const QString &text);
    // Return or Retry: saves `text` now. A pending debounced save still follows.
    void saveNow(const QString &text);

Q_SIGNALS:
    void statusChanged();

private:
    void debounceFired();
    void cancelDebounce();

    AuthManager &m_auth;
    Clock &m_clock;
    ProfileSaveQueue m_queue;
    QString m_debouncedText;
    std::uint64_t m_debounceTimer = 0;
};

} // namespace Velmo
