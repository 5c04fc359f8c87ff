#include "AppComposition.h"

#include "foundation/AppLog.h"
#include "platform/InMemoryAccessibilityPreferences.h"

namespace Velmo {

namespace {

// The backend address as the services read it: through a function, which here gives the
// configured value for the life of the process.
std::function<QString()> fixedText(QString text)
{
    return [text = std::move(text)] { return text; };
}

// The platform's accessibility settings, all off when it has none.
AccessibilityPreferences &accessibilityOf(PlatformServices &platform)
{
    if (!platform.accessibility)
        platform.accessibility = std::make_unique<InMemoryAccessibilityPreferences>();
    return *platform.accessibility;
}

} // namespace

AppComposition::AppComposition(PlatformServices platform, AppConfig config, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_config(std::move(config))
    , m_appState(*m_platform.preferences, *m_platform.loginItem, *m_platform.activation)
    , m_auth({*m_platform.sessionStore, *m_platform.urlOpener, *m_platform.clock}, m_config)
    , m_api(m_auth, {.baseURL = fixedText(m_config.apiBaseURL()), .clock = m_platform.clock})
    , m_languages(*m_platform.preferences, m_api, *m_platform.clock)
    , m_promptTemplates(*m_platform.preferences, m_auth, {.baseURL = fixedText(m_config.apiBaseURL()), .clock = m_platform.clock})
    , m_audioInputs(m_platform.audioInputs)
    , m_audio(m_platform.audio)
    , m_providers(m_api, m_platform.webSockets, ProviderParts{}, *m_platform.clock)
    , m_bubbleWindows({&m_appState, &m_languages, &accessibilityOf(m_platform), m_platform.clock,
                       m_platform.prepareBubbleWindow})
    , m_bubble(m_appState, m_bubbleWindows, *m_platform.clock)
{
    wireReactions();
}

AppComposition::~AppComposition() = default;

void AppComposition::wireReactions()
{
    // The language cycle belongs to the user who saved it: the next user to sign in on
    // this computer starts from the built-in one and fetches their own.
    connect(&m_auth, &AuthManager::isAuthenticatedChanged, this, [this] {
        if (!m_auth.isAuthenticated())
            m_languages.clearUserPreferences();
    });
}

QCoro::Task<void> AppComposition::start(CancellationToken token)
{
    m_appState.applyLaunchAtLogin();
    m_appState.updatePermissions(*m_platform.permissions);
    co_await m_auth.restoreSession(token);
    if (m_auth.isAuthenticated())
        co_await m_languages.refresh(false, token);
    logStartedState();
}

void AppComposition::logStartedState() const
{
    const OutputLanguageConfiguration &configuration = m_languages.configuration();
    const QStringList cycle = OutputLanguageConfiguration::effectivePreferredIDs(
        configuration.userPreferences.preferredOutputLanguages, configuration.languages);
    AppLog::info(LogCategory::App,
                 QStringLiteral("Session restored: %1; output languages: %2 (configuration %3)")
                     .arg(m_auth.isAuthenticated() ? QStringLiteral("signed in") : QStringLiteral("signed out"),
                          cycle.join(QStringLiteral(", ")), configuration.version));
}

} // namespace Velmo
