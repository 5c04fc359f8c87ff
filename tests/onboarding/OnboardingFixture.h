// The onboarding flow over a real AppState (in-memory preferences), the real AuthManager
// against the local fake sign-in service, settable permissions, the in-process keyboard and
// a manual clock; the onboarding window is two counters.
#pragma once

#include "core/AppState.h"
#include "core/PreferenceStore.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/SignInFixture.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryKeyboard.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/MicrophonePermission.h"
#include "platform/PermissionChecks.h"

namespace Velmo::Testing {

// The system's microphone prompt: answers as told and, when it allows, the permission
// reads granted from then on.
class PromptingMicrophone final : public MicrophonePermission {
public:
    explicit PromptingMicrophone(InMemoryPermissionChecks &checks)
        : m_checks(checks)
    {
    }
    QCoro::Task<bool> requestAccess() override
    {
        ++requests;
        m_checks.microphone = m_checks.microphone || allows;
        co_return m_checks.microphone;
    }
    void openSettings() override { ++settingsOpened; }

    bool allows = true;
    int requests = 0;
    int settingsOpened = 0;

private:
    InMemoryPermissionChecks &m_checks;
};

class OnboardingFixture : public SignInFixture {
public:
    OnboardingFixture() { makeAuth(); }

    // A flow over the fixture's services (and, when given, the language step and lessons).
    OnboardingController &makeFlow(OnboardingLanguageSetup *languageSetup = nullptr, OnboardingPractice *practice = nullptr)
    {
        flow = std::make_unique<OnboardingController>(
            OnboardingServices{
                .appState = appState,
                .auth = *auth,
                .permissions = permissions,
                .microphone = microphone,
                .accessibilitySettings = accessibilityPane,
                .activation = activation,
                .keyboard = keyboard->platform(),
                .clock = clock,
                .raiseWindow = [this] { ++windowRaises, windowFloating = true; },
                .lowerWindow = [this] { ++windowLowerings, windowFloating = false; },
            },
            languageSetup, practice);
        return *flow;
    }

    void grant(bool microphoneGranted, bool accessibilityGranted)
    {
        permissions.microphone = microphoneGranted;
        permissions.accessibility = accessibilityGranted;
    }

    // Moves a flow whose view has not appeared yet to `step` without side effects.
    static void placeAt(OnboardingController &controller, OnboardingStep step)
    {
        while (controller.currentStep() < onboardingStepIndex(step))
            controller.advance(controller.currentStep());
    }

    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState appState{store, loginItem, activation};
    InMemoryPermissionChecks permissions;
    PromptingMicrophone microphone{permissions};
    RecordingAccessibilitySettingsPane accessibilityPane;
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
    int windowRaises = 0;
    int windowLowerings = 0;
    bool windowFloating = true;
    std::unique_ptr<OnboardingController> flow;
};

} // namespace Velmo::Testing
