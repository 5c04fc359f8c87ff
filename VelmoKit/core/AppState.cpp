/*
 * Holds the application state that QML observes. Session fields live only in memory, while
 * preferences are read from the PreferenceStore at construction and written back by their setters.
 * Every setter goes through assign, which emits the field's change signal only when the value
 * actually differs; persisted setters write to the store even when nothing changed. Some setters
 * also act beyond the field: the dock policy, the login item, resetting the hotkey registration,
 * and the derived bubble-hint flag, whose signal comes from comparing its value before and after
 * the change.
 */
#include "core/AppState.h"

#include "core/OutputLanguageConfiguration.h"
#include "core/PreferenceStore.h"
#include "foundation/AppLog.h"
#include "platform/ApplicationActivation.h"
#include "platform/LoginItem.h"
#include "platform/PermissionChecks.h"

#include <QtNumeric>

#include <limits>

namespace Velmo {

namespace {

namespace Key {
// These are the names already saved in users' preference stores. Renaming one makes the stored
// value unreadable, and the field falls back to its default.
const QString selectedSidebarTab = QStringLiteral("selectedSidebarTab");
const QString hotkeyMode = QStringLiteral("hotkeyMode");
const QString showInDock = QStringLiteral("showInDock");
const QString launchAtLogin = QStringLiteral("launchAtLogin");
const QString diraModeEnabled = QStringLiteral("diraModeEnabled");
const QString outputLanguage = QStringLiteral("outputLanguage");
const QString bubblePositionMode = QStringLiteral("bubblePositionMode");
const QString preferredAudioInputUID = QStringLiteral("preferredAudioInputUID");
const QString bubbleActivationCount = QStringLiteral("bubbleActivationCount");
const QString hasUsedBubbleShiftLanguageSwitch = QStringLiteral("hasUsedBubbleShiftLanguageSwitch");
const QString hasUsedBubbleEscStop = QStringLiteral("hasUsedBubbleEscStop");
const QString onboardingCompleted = QStringLiteral("onboardingCompleted");
} // namespace Key

// nullopt becomes an invalid QVariant, which QML sees as null.
template<class T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

AppState::AppState(PreferenceStore &store, LoginItem &loginItem, ApplicationActivation &activation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_loginItem(loginItem)
    , m_activation(activation)
{
    // No change hook runs while reading: fields are assigned directly. A stored text that
    // names no case falls back to the default and is left in the store as it is.
    m_selectedSidebarTab = fromRawValue<SidebarTab>(store.string(Key::selectedSidebarTab).value_or(QString()))
                               .value_or(SidebarTab::dashboard);
    // An absent stored value means "auto"; the stored text or this default then goes through
    // normalizeID before use.
    m_outputLanguage = {OutputLanguage::normalizeID(store.string(Key::outputLanguage).value_or(QStringLiteral("auto")))};
    // The session language starts equal to the saved preference, and setSessionOutputLanguage can
    // later change it alone.
    m_sessionOutputLanguage = m_outputLanguage;
    m_hotkeyMode = fromRawValue<HotkeyMode>(store.string(Key::hotkeyMode).value_or(QString())).value_or(HotkeyMode::fn);
    // The text is compared directly rather than through fromRawValue. Anything other than exactly
    // "pointer", including an absent value, gives bottom.
    m_bubblePositionMode = store.string(Key::bubblePositionMode) == QStringLiteral("pointer")
                               ? BubblePositionMode::pointer
                               : BubblePositionMode::bottom;
    m_onboardingCompleted = store.boolValue(Key::onboardingCompleted);
    m_diraModeEnabled = store.boolValue(Key::diraModeEnabled);
    m_preferredAudioInputUID = store.string(Key::preferredAudioInputUID);
    m_bubbleActivationCount = store.integer(Key::bubbleActivationCount);
    m_hasUsedBubbleShiftLanguageSwitch = store.boolValue(Key::hasUsedBubbleShiftLanguageSwitch);
    m_hasUsedBubbleEscStop = store.boolValue(Key::hasUsedBubbleEscStop);
    // An absent showInDock reads as true but is not written back, unlike launchAtLogin below.
    m_showInDock = store.contains(Key::showInDock) ? store.boolValue(Key::showInDock) : true;
    if (store.contains(Key::launchAtLogin)) {
        m_launchAtLogin = store.boolValue(Key::launchAtLogin);
    } else {
        m_launchAtLogin = true;
        // The default is stored so that later starts read it, but it is not applied to the login
        // item here. Only the item's current status is read, by refreshLaunchAtLoginStatus.
        store.set(Key::launchAtLogin, true);
    }
    refreshLaunchAtLoginStatus();
}

template<class T>
bool AppState::assign(T &field, const T &value, void (AppState::*changed)())
{
    // Equality is decided by T's operator==. An unchanged value emits nothing, so listeners may
    // rely on every signal meaning a real change.
    if (field == value)
        return false;
    field = value;
    // The field is assigned before the signal is emitted, so handlers read the new value.
    Q_EMIT(this->*changed)();
    return true;
}

// Session fields ----------------------------------------------------------------------

void AppState::setCurrentMode(VoiceMode mode) { assign(m_currentMode, mode, &AppState::currentModeChanged); }
void AppState::setInteractionType(InteractionType type) { assign(m_interactionType, type, &AppState::interactionTypeChanged); }
void AppState::setRealtimeTranscript(const QString &text) { assign(m_realtimeTranscript, text, &AppState::realtimeTranscriptChanged); }
void AppState::setSelectedText(const QString &text) { assign(m_selectedText, text, &AppState::selectedTextChanged); }
void AppState::setErrorMessage(const std::optional<QString> &message) { assign(m_errorMessage, message, &AppState::errorMessageChanged); }
void AppState::setInfoMessage(const std::optional<QString> &message) { assign(m_infoMessage, message, &AppState::infoMessageChanged); }
void AppState::setInfoSuggestions(const QStringList &suggestions) { assign(m_infoSuggestions, suggestions, &AppState::infoSuggestionsChanged); }
void AppState::setAudioLevel(float level) { assign(m_audioLevel, level, &AppState::audioLevelChanged); }
void AppState::setFrequencyBands(const QList<float> &bands) { assign(m_frequencyBands, bands, &AppState::frequencyBandsChanged); }
void AppState::setActiveAudioInputName(const std::optional<QString> &name) { assign(m_activeAudioInputName, name, &AppState::activeAudioInputNameChanged); }
void AppState::setSessionOutputLanguage(const OutputLanguage &language) { assign(m_sessionOutputLanguage, language, &AppState::sessionOutputLanguageChanged); }
void AppState::setBubbleLeftHint(std::optional<BubbleSideHint> hint) { assign(m_bubbleLeftHint, hint, &AppState::bubbleLeftHintChanged); }
void AppState::setBubbleRightHint(std::optional<BubbleSideHint> hint) { assign(m_bubbleRightHint, hint, &AppState::bubbleRightHintChanged); }

void AppState::clearBubbleHints()
{
    setBubbleLeftHint(std::nullopt);
    setBubbleRightHint(std::nullopt);
}

// Permissions -------------------------------------------------------------------------

void AppState::updatePermissions(bool microphone, bool accessibility)
{
    // Each permission has its own signal and fires only if its own value changed.
    assign(m_hasMicPermission, microphone, &AppState::hasMicPermissionChanged);
    assign(m_hasAccessibilityPermission, accessibility, &AppState::hasAccessibilityPermissionChanged);
}

void AppState::updatePermissions(const PermissionChecks &checks)
{
    updatePermissions(checks.microphoneAuthorized(), checks.accessibilityTrusted());
}

// Hotkey registration ------------------------------------------------------------------

void AppState::setHotkeyRegistrationState(HotkeyRegistrationState state) { assign(m_hotkeyRegistrationState, state, &AppState::hotkeyRegistrationStateChanged); }
void AppState::setRegisteredHotkeyMode(std::optional<HotkeyMode> mode) { assign(m_registeredHotkeyMode, mode, &AppState::registeredHotkeyModeChanged); }
void AppState::setHotkeyRegistrationError(const std::optional<QString> &error) { assign(m_hotkeyRegistrationError, error, &AppState::hotkeyRegistrationErrorChanged); }

void AppState::recordHotkeyRegistration(HotkeyMode mode, bool succeeded, const std::optional<QString> &error)
{
    // The mode, then the state, then the error are set, each with its own signal. A listener
    // reacting to the state change therefore already sees the new mode, but not yet the new error.
    setRegisteredHotkeyMode(succeeded ? std::optional(mode) : std::nullopt);
    setHotkeyRegistrationState(succeeded ? HotkeyRegistrationState::registered : HotkeyRegistrationState::failed);
    setHotkeyRegistrationError(error);
}

void AppState::recordHotkeyDetection(HotkeyMode mode, const QDateTime &at)
{
    // The timestamp differs on each detection, so lastDetectedHotkeyAtChanged fires even when the
    // mode stays the same.
    assign(m_lastDetectedHotkeyMode, std::optional(mode), &AppState::lastDetectedHotkeyModeChanged);
    assign(m_lastDetectedHotkeyAt, std::optional(at), &AppState::lastDetectedHotkeyAtChanged);
}

// Persisted preferences ----------------------------------------------------------------

void AppState::setSelectedSidebarTab(SidebarTab tab)
{
    assign(m_selectedSidebarTab, tab, &AppState::selectedSidebarTabChanged);
    // The store is written even when the tab is unchanged; only the signal depends on a change.
    m_store.set(Key::selectedSidebarTab, rawValue(tab));
}

void AppState::setHotkeyMode(HotkeyMode mode)
{
    const bool changed = assign(m_hotkeyMode, mode, &AppState::hotkeyModeChanged);
    m_store.set(Key::hotkeyMode, rawValue(mode));
    // The registration is reset only on a real change. Choosing the current key again keeps its
    // registered or failed state.
    if (changed) {
        // The new key has not been registered yet.
        setHotkeyRegistrationState(HotkeyRegistrationState::registering);
        setRegisteredHotkeyMode(std::nullopt);
        setHotkeyRegistrationError(std::nullopt);
    }
}

void AppState::setShowInDock(bool show)
{
    assign(m_showInDock, show, &AppState::showInDockChanged);
    m_store.set(Key::showInDock, show);
    // The policy is applied on every call, even for the same value, so a shown app is activated
    // again.
    applyDockPolicy();
}

void AppState::setLaunchAtLogin(bool enabled)
{
    assign(m_launchAtLogin, enabled, &AppState::launchAtLoginChanged);
    m_store.set(Key::launchAtLogin, enabled);
    // The login item is updated on every call, not only when the toggle changed.
    applyLaunchAtLogin();
}

void AppState::setDiraModeEnabled(bool enabled)
{
    assign(m_diraModeEnabled, enabled, &AppState::diraModeEnabledChanged);
    m_store.set(Key::diraModeEnabled, enabled);
}

void AppState::setOutputLanguage(const OutputLanguage &language)
{
    assign(m_outputLanguage, language, &AppState::outputLanguageChanged);
    m_store.set(Key::outputLanguage, language.rawValue);
}

void AppState::setBubblePositionMode(BubblePositionMode mode)
{
    assign(m_bubblePositionMode, mode, &AppState::bubblePositionModeChanged);
    m_store.set(Key::bubblePositionMode, rawValue(mode));
}

void AppState::setPreferredAudioInputUID(const std::optional<QString> &uid)
{
    assign(m_preferredAudioInputUID, uid, &AppState::preferredAudioInputUIDChanged);
    // nullopt removes the key rather than storing an empty text, so at the next start the
    // constructor reads it as absent.
    if (uid)
        m_store.set(Key::preferredAudioInputUID, *uid);
    else
        m_store.remove(Key::preferredAudioInputUID);
}

void AppState::setBubbleActivationCount(qint64 count)
{
    // The value before the change is needed because the flag depends on the count. Going from 3 to
    // 4 keeps it true (4 is even), so nothing is emitted; going from 4 to 5 turns it false and
    // emits.
    const bool hintsBefore = shouldShowBubbleHints();
    assign(m_bubbleActivationCount, count, &AppState::bubbleActivationCountChanged);
    m_store.set(Key::bubbleActivationCount, count);
    notifyIfHintsChanged(hintsBefore);
}

void AppState::setHasUsedBubbleShiftLanguageSwitch(bool used)
{
    assign(m_hasUsedBubbleShiftLanguageSwitch, used, &AppState::hasUsedBubbleShiftLanguageSwitchChanged);
    m_store.set(Key::hasUsedBubbleShiftLanguageSwitch, used);
}

void AppState::setHasUsedBubbleEscStop(bool used)
{
    assign(m_hasUsedBubbleEscStop, used, &AppState::hasUsedBubbleEscStopChanged);
    m_store.set(Key::hasUsedBubbleEscStop, used);
}

void AppState::setOnboardingCompleted(bool completed)
{
    const bool hintsBefore = shouldShowBubbleHints();
    assign(m_onboardingCompleted, completed, &AppState::onboardingCompletedChanged);
    m_store.set(Key::onboardingCompleted, completed);
    notifyIfHintsChanged(hintsBefore);
}

void AppState::addInsertedWords(qint64 words)
{
    // The week's total comes from the backend; a sum past the range stays at its top.
    if (words > 0) {
        qint64 total = 0;
        // Zero or negative words change nothing. With the total at max-1, adding 5 overflows, and
        // the total is pinned at max instead of wrapping.
        setWeeklyWordCount(qAddOverflow(m_weeklyWordCount, words, &total) ? std::numeric_limits<qint64>::max() : total);
    }
}

void AppState::setWeeklyWordCount(qint64 words)
{
    assign(m_weeklyWordCount, words, &AppState::weeklyWordCountChanged);
}

// Dock and login item ------------------------------------------------------------------

void AppState::applyDockPolicy()
{
    // accessory takes the app out of the Dock. activate() is called only when the app is shown
    // there.
    m_activation.setActivationPolicy(m_showInDock ? ApplicationActivation::Policy::regular
                                                  : ApplicationActivation::Policy::accessory);
    if (m_showInDock)
        m_activation.activate();
}

void AppState::applyLaunchAtLogin()
{
    try {
        Velmo::setLaunchAtLogin(m_loginItem, m_launchAtLogin);
    } catch (const LoginItemError &error) {
        // The toggle stays as the user set it; the status shows why it did not take.
        setLaunchAtLoginRegistrationStatus(LaunchAtLoginRegistrationStatus::failed(error.description()));
        AppLog::error(LogCategory::App, QStringLiteral("Launch-at-login update failed: ") + error.description());
        return;
    }
    // After a successful update, the status is read back from the login item instead of being
    // assumed.
    refreshLaunchAtLoginStatus();
}

void AppState::refreshLaunchAtLoginStatus()
{
    setLaunchAtLoginRegistrationStatus(LaunchAtLoginRegistrationStatus::from(m_loginItem.status()));
}

void AppState::setLaunchAtLoginRegistrationStatus(const LaunchAtLoginRegistrationStatus &status)
{
    assign(m_launchAtLoginRegistrationStatus, status, &AppState::launchAtLoginRegistrationStatusChanged);
}

// Derived values -----------------------------------------------------------------------

bool AppState::shouldShowBubbleHints() const
{
    // Hints are shown on activations 1, 2 and 3; then on 4, 6, 8 and 10; then on 15, 20, 25 and
    // 30. They never show at 0, above 30, or before onboarding is complete.
    if (!m_onboardingCompleted)
        return false;
    const qint64 n = m_bubbleActivationCount;
    if (n >= 1 && n <= 3)
        return true;
    if (n >= 4 && n <= 10)
        return n % 2 == 0;
    if (n >= 11 && n <= 30)
        return n % 5 == 0;
    return false;
}

void AppState::notifyIfHintsChanged(bool hintsBefore)
{
    // The signal is emitted only when the derived flag actually flips, not on every change of
    // count or onboarding.
    if (shouldShowBubbleHints() != hintsBefore)
        Q_EMIT shouldShowBubbleHintsChanged();
}

QString AppState::storedOutputLanguage(const PreferenceStore &store, const OutputLanguageConfiguration &configuration)
{
    // The method is static, so it can resolve the stored language ID against a configuration
    // without an AppState instance.
    return OutputLanguageConfiguration::resolvedLanguageID(
        store.string(Key::outputLanguage), configuration.languages,
        configuration.userPreferences.preferredOutputLanguages,
        configuration.userPreferences.configuredDefaultOutputLanguage);
}

// QML-facing forms ---------------------------------------------------------------------

QVariant AppState::errorMessageVariant() const { return variantOf(m_errorMessage); }
QVariant AppState::infoMessageVariant() const { return variantOf(m_infoMessage); }
QVariant AppState::registeredHotkeyModeVariant() const { return variantOf(m_registeredHotkeyMode); }
QVariant AppState::hotkeyRegistrationErrorVariant() const { return variantOf(m_hotkeyRegistrationError); }
QVariant AppState::lastDetectedHotkeyModeVariant() const { return variantOf(m_lastDetectedHotkeyMode); }
QVariant AppState::preferredAudioInputUIDVariant() const { return variantOf(m_preferredAudioInputUID); }
QVariant AppState::activeAudioInputNameVariant() const { return variantOf(m_activeAudioInputName); }
QVariant AppState::bubbleLeftHintVariant() const { return variantOf(m_bubbleLeftHint); }
QVariant AppState::bubbleRightHintVariant() const { return variantOf(m_bubbleRightHint); }

void AppState::setPreferredAudioInputUIDVariant(const QVariant &uid)
{
    // A null or invalid variant, such as null from QML, clears the preference. Any other value is
    // taken as text through toString().
    setPreferredAudioInputUID(uid.isNull() ? std::nullopt : std::optional(uid.toString()));
}

} // namespace Velmo
