// The first-run flow from the welcome screen to the closing screen: which step is shown,
// the stage header, what Back and Next do on each step (every tap carries the step it was
// offered on and does nothing once the flow has moved on), where a returning user starts,
// the permissions step (read once a second while it is shown; it moves on by itself when
// both become granted, however they were granted), the hotkey test, and the hand-off to
// the shell: the practice lessons need a working hotkey, the closing button ends onboarding
// (once). The language step and the lessons are objects of their own, given at construction
// and driven from here. Made by the composition root, shown by OnboardingView.qml. Main thread.
#pragma once

#include "foundation/Clock.h"
#include "onboarding/OnboardingHotkeyCheck.h"
#include "onboarding/OnboardingLanguageSetup.h"
#include "onboarding/OnboardingPractice.h"
#include "onboarding/OnboardingSteps.h"
#include "platform/HotkeyPlatform.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velmo {

class AccessibilitySettingsPane;
class ApplicationActivation;
class AppState;
class AuthManager;
class MicrophonePermission;
class PermissionChecks;

struct OnboardingServices {
    AppState &appState;
    AuthManager &auth;
    PermissionChecks &permissions;
    MicrophonePermission &microphone;
    AccessibilitySettingsPane &accessibilitySettings;
    ApplicationActivation &activation;
    HotkeyPlatform keyboard;
    Clock &clock;
    // The onboarding window: back above the others, key and in front; or down to the
    // normal level, so that the browser, a prompt or the settings can come in front of it.
    // Empty without a window.
    std::function<void()> raiseWindow;
    std::function<void()> lowerWindow;
};

class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application with its shared services")

    Q_PROPERTY(int currentStep READ currentStep NOTIFY stepChanged)
    Q_PROPERTY(QString currentStepId READ currentStepId NOTIFY stepChanged)
    Q_PROPERTY(int stageIndex READ stageIndex NOTIFY stepChanged)
    Q_PROPERTY(QString stageTitle READ stageTitle NOTIFY stepChanged)
    Q_PROPERTY(bool navigationHidden READ navigationHidden NOTIFY stepChanged)
    Q_PROPERTY(BackAction backAction READ backAction NOTIFY stateChanged)
    Q_PROPERTY(ForwardAction forwardAction READ forwardAction NOTIFY stateChanged)
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY stateChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY stateChanged)
    Q_PROPERTY(bool microphoneButtonOpensSettings READ microphoneButtonOpensSettings NOTIFY stateChanged)
    Q_PROPERTY(QString closingKeyName READ closingKeyName NOTIFY stateChanged)
    Q_PROPERTY(OnboardingHotkeyCheck *hotkeyCheck READ hotkeyCheck CONSTANT)
    Q_PROPERTY(OnboardingLanguageSetup *languageSetup READ languageSetup CONSTANT)
    Q_PROPERTY(OnboardingPractice *practice READ practice CONSTANT)
    // The shared AuthManager, for the embedded sign-in view.
    Q_PROPERTY(QObject *authManager READ authManagerObject CONSTANT)

public:
    enum BackAction { NoBack, PreviousStep, PreviousLesson };
    Q_ENUM(BackAction)
    enum ForwardAction { NextStep, NextLesson, ContinueToClosing };
    Q_ENUM(ForwardAction)
    static constexpr Clock::Duration permissionPollInterval = std::chrono::seconds(1);

    // `languageSetup` and `practice` belong to the caller and outlive this object.
    OnboardingController(OnboardingServices services, OnboardingLanguageSetup *languageSetup,
                         OnboardingPractice *practice, QObject *parent = nullptr);
    ~OnboardingController() override;

    int currentStep() const { return m_currentStep; }
    OnboardingStep step() const { return onboardingStepAt(m_currentStep); }
    QString currentStepId() const { return onboardingStepIdentifier(step()); }
    int stageIndex() const { return onboardingStage(step()); }
    QString stageTitle() const { return onboardingStageTitle(stageIndex()); }
    bool navigationHidden() const;
    BackAction backAction() const;
    ForwardAction forwardAction() const;
    // Whether Next is enabled on the current step.
    bool canAdvance() const;
    // The language step is saving.
    bool saving() const;
    bool micGranted() const { return m_micGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    bool microphoneButtonOpensSettings() const { return m_microphoneAccess == MicrophoneAccess::denied; }
    // The chosen hotkey as the closing screen names it.
    QString closingKeyName() const;
    OnboardingHotkeyCheck *hotkeyCheck() const { return m_hotkeyCheck; }
    OnboardingLanguageSetup *languageSetup() const { return m_languageSetup; }
    OnboardingPractice *practice() const { return m_practice; }

    // The view appeared: the permissions are read and the flow moves to where this user
    // starts; the step shown then appears.
    Q_INVOKABLE void viewAppeared();
    // The bar's buttons, each with the step index it was offered on.
    Q_INVOKABLE void nextTapped(int offeredStep);
    Q_INVOKABLE void backTapped(int offeredStep);
    // The language step's Retry after a failed save: saves again, and moves on once saved.
    Q_INVOKABLE void retryLanguageSave(int offeredStep);
    // The forward button on the practice step: the next lesson, or on the last one the
    // closing screen.
    Q_INVOKABLE void lessonForwardTapped(int offeredStep);
    // The embedded sign-in view reports a session.
    Q_INVOKABLE void signInCompleted();
    Q_INVOKABLE void requestMicrophone();
    Q_INVOKABLE void requestAccessibility();
    // The closing screen's button; onboarding ends once, however often it is pressed.
    Q_INVOKABLE void finish();

    // The flow's moves, for the rules above and for tests.
    void advance(int fromStep);
    void goBack(int fromStep);
    // Runs `change` only while the flow is still on `offeredStep`.
    void performIfStillOnStep(int offeredStep, const std::function<void()> &change);
    // Moves forward (never back) to where this user should be.
    void applyStartPosition();
    // Reads both permissions into the flow and AppState; on the permissions step, moves on
    // when this read completed the pair.
    void refreshPermissions();

Q_SIGNALS:
    void stepChanged();
    void stateChanged();
    // The practice step appeared: the shell starts the session driver (once).
    void tutorialActivated();
    // Once: the user finished onboarding.
    void completed();

private:
    // What the microphone row asks for: the system's request until it was refused, then
    // the settings.
    enum class MicrophoneAccess { notDetermined, denied, authorized };

    QObject *authManagerObject() const;
    void setCurrentStep(int index);
    void stepLeft(OnboardingStep step);
    void stepAppeared(OnboardingStep step);
    void readPermissions();
    void schedulePermissionPoll();
    void stopPermissionPoll();
    void saveLanguageSetup(int offeredStep);
    void raiseWindow();
    void lowerWindow();
    bool permissionsReady() const { return m_micGranted && m_accessibilityGranted; }

    OnboardingServices m_services;
    OnboardingLanguageSetup *const m_languageSetup;
    OnboardingPractice *const m_practice;
    OnboardingHotkeyCheck *const m_hotkeyCheck;
    int m_currentStep = 0;
    bool m_viewShown = false;
    bool m_micGranted = false;
    bool m_accessibilityGranted = false;
    MicrophoneAccess m_microphoneAccess = MicrophoneAccess::notDetermined;
    std::uint64_t m_pollTimer = 0;
    bool m_saveRunning = false;
    bool m_finished = false;
};

} // namespace Velmo
