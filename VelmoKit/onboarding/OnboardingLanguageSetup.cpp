#include "onboarding/OnboardingLanguageSetup.h"

#include "core/AuthManager.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"

namespace Velmo {

OnboardingLanguageSetup::OnboardingLanguageSetup(AuthManager &auth, LanguageConfigurationCache &languages,
                                                 PreferenceStore &preferences, LocaleInfo locale, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_languages(languages)
    , m_preferences(preferences)
    , m_locale(std::move(locale))
{
}

OnboardingLanguageSetup::~OnboardingLanguageSetup() = default;

void OnboardingLanguageSetup::stepAppeared()
{
    initializeOnce();
}

void OnboardingLanguageSetup::initializeOnce()
{
    m_initialized = true;
}

QCoro::Task<bool> OnboardingLanguageSetup::save()
{
    co_return true;
}

QVariantList OnboardingLanguageSetup::spokenChips() const { return {}; }
void OnboardingLanguageSetup::setSpokenSearchText(const QString &text) { m_spokenSearchText = text; Q_EMIT spokenChanged(); }
QVariantList OnboardingLanguageSetup::spokenPickerRows() const { return {}; }
QVariantList OnboardingLanguageSetup::outputChips() const { return {}; }
void OnboardingLanguageSetup::setOutputSearchText(const QString &text) { m_outputSearchText = text; Q_EMIT outputChanged(); }
QVariantList OnboardingLanguageSetup::outputPickerRows() const { return {}; }
QString OnboardingLanguageSetup::outputCounterText() const { return QStringLiteral("0/4"); }
bool OnboardingLanguageSetup::outputAtLimit() const { return false; }
void OnboardingLanguageSetup::chooseSpokenLanguage(const QString &id) { m_spokenLanguageID = id; Q_EMIT spokenChanged(); }
void OnboardingLanguageSetup::openSpokenPicker() {}
void OnboardingLanguageSetup::pickSpokenLanguage(const QString &) {}
void OnboardingLanguageSetup::closeSpokenPicker() {}
void OnboardingLanguageSetup::toggleOutputLanguage(const QString &) {}
void OnboardingLanguageSetup::openOutputPicker() {}
void OnboardingLanguageSetup::closeOutputPicker() {}
void OnboardingLanguageSetup::setSaving(bool saving) { m_saving = saving; Q_EMIT savingChanged(); }
void OnboardingLanguageSetup::setSaveError(const QString &error) { m_saveError = error; Q_EMIT saveErrorChanged(); }

} // namespace Velmo
