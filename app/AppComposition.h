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

#include <QObject>

namespace Velmo {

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

    // The start-up work that needs no window: the launch-at-login preference is applied,
    // the permission states are copied into AppState, the stored sign-in is restored and,
    // for a signed-in user, the output-language configuration is refreshed. Logs the
    // restored session state and the active output languages. Never fails.
    QCoro::Task<void> start(CancellationToken token);

private:
    void wireReactions();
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
};

} // namespace Velmo
