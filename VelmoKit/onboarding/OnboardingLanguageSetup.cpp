/*
 * Holds the onboarding language choices and turns them into the maps that the QML chips and picker
 * rows read, rebuilt from the LanguageConfigurationCache on every call. The choices are seeded
 * once, on the first stepAppeared, and afterwards change only through the chip and picker
 * invokables, each of which emits spokenChanged or outputChanged. save() writes both halves in two
 * concurrent tasks and waits for both. It reports through the saving and saveError properties and
 * its bool result, and leaves the choices in place either way.
 */
#include "onboarding/OnboardingLanguageSetup.h"

#include "core/AuthManager.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "foundation/AppLog.h"
#include "foundation/Cancellation.h"
#include "foundation/Executor.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "onboarding/OutputLanguageSelection.h"
#include "onboarding/SignInViewModel.h"
#include "onboarding/SpokenLanguageRules.h"

#include <QPointer>

namespace Velmo {

namespace {

// One row map for QML; `selected` is true only for the row whose id equals the current choice.
QVariantMap spokenChoiceMap(const SpokenLanguageChoice &choice, const QString &selectedID)
{
    return {{QStringLiteral("id"), choice.id},
            {QStringLiteral("title"), choice.title},
            {QStringLiteral("subtitle"), choice.subtitle},
            {QStringLiteral("selected"), choice.id == selectedID}};
}

QVariantList spokenChoiceList(const QList<SpokenLanguageChoice> &choices, const QString &selectedID)
{
    QVariantList list;
    for (const SpokenLanguageChoice &choice : choices)
        list.append(spokenChoiceMap(choice, selectedID));
    return list;
}

// The first failure of the two saves, as the user reads it.
QString languageSaveFailureText(const Outcome<void> &profile, const Outcome<void> &preferences)
{
    // The profile's error is reported when the profile save failed, otherwise the preferences'
    // error, so when both fail the user reads only the profile reason.
    const std::exception_ptr failure = profile.isSuccess() ? preferences.error() : profile.error();
    //% "the service could not be reached"
    QString reason = failureText(failure, qtTrId("onboarding.language.saveFailed.reason"));
    // A backend error code replaces whatever text failureText produced with the fixed service
    // wording.
    if (isBackendErrorCode(failure))
        //% "the service ran into a problem"
        reason = qtTrId("onboarding.language.saveFailed.serviceReason");
    // The template puts its own punctuation after %1, so a reason such as "Timed out." becomes
    // "Timed out" to avoid a doubled stop.
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    //% "Your languages were not saved: %1. Retry, or press Next and change them later on the Writing page."
    return qtTrId("onboarding.language.saveFailed").arg(reason);
}

} // namespace

OnboardingLanguageSetup::OnboardingLanguageSetup(AuthManager &auth, LanguageConfigurationCache &languages,
                                                 PreferenceStore &preferences, LocaleInfo locale, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_languages(languages)
    , m_preferences(preferences)
    , m_locale(std::move(locale))
{
    // Chips and rows are drawn from the catalogue, so they follow a refreshed one.
    for (auto changed : {&OnboardingLanguageSetup::spokenChanged, &OnboardingLanguageSetup::outputChanged})
        connect(&m_languages, &LanguageConfigurationCache::configurationChanged, this, changed);
}

OnboardingLanguageSetup::~OnboardingLanguageSetup() = default;

void OnboardingLanguageSetup::stepAppeared()
{
    initializeOnce();
    // A failure belongs to the visit it happened on: Next on a new visit saves again.
    setSaveError({});
    // The refresh runs detached: the QPointer skips it if the cache is gone by the time the task
    // body runs, and nothing waits for its result.
    spawnTask(Executor::main(), [languages = QPointer(&m_languages)](CancellationToken token) -> QCoro::Task<void> {
        if (languages)
            co_await languages->refresh(false, token);
    });
}

// Only the first showing: a profile language loaded later does not replace a choice made.
void OnboardingLanguageSetup::initializeOnce()
{
    if (m_initialized)
        return;
    m_initialized = true;
    const OutputLanguageConfiguration &configuration = m_languages.configuration();
    // The profile's native language is preferred; without one, the locale's default among the
    // catalogue languages is used, and either one also becomes the kept chip.
    m_spokenLanguageID = m_auth.nativeLanguage().value_or(defaultSpokenLanguage(m_locale, configuration.languages));
    m_keptSpokenLanguageID = m_spokenLanguageID;
    m_outputLanguageIDs = m_languages.onboardingDefaultLanguageIDs(m_locale);
    Q_EMIT spokenChanged();
    Q_EMIT outputChanged();
}

QCoro::Task<bool> OnboardingLanguageSetup::save()
{
    // Returns before normalizing or clearing the error, so the running save's state is left
    // untouched.
    if (m_saving)
        co_return false;
    // Normalized before the tasks capture it, so the preferences save and any kept choice use the
    // same list that the chips now show.
    m_outputLanguageIDs = normalizedOutputSelection(m_outputLanguageIDs);
    Q_EMIT outputChanged();
    setSaveError({});
    setSaving(true);

    // The two saves run side by side; both are waited for whatever the first one does.
    const std::optional<QString> nativeLanguage =
        m_spokenLanguageID.isEmpty() ? std::nullopt : std::optional<QString>(m_spokenLanguageID);
    const TaskHandle<void> profileSave =
        spawnTask(Executor::main(), [auth = QPointer(&m_auth), nativeLanguage](CancellationToken token) -> QCoro::Task<void> {
            if (auth)
                co_await auth->updateProfile(auth->displayName(), nativeLanguage, auth->country(), token);
        });
    const TaskHandle<void> preferencesSave =
        spawnTask(Executor::main(), [languages = QPointer(&m_languages),
                                     preferred = m_outputLanguageIDs](CancellationToken token) -> QCoro::Task<void> {
            if (languages)
                co_await languages->savePreferences(preferred, QStringLiteral("auto"), token);
        });
    // Both tasks are spawned before the first await, so waiting for them in order does not make
    // them run one after the other.
    QPointer self(this);
    co_await profileSave.settled();
    co_await preferencesSave.settled();
    // The object can be destroyed while this coroutine is suspended; after that no member may be
    // touched, so the save ends as not saved.
    if (!self)
        co_return false;

    const Outcome<void> profile = profileSave.outcome();
    const Outcome<void> preferences = preferencesSave.outcome();
    // The seeded flag is stored only when the preferences save succeeds; a real failure hands the
    // choice to the cache to keep, while a cancellation keeps nothing.
    if (preferences.isSuccess())
        m_preferences.set(LanguageConfigurationCache::onboardingSeededKey, true);
    else if (!isCancellation(preferences.error()))
        m_languages.keepUnsavedOnboardingChoice(m_outputLanguageIDs);
    // Moving on needs both halves: a saved profile with failed preferences still returns false and
    // shows the failure text.
    const bool saved = profile.isSuccess() && preferences.isSuccess();
    if (!saved) {
        AppLog::error(LogCategory::UI, QStringLiteral("Onboarding language save failed (profile %1, output languages %2)")
                                           .arg(profile.isSuccess() ? "saved" : "failed",
                                                preferences.isSuccess() ? "saved" : "failed"));
        // The error is set before saving turns false, so a view that reacts to the end of saving
        // already sees the reason.
        setSaveError(languageSaveFailureText(profile, preferences));
    }
    setSaving(false);
    co_return saved;
}

void OnboardingLanguageSetup::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void OnboardingLanguageSetup::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}

// Spoken half ----------------------------------------------------------------------------

QVariantList OnboardingLanguageSetup::spokenChips() const
{
    const OutputLanguageConfiguration &configuration = m_languages.configuration();
    // Chips come from the locale's candidate languages plus the kept ID, so a language picked from
    // the sheet stays among the chips while chooseSpokenLanguage moves the selection.
    return spokenChoiceList(spokenLanguageSuggestions(LanguageConfigurationCache::candidateLanguageIDs(m_locale),
                                                      m_keptSpokenLanguageID, configuration.languages, m_locale),
                            m_spokenLanguageID);
}

QVariantList OnboardingLanguageSetup::spokenPickerRows() const
{
    return spokenChoiceList(spokenPickerChoices(m_spokenSearchText, m_languages.configuration().languages, m_locale),
                            m_spokenLanguageID);
}

void OnboardingLanguageSetup::setSpokenSearchText(const QString &text)
{
    if (m_spokenSearchText == text)
        return;
    m_spokenSearchText = text;
    Q_EMIT spokenChanged();
}

void OnboardingLanguageSetup::chooseSpokenLanguage(const QString &id)
{
    // Choosing the current language emits nothing, and the kept ID is left alone so that its chip
    // stays.
    if (m_spokenLanguageID == id)
        return;
    m_spokenLanguageID = id;
    Q_EMIT spokenChanged();
}

void OnboardingLanguageSetup::openSpokenPicker()
{
    // Each opening starts from an empty search, so earlier filter text never hides rows.
    m_spokenSearchText.clear();
    m_spokenPickerOpen = true;
    Q_EMIT spokenChanged();
}

void OnboardingLanguageSetup::pickSpokenLanguage(const QString &id)
{
    // Unlike a chip, a picker row also becomes the kept language and closes the sheet, and it
    // emits even when the same row is picked again.
    m_spokenLanguageID = id;
    m_keptSpokenLanguageID = id;
    m_spokenPickerOpen = false;
    Q_EMIT spokenChanged();
}

void OnboardingLanguageSetup::closeSpokenPicker()
{
    if (!m_spokenPickerOpen)
        return;
    m_spokenPickerOpen = false;
    Q_EMIT spokenChanged();
}

// Output half ----------------------------------------------------------------------------

QVariantList OnboardingLanguageSetup::outputChips() const
{
    // Options are built from the selection, the locale defaults and the catalogue; `selected` is
    // checked against the raw selection list.
    const OutputLanguageList chips = outputChipOptions(m_outputLanguageIDs, m_languages.onboardingDefaultLanguageIDs(m_locale),
                                                       m_languages.configuration().languages);
    QVariantList list;
    for (const OutputLanguageOption &option : chips) {
        const bool isAuto = option.kind == OutputLanguageKind::auto_;
        const bool selected = m_outputLanguageIDs.contains(option.id);
        //% "Auto"
        const QString text = isAuto ? qtTrId("onboarding.language.output.auto") : option.localizedDisplayName(m_locale);
        // `removable` is false for a locked chip even when it is selected, and the auto option
        // gets the translated label instead of a display name.
        list.append(QVariantMap{{QStringLiteral("id"), option.id},
                                {QStringLiteral("text"), text},
                                {QStringLiteral("shortLabel"), option.shortLabel},
                                {QStringLiteral("isAuto"), isAuto},
                                {QStringLiteral("selected"), selected},
                                {QStringLiteral("locked"), option.locked},
                                {QStringLiteral("removable"), selected && !option.locked}});
    }
    return list;
}

QVariantList OnboardingLanguageSetup::outputPickerRows() const
{
    // Computed once for all rows; at the limit only rows that are already selected stay enabled,
    // so they can still be toggled off.
    const bool atLimit = outputAtLimit();
    QVariantList list;
    for (const OutputLanguageOption &option :
         outputPickerOptions(m_outputSearchText, m_languages.configuration().languages, m_locale)) {
        const QString title = option.localizedDisplayName(m_locale);
        const QString target = option.targetLanguage.value_or(QString());
        const bool selected = m_outputLanguageIDs.contains(option.id);
        // The subtitle is empty when the target name matches the title ignoring case, for example
        // a target "french" for the title "French".
        list.append(QVariantMap{
            {QStringLiteral("id"), option.id},
            {QStringLiteral("shortLabel"), option.shortLabel},
            {QStringLiteral("title"), title},
            // The model's name for the language, when it says more than the display name.
            {QStringLiteral("subtitle"), target.compare(title, Qt::CaseInsensitive) == 0 ? QString() : target},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("enabled"), selected || !atLimit},
            {QStringLiteral("locked"), option.locked}});
    }
    return list;
}

