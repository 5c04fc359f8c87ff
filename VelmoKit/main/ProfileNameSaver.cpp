/*
 * Debounces name edits with one Clock timer, then passes the text to a ProfileSaveQueue whose
 * status is forwarded. Each edit() restarts the timer, and debounceFired hands the last typed text
 * to the queue. saveNow skips the timer and leaves a pending one running. While a debounce is
 * pending, the typed text counts as the current name and the saver reports busy.
 */
#include "main/ProfileNameSaver.h"

#include "core/AuthManager.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"

#include <QPointer>

namespace Velmo {

namespace {

// An empty field clears the name; the language and country stay as published now.
ProfileFields profileFieldsForName(const AuthManager &auth, const QString &name)
{
    return {.displayName = name.isEmpty() ? std::nullopt : std::optional(name),
            .nativeLanguage = auth.nativeLanguage(),
            .country = auth.country()};
}

} // namespace

ProfileNameSaver::ProfileNameSaver(AuthManager &auth, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clock(clock)
    //% "Sign in to save your name."
    , m_queue(auth, clock, profileFieldsForName, qtTrId("profile.signInRequired"))
{
    connect(&m_queue, &ProfileSaveQueue::statusChanged, this, &ProfileNameSaver::statusChanged);
}

ProfileNameSaver::~ProfileNameSaver()
{
    // A debounce still pending is cancelled, so its typed text is never queued.
    cancelDebounce();
}

bool ProfileNameSaver::isBusy() const
{
    return m_debounceTimer != 0 || m_queue.isSending();
}

QString ProfileNameSaver::currentName() const
{
    if (m_debounceTimer != 0)
        return m_debouncedText;
    // Falls back from the queued or in-flight value to the profile's display name, then to an
    // empty string when the profile has none.
    return m_queue.unsavedValue().value_or(m_auth.displayName().value_or(QString()));
}

void ProfileNameSaver::pageOpened()
{
    m_queue.forgetFinishedSave();
}

void ProfileNameSaver::edit(const QString &text)
{
    m_debouncedText = text;
    cancelDebounce();
    QPointer<ProfileNameSaver> self(this);
    // The id is kept so the next edit or the destructor can cancel it. The QPointer makes a
    // callback that runs after destruction do nothing.
    m_debounceTimer = m_clock.startTimer(debounce, Executor::main(), [self] {
        if (self)
            self->debounceFired();
    });
}

void ProfileNameSaver::debounceFired()
{
    // Cleared before saving, so isBusy and currentName stop using the debounced text once the
    // queue holds it.
    m_debounceTimer = 0;
    m_queue.save(m_debouncedText);
}

void ProfileNameSaver::saveNow(const QString &text)
{
    m_queue.save(text);
}

void ProfileNameSaver::cancelDebounce()
{
    if (m_debounceTimer != 0)
        m_clock.cancelTimer(std::exchange(m_debounceTimer, 0));
}

} // namespace Velmo
