// Writes the user's native language into the profile row and keeps the status the page's
// banner shows: saving, saved (back to idle two seconds later) or failed. Saves run one at
// a time in the order they were asked for; a value asked for while one is on its way is
// sent after it, so the last choice is the one the profile keeps (ProfileSaveQueue). Runs
// on to the end when the page goes away. Main thread.
#pragma once

#include "main/ProfileSaveQueue.h"

#include <QObject>
#include <QString>

namespace Velmo {

class AuthManager;
class Clock;

class NativeLanguageSaver : public QObject {
    Q_OBJECT

public:
    using Status = ProfileSaveQueue::Status;

    NativeLanguageSaver(AuthManager &auth, Clock &clock, QObject *parent = nullptr);

    Status status() const { return m_queue.status(); }
    // The failure's text while the status is failed.
    const QString &failureMessage() const { return m_queue.failureMessage(); }
    // A value asked for has not been answered yet.
    bool isSending() const { return m_queue.isSending(); }

    // Stores `nativeLanguage` (empty: none) with the display name and country the profile
    // has at the time of sending.
    void save(const QString &nativeLanguage);

Q_SIGNALS:
    void statusChanged();

private:
    ProfileSaveQueue m_queue;
};

} // namespace Velmo