void OnboardingLanguageSetup::setOutputSearchText(const QString &text)
{
    if (m_outputSearchText == text)
        return;
    m_outputSearchText = text;
    Q_EMIT outputChanged();
}

// Counts through selectedLanguageIDs, the same count that outputAtLimit compares, so with two
// languages chosen the counter starts with "2/".
QString OnboardingLanguageSetup::outputCounterText() const
{
    //% "%1/%2"
    return qtTrId("%lld/%lld").arg(selectedLanguageIDs(m_outputLanguageIDs).size()).arg(outputLanguageLimit);
}

bool OnboardingLanguageSetup::outputAtLimit() const
{
    // The limit is reached at equality, so choosing the last allowed language already disables the
    // other picker rows.
    return selectedLanguageIDs(m_outputLanguageIDs).size() >= outputLanguageLimit;
}

void OnboardingLanguageSetup::toggleOutputLanguage(const QString &id)
{
    // An id the catalogue does not know yields no option and is toggled as not locked.
    const std::optional<OutputLanguageOption> option =
        OutputLanguageConfiguration::option(id, m_languages.configuration().languages);
    m_outputLanguageIDs = toggledOutputSelection(m_outputLanguageIDs, id, option && option->locked);
    Q_EMIT outputChanged();
}

void OnboardingLanguageSetup::openOutputPicker()
{
    m_outputSearchText.clear();
    m_outputPickerOpen = true;
    Q_EMIT outputChanged();
}

void OnboardingLanguageSetup::closeOutputPicker()
{
    if (!m_outputPickerOpen)
        return;
    m_outputPickerOpen = false;
    Q_EMIT outputChanged();
}

} // namespace Velmo
