// The onboarding flow over the steps' services (OnboardingStepsFixture: AppState, the real
// AuthManager and output-language cache against local fakes, a manual clock), settable
// permissions and the in-process keyboard; the onboarding window is two counters.
#pragma once

#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingStepsFixture.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/InMemoryKeyboard.h"
#include "platform/MicrophonePermission.h"
#include "platform/PermissionChecks.h"

#include <QQmlEngine>
#include <QQuickView>

#include <memory>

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
    bool promptsForAccess() const override { return prompts; }

    bool allows = true;
    // False: a desktop without a microphone permission, where "not granted" means none is
    // connected.
    bool prompts = true;
    int requests = 0;
    int settingsOpened = 0;

private:
    InMemoryPermissionChecks &m_checks;
};

class OnboardingFixture : public OnboardingStepsFixture {
public:
    // The onboarding view over a new flow, shown at the window's size; null when the view
    // did not load.
    std::unique_ptr<QQuickView> showOnboardingView(QQmlEngine &engine)
    {
        makeFlow();
        auto view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{"controller", QVariant::fromValue<QObject *>(flow.get())}});
        view->setSource(QUrl("qrc:/qt/qml/Velmo/Onboarding/OnboardingView.qml"));
        if (!view->rootObject())
            return nullptr;
        view->resize(740, 700);
        view->show();
        settle();
        return view;
    }

    // A flow over the fixture's services, with a new language step and lessons of its own.
    OnboardingController &makeFlow()
    {
        flow.reset();
        languageSetup = std::make_unique<OnboardingLanguageSetup>(*auth, languages, store, LocaleInfo::fromIdentifier("en_US"));
        practice = std::make_unique<OnboardingPractice>(appState, languages, clock);
        flow = std::make_unique<OnboardingController>(
            OnboardingServices{
                .appState = appState,
                .auth = *auth,
                .permissions = *permissionChecks,
                .microphone = microphone,
                .accessibilitySettings = *settingsPane,
                .activation = activation,
                .keyboard = keyboard->platform(),
                .clock = clock,
                .raiseWindow = [this] { ++windowRaises, windowFloating = true; },
                .lowerWindow = [this] { ++windowLowerings, windowFloating = false; },
            },
            languageSetup.get(), practice.get());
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

    InMemoryPermissionChecks permissions;
    PromptingMicrophone microphone{permissions};
    RecordingAccessibilitySettingsPane accessibilityPane;
    // What the next flow is made with: the models above unless a test points elsewhere.
    PermissionChecks *permissionChecks = &permissions;
    AccessibilitySettingsPane *settingsPane = &accessibilityPane;
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
    int windowRaises = 0;
    int windowLowerings = 0;
    bool windowFloating = true;
    std::unique_ptr<OnboardingLanguageSetup> languageSetup;
    std::unique_ptr<OnboardingPractice> practice;
    std::unique_ptr<OnboardingController> flow;
};

} // namespace Velmo::Testing
