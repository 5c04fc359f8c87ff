// The one observable object holding what the user sees of a running voice session and
// the user's preferences. The application delegate makes the single instance at start and
// hands it to every window, page and service; it lives on the main thread. Preferences are
// read from the store once, when it is made, and every later change is written at once.
#pragma once

#include "core/AppEnums.h"
#include "core/LaunchAtLogin.h"
#include "core/OutputLanguage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Velmo {

// Forward declarations are enough here because the header uses these types only through references
// and const references.
class ApplicationActivation;
class LoginItem;
class PermissionChecks;
class PreferenceStore;
struct OutputLanguageConfiguration;

// Properties with no WRITE cannot be set from QML, though C++ can still call their setters
// directly. These include the messages, permissions, session language, active input, bubble hints,
// hotkey registration fields and weekly count. Being a final QObject, the class can be neither
// subclassed nor copied.
class AppState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Velmo::AppEnums::SidebarTab selectedSidebarTab READ selectedSidebarTab WRITE setSelectedSidebarTab NOTIFY selectedSidebarTabChanged)
    Q_PROPERTY(Velmo::AppEnums::VoiceMode currentMode READ currentMode WRITE setCurrentMode NOTIFY currentModeChanged)
    Q_PROPERTY(Velmo::AppEnums::InteractionType interactionType READ interactionType WRITE setInteractionType NOTIFY interactionTypeChanged)
    Q_PROPERTY(QString realtimeTranscript READ realtimeTranscript WRITE setRealtimeTranscript NOTIFY realtimeTranscriptChanged)
    Q_PROPERTY(QString selectedText READ selectedText WRITE setSelectedText NOTIFY selectedTextChanged)
    Q_PROPERTY(QVariant errorMessage READ errorMessageVariant NOTIFY errorMessageChanged)
    Q_PROPERTY(QVariant infoMessage READ infoMessageVariant NOTIFY infoMessageChanged)
    Q_PROPERTY(QStringList infoSuggestions READ infoSuggestions WRITE setInfoSuggestions NOTIFY infoSuggestionsChanged)
    Q_PROPERTY(float audioLevel READ audioLevel WRITE setAudioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(QList<float> frequencyBands READ frequencyBands WRITE setFrequencyBands NOTIFY frequencyBandsChanged)
    Q_PROPERTY(bool hasMicPermission READ hasMicPermission NOTIFY hasMicPermissionChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(Velmo::AppEnums::HotkeyMode hotkeyMode READ hotkeyMode WRITE setHotkeyMode NOTIFY hotkeyModeChanged)
    Q_PROPERTY(Velmo::AppEnums::HotkeyRegistrationState hotkeyRegistrationState READ hotkeyRegistrationState NOTIFY hotkeyRegistrationStateChanged)
    Q_PROPERTY(QVariant registeredHotkeyMode READ registeredHotkeyModeVariant NOTIFY registeredHotkeyModeChanged)
    Q_PROPERTY(QVariant hotkeyRegistrationError READ hotkeyRegistrationErrorVariant NOTIFY hotkeyRegistrationErrorChanged)
    Q_PROPERTY(QVariant lastDetectedHotkeyMode READ lastDetectedHotkeyModeVariant NOTIFY lastDetectedHotkeyModeChanged)
    Q_PROPERTY(QDateTime lastDetectedHotkeyAt READ lastDetectedHotkeyAtValue NOTIFY lastDetectedHotkeyAtChanged)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(Velmo::LaunchAtLoginRegistrationStatus launchAtLoginRegistrationStatus READ launchAtLoginRegistrationStatus NOTIFY launchAtLoginRegistrationStatusChanged)
    Q_PROPERTY(bool diraModeEnabled READ diraModeEnabled WRITE setDiraModeEnabled NOTIFY diraModeEnabledChanged)
    Q_PROPERTY(QString outputLanguage READ outputLanguageID WRITE setOutputLanguageID NOTIFY outputLanguageChanged)
    Q_PROPERTY(Velmo::AppEnums::BubblePositionMode bubblePositionMode READ bubblePositionMode WRITE setBubblePositionMode NOTIFY bubblePositionModeChanged)
    Q_PROPERTY(QString sessionOutputLanguage READ sessionOutputLanguageID NOTIFY sessionOutputLanguageChanged)
    Q_PROPERTY(QVariant preferredAudioInputUID READ preferredAudioInputUIDVariant WRITE setPreferredAudioInputUIDVariant NOTIFY preferredAudioInputUIDChanged)
    Q_PROPERTY(QVariant activeAudioInputName READ activeAudioInputNameVariant NOTIFY activeAudioInputNameChanged)
    Q_PROPERTY(QVariant bubbleLeftHint READ bubbleLeftHintVariant NOTIFY bubbleLeftHintChanged)
    Q_PROPERTY(QVariant bubbleRightHint READ bubbleRightHintVariant NOTIFY bubbleRightHintChanged)
    Q_PROPERTY(qint64 bubbleActivationCount READ bubbleActivationCount WRITE setBubbleActivationCount NOTIFY bubbleActivationCountChanged)
    Q_PROPERTY(bool hasUsedBubbleShiftLanguageSwitch READ hasUsedBubbleShiftLanguageSwitch WRITE setHasUsedBubbleShiftLanguageSwitch NOTIFY hasUsedBubbleShiftLanguageSwitchChanged)
    Q_PROPERTY(bool hasUsedBubbleEscStop READ hasUsedBubbleEscStop WRITE setHasUsedBubbleEscStop NOTIFY hasUsedBubbleEscStopChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted NOTIFY onboardingCompletedChanged)
    Q_PROPERTY(qint64 weeklyWordCount READ weeklyWordCount NOTIFY weeklyWordCountChanged)
    Q_PROPERTY(bool shouldShowBubbleHints READ shouldShowBubbleHints NOTIFY shouldShowBubbleHintsChanged)

public:
    // Reads the preferences from `store` (writing only "launchAtLogin" when it is absent)
    // and the login item's status. All three must outlive the instance.
    AppState(PreferenceStore &store, LoginItem &loginItem, ApplicationActivation &activation,
             QObject *parent = nullptr);

    // Session fields, written by the session driver.
    VoiceMode currentMode() const { return m_currentMode; }
    void setCurrentMode(VoiceMode mode);
    InteractionType interactionType() const { return m_interactionType; }
    void setInteractionType(InteractionType type);
    QString realtimeTranscript() const { return m_realtimeTranscript; }
    void setRealtimeTranscript(const QString &text);
    QString selectedText() const { return m_selectedText; }
    void setSelectedText(const QString &text);
    // An empty optional means there is no message at all. That is different from an empty string,
    // which is still a present value.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &message);
    std::optional<QString> infoMessage() const { return m_infoMessage; }
    void setInfoMessage(const std::optional<QString> &message);
    QStringList infoSuggestions() const { return m_infoSuggestions; }
    void setInfoSuggestions(const QStringList &suggestions);
    float audioLevel() const { return m_audioLevel; }
    void setAudioLevel(float level);
    // Returned by value. Qt containers are implicitly shared, so the copy costs little until one
    // side modifies it.
    QList<float> frequencyBands() const { return m_frequencyBands; }
    void setFrequencyBands(const QList<float> &bands);
    std::optional<QString> activeAudioInputName() const { return m_activeAudioInputName; }
    void setActiveAudioInputName(const std::optional<QString> &name);
    // This is kept apart from the persisted outputLanguage, and both start as
    // OutputLanguage::auto_(). The QML property has no WRITE, so only C++ changes it, through
    // setSessionOutputLanguage.
    OutputLanguage sessionOutputLanguage() const { return m_sessionOutputLanguage; }
    void setSessionOutputLanguage(const OutputLanguage &language);
    std::optional<BubbleSideHint> bubbleLeftHint() const { return m_bubbleLeftHint; }
    void setBubbleLeftHint(std::optional<BubbleSideHint> hint);
    std::optional<BubbleSideHint> bubbleRightHint() const { return m_bubbleRightHint; }
    void setBubbleRightHint(std::optional<BubbleSideHint> hint);

    // Permissions.
    bool hasMicPermission() const { return m_hasMicPermission; }
    // Both permissions start false, so until updatePermissions runs, neither is reported as
    // granted.
    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    // Sets each permission only when it differs, so unchanged values notify nobody.
    void updatePermissions(bool microphone, bool accessibility);
    // Takes the forward-declared PermissionChecks by const reference instead of two separate
    // flags.
    void updatePermissions(const PermissionChecks &checks);

    // Hotkey registration: a small state machine moved by hotkeyMode changes and reports.
    HotkeyRegistrationState hotkeyRegistrationState() const { return m_hotkeyRegistrationState; }
    // Each of these optionals starts empty: no mode is registered, no error is recorded and no
    // detection has happened.
    std::optional<HotkeyMode> registeredHotkeyMode() const { return m_registeredHotkeyMode; }
    std::optional<QString> hotkeyRegistrationError() const { return m_hotkeyRegistrationError; }
    std::optional<HotkeyMode> lastDetectedHotkeyMode() const { return m_lastDetectedHotkeyMode; }
    std::optional<QDateTime> lastDetectedHotkeyAt() const { return m_lastDetectedHotkeyAt; }
    // The error is its own optional, so a failed registration can be recorded with or without a
    // message.
    void recordHotkeyRegistration(HotkeyMode mode, bool succeeded, const std::optional<QString> &error);
    // The caller supplies the timestamp, and it is stored along with the detected mode.
    void recordHotkeyDetection(HotkeyMode mode, const QDateTime &at);

    // Persisted preferences: every assignment writes the store, also an unchanged value.
    SidebarTab selectedSidebarTab() const { return m_selectedSidebarTab; }
    // The QML WRITE accessors of these properties call these same setters, so a change made from
    // QML also writes the store.
    void setSelectedSidebarTab(SidebarTab tab);
    HotkeyMode hotkeyMode() const { return m_hotkeyMode; }
    // hotkeyMode is the chosen mode. registeredHotkeyMode is a separate field and can differ from
    // it, and it has no public setter.
    void setHotkeyMode(HotkeyMode mode);
    bool showInDock() const { return m_showInDock; }
    void setShowInDock(bool show);
    bool launchAtLogin() const { return m_launchAtLogin; }
    // This is the preference only. launchAtLoginRegistrationStatus is a separate field with no
    // public setter.
    void setLaunchAtLogin(bool enabled);
    bool diraModeEnabled() const { return m_diraModeEnabled; }
    void setDiraModeEnabled(bool enabled);
    OutputLanguage outputLanguage() const { return m_outputLanguage; }
    void setOutputLanguage(const OutputLanguage &language);
    BubblePositionMode bubblePositionMode() const { return m_bubblePositionMode; }
    void setBubblePositionMode(BubblePositionMode mode);
    // None is the system default input and removes the stored key.
    std::optional<QString> preferredAudioInputUID() const { return m_preferredAudioInputUID; }
    // The QML property writes through setPreferredAudioInputUIDVariant instead of calling this
    // directly.
    void setPreferredAudioInputUID(const std::optional<QString> &uid);
    qint64 bubbleActivationCount() const { return m_bubbleActivationCount; }
    // Also the QML WRITE for bubbleActivationCount. It is a 64-bit count that starts at 0.
    void setBubbleActivationCount(qint64 count);
    bool hasUsedBubbleShiftLanguageSwitch() const { return m_hasUsedBubbleShiftLanguageSwitch; }
    void setHasUsedBubbleShiftLanguageSwitch(bool used);
    bool hasUsedBubbleEscStop() const { return m_hasUsedBubbleEscStop; }
    void setHasUsedBubbleEscStop(bool used);
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    void setOnboardingCompleted(bool completed);

    // The words written this week: 0 at start (not kept), grown by each insertion and
    // replaced by the backend's own figure whenever a usage report is answered.
    qint64 weeklyWordCount() const { return m_weeklyWordCount; }
    // C++ only: the weeklyWordCount property has no WRITE, so QML cannot call either of these.
    void addInsertedWords(qint64 words);
    void setWeeklyWordCount(qint64 words);

    // Changed only through the private setLaunchAtLoginRegistrationStatus.
    LaunchAtLoginRegistrationStatus launchAtLoginRegistrationStatus() const { return m_launchAtLoginRegistrationStatus; }

    // Dock icon and login item: the shell calls these at launch and on activation.
    void applyDockPolicy();
    void applyLaunchAtLogin();
    void refreshLaunchAtLoginStatus();

    // The overlay's key hints show on activations 1-4, 6, 8, 10, 15, 20, 25 and 30 once
    // onboarding is complete.
    bool shouldShowBubbleHints() const;
    void clearBubbleHints();

    // The language a new session starts with: the stored "outputLanguage" resolved against
    // the configuration's cycle. The stored value is left as it is.
    static QString storedOutputLanguage(const PreferenceStore &store, const OutputLanguageConfiguration &configuration);

    // QML-facing forms: optional values as null or the value, languages as identifiers.
    QVariant errorMessageVariant() const;
    QVariant infoMessageVariant() const;
    QVariant registeredHotkeyModeVariant() const;
    QVariant hotkeyRegistrationErrorVariant() const;
    QVariant lastDetectedHotkeyModeVariant() const;
    // An empty optional becomes a default-constructed QDateTime, which is invalid. Because the
    // property is typed QDateTime rather than QVariant, QML receives an invalid date, not null.
    QDateTime lastDetectedHotkeyAtValue() const { return m_lastDetectedHotkeyAt.value_or(QDateTime()); }
    // The QML outputLanguage property carries the raw identifier string, not the OutputLanguage
    // type.
    QString outputLanguageID() const { return m_outputLanguage.rawValue; }
    // Identifiers coming from QML pass through OutputLanguage::normalizeID before being wrapped.
    // So a QML write reaches setOutputLanguage, and then the store, in normalized form.
    void setOutputLanguageID(const QString &id) { setOutputLanguage({OutputLanguage::normalizeID(id)}); }
    QString sessionOutputLanguageID() const { return m_sessionOutputLanguage.rawValue; }
    QVariant preferredAudioInputUIDVariant() const;
    // A QVariant parameter lets QML write null as well as a string.
    void setPreferredAudioInputUIDVariant(const QVariant &uid);
    QVariant activeAudioInputNameVariant() const;
    QVariant bubbleLeftHintVariant() const;
    QVariant bubbleRightHintVariant() const;

Q_SIGNALS:
    // Each property above names one of these as its NOTIFY signal. None carries an argument, so a
    // listener reads the new value back through the getter.
    void selectedSidebarTabChanged();
    void currentModeChanged();
    void interactionTypeChanged();
    void realtimeTranscriptChanged();
    void selectedTextChanged();
    void errorMessageChanged();
    void infoMessageChanged();
    void infoSuggestionsChanged();
    void audioLevelChanged();
    void frequencyBandsChanged();
    void hasMicPermissionChanged();
    void hasAccessibilityPermissionChanged();
    void hotkeyModeChanged();
    void hotkeyRegistrationStateChanged();
    void registeredHotkeyModeChanged();
    void hotkeyRegistrationErrorChanged();
    void lastDetectedHotkeyModeChanged();
    void lastDetectedHotkeyAtChanged();
    void showInDockChanged();
    void launchAtLoginChanged();
    void launchAtLoginRegistrationStatusChanged();
    void diraModeEnabledChanged();
    void outputLanguageChanged();
    void bubblePositionModeChanged();
    void sessionOutputLanguageChanged();
    void preferredAudioInputUIDChanged();
    void activeAudioInputNameChanged();
    void bubbleLeftHintChanged();
    void bubbleRightHintChanged();
    void bubbleActivationCountChanged();
    void hasUsedBubbleShiftLanguageSwitchChanged();
    void hasUsedBubbleEscStopChanged();
    void onboardingCompletedChanged();
    void weeklyWordCountChanged();
    void shouldShowBubbleHintsChanged();

private:
    // Assigns and notifies when the value differs; true when it did.
    template<class T>
    bool assign(T &field, const T &value, void (AppState::*changed)());
    // Private, so the registration status property, which has no WRITE, changes only from inside
    // the class.
    void setLaunchAtLoginRegistrationStatus(const LaunchAtLoginRegistrationStatus &status);
    // shouldShowBubbleHints depends on two fields; its notification follows either.
    void notifyIfHintsChanged(bool hintsBefore);
    // Private setters backing read-only properties. Code outside the class reaches these fields
    // only through public members such as recordHotkeyRegistration.
    void setHotkeyRegistrationState(HotkeyRegistrationState state);
    void setRegisteredHotkeyMode(std::optional<HotkeyMode> mode);
    void setHotkeyRegistrationError(const std::optional<QString> &error);

    // Bound once in the constructor and never reseated. The instance does not own what these refer
    // to.
    PreferenceStore &m_store;
    LoginItem &m_loginItem;
    ApplicationActivation &m_activation;

    // These are in-class defaults; the constructor may replace the persisted ones with stored
    // values.
    SidebarTab m_selectedSidebarTab = SidebarTab::dashboard;
    VoiceMode m_currentMode = VoiceMode::idle;
    InteractionType m_interactionType = InteractionType::dictation;
    QString m_realtimeTranscript;
    QString m_selectedText;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_infoMessage;
    QStringList m_infoSuggestions;
    float m_audioLevel = 0;
    // Ten bands of 0.0f, so readers see ten zeros rather than an empty list before any bands are
    // set.
    QList<float> m_frequencyBands = QList<float>(10, 0.0f);
    bool m_hasMicPermission = false;
    bool m_hasAccessibilityPermission = false;
    HotkeyMode m_hotkeyMode = HotkeyMode::fn;
    // Starts as unknown, before any registration outcome has been recorded.
    HotkeyRegistrationState m_hotkeyRegistrationState = HotkeyRegistrationState::unknown;
    std::optional<HotkeyMode> m_registeredHotkeyMode;
    std::optional<QString> m_hotkeyRegistrationError;
    std::optional<HotkeyMode> m_lastDetectedHotkeyMode;
    std::optional<QDateTime> m_lastDetectedHotkeyAt;
    bool m_showInDock = true;
    // Both showInDock and launchAtLogin default to true.
    bool m_launchAtLogin = true;
    // Starts as disabled() even though the launchAtLogin preference defaults to true; the two
    // fields are independent.
    LaunchAtLoginRegistrationStatus m_launchAtLoginRegistrationStatus = LaunchAtLoginRegistrationStatus::disabled();
    bool m_diraModeEnabled = false;
    OutputLanguage m_outputLanguage = OutputLanguage::auto_();
    BubblePositionMode m_bubblePositionMode = BubblePositionMode::bottom;
    OutputLanguage m_sessionOutputLanguage = OutputLanguage::auto_();
    std::optional<QString> m_preferredAudioInputUID;
    std::optional<QString> m_activeAudioInputName;
    std::optional<BubbleSideHint> m_bubbleLeftHint;
    std::optional<BubbleSideHint> m_bubbleRightHint;
    // The bubble hint schedule counts activations from this value, starting at 0.
    qint64 m_bubbleActivationCount = 0;
    bool m_hasUsedBubbleShiftLanguageSwitch = false;
    bool m_hasUsedBubbleEscStop = false;
    bool m_onboardingCompleted = false;
    qint64 m_weeklyWordCount = 0;
};

} // namespace Velmo
