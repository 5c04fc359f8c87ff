/*
 * Adapts ProfileSaveQueue to the native-language column: save() hands each value straight to the
 * queue, and the queue's status signal is forwarded unchanged.
 */
#include "main/NativeLanguageSaver.h"

#include "core/AuthManager.h"

namespace Velmo {

namespace {

// Called when the value is sent, so the display name and country are read from the profile at that
// moment. An empty language goes out as no value, not as an empty string.
ProfileFields profileFieldsForNativeLanguage(const AuthManager &auth, const QString &nativeLanguage)
{
    return {.displayName = auth.displayName(),
            .nativeLanguage = nativeLanguage.isEmpty() ? std::nullopt : std::optional(nativeLanguage),
            .country = auth.country()};
}

} // namespace

NativeLanguageSaver::NativeLanguageSaver(AuthManager &auth, Clock &clock, QObject *parent)
    : QObject(parent)
    //% "Sign in to save your native language."
    , m_queue(auth, clock, profileFieldsForNativeLanguage, qtTrId("profile.nativeLanguage.signInRequired"))
{
    connect(&m_queue, &ProfileSaveQueue::statusChanged, this, &NativeLanguageSaver::statusChanged);
}

void NativeLanguageSaver::save(const QString &nativeLanguage)
{
    m_queue.save(nativeLanguage);
}

} // namespace Velmo
