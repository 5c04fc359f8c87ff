// The composition root: builds the application's object graph once, from the platform's
// services and the configuration, hands each object what it needs through its
// constructor, and wires the reactions between services. The executable owns one for the
// life of the process; tests build one over in-process models and local fakes.
#pragma once

#include "PlatformServices.h"

#include "audio/AudioInputManager.h"
#include "audio/AudioService.h"
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"
#include "core/APIClient.h"
#include "core/AppConfig.h"
#include "core/AppState.h"
#include "core/AuthManager.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PromptTemplateCache.h"
#include "foundation/Task.h"
#include "providers/ProviderManager.h"
#include "session/AccessibilityService.h"
#include "session/SessionPipeline.h"
#include "main/MainWindowModel.h"
#include "main/ProfileNameSaver.h"
#include "main/SettingsServices.h"
#include "shell/AppDelegate.h"
#include "shell/InstallerCoordinator.h"
#include "shell/QuickShellWindows.h"
#include "shell/TrayMenu.h"
#include "shell/UpdaterManager.h"

#include <QObject>
#include <QQuickView>

namespace Velmo {

class OnboardingController;
class OnboardingLanguageSetup;
class OnboardingPractice;

class AppComposition final : public QObject {
    Q_OBJECT

public:
    AppComposition(PlatformServices platform, AppConfig config, QObject *parent = nullptr);
    ~AppComposition() override;

    const AppConfig &config() const { return m_config; }
    AppState &appState() { return m_appState; }
    AuthManager &auth() { return m_auth; }
    APIClient &api() { return m_api; }
    LanguageConfigurationCache &languages() { return m_languages; }
    PromptTemplateCache &promptTemplates() { return m_promptTemplates; }
    AudioInputManager &audioInputs() { return m_audioInputs; }
    AudioService &audio() { return m_audio; }
    ProviderManager &providers() { return m_providers; }
    // The recording bubble, for the session driver.
    BubbleWindowController &bubble() { return m_bubble; }
    // The shell: what start-up shows, the windows, the tray (once start-up made it).
    AppDelegate &delegate() { return m_delegate; }
    QuickShellWindows &windows() { return m_windows; }
    TrayMenu *tray() { return m_tray.get(); }
    UpdaterManager &updater() { return m_updater; }
    // The first-run flow shown in the onboarding window.
    OnboardingController &onboarding() { return *m_onboarding; }

    // Start-up through the application delegate: the launch-at-login preference is
    // applied, the tray made, the permission states copied into AppState, the stored
    // sign-in restored and the user routed to the window they need; for a signed-in user
    // the session driver starts and the output-language configuration is refreshed. Ends
    // once that refresh has; logs the restored session state and the active output
    // languages. Never fails.
    QCoro::Task<void> start(CancellationToken token);

private:
    // The shell windows' views, from the upper layers.
    void useRealViews();
    void makeOnboarding();
    void wireReactions();
    std::unique_ptr<Orchestrator> makeSessionDriver();
    bool runInstallerPreflight();
    void setUpStatusItem();
    void logStartedState() const;

    PlatformServices m_platform;
    const AppConfig m_config;
    AppState m_appState;
    AuthManager m_auth;
    APIClient m_api;
    LanguageConfigurationCache m_languages;
    PromptTemplateCache m_promptTemplates;
    AudioInputManager m_audioInputs;
    AudioService m_audio;
    ProviderManager m_providers;
    QuickBubbleWindowFactory m_bubbleWindows;
    BubbleWindowController m_bubble;
    std::shared_ptr<AccessibilityService> m_accessibility;
    // The sessions' bodies: dictation, commands and Rire Mode.
    std::shared_ptr<SessionPipeline> m_pipeline;
    UpdaterManager m_updater;
    // The Settings page's services; the name saver outlives the page.
    ProfileNameSaver m_profileSaver;
    SettingsServices m_settingsServices;
    MainWindowModel m_mainWindow;
    std::unique_ptr<MicrophonePermission> m_microphonePermission;
    std::unique_ptr<OnboardingLanguageSetup> m_onboardingLanguages;
    std::unique_ptr<OnboardingPractice> m_onboardingPractice;
    std::unique_ptr<OnboardingController> m_onboarding;
    QuickShellWindows m_windows;
    std::unique_ptr<TrayMenu> m_tray;
    // Held only when the installer took over start-up.
    std::unique_ptr<InstallerCoordinator> m_installer;
    std::unique_ptr<QQuickView> m_installerWindow;
    AppDelegate m_delegate;
};

} // namespace Velmo
