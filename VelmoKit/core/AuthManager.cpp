#include "core/AuthManager.h"

#include "core/AppConfig.h"
#include "core/AuthServiceClient.h"
#include "core/AuthServiceError.h"
#include "foundation/VelmoError.h"
#include "platform/SessionStore.h"
#include "platform/UrlOpener.h"

#include <QJsonValue>
#include <QPointer>

namespace Velmo {

namespace {

using namespace std::chrono_literals;

constexpr Clock::Duration firstRestoreRetry = 30s;
constexpr Clock::Duration longestRestoreRetry = 300s;

// Awaits a step of the service client, keeping the client alive while it runs. When the
// manager went away meanwhile the step ends with CancelledError instead, so the operation
// that awaited it never touches the manager again.
template<class T>
QCoro::Task<T> whileAlive(QPointer<AuthManager> manager, std::shared_ptr<AuthServiceClient> /*kept*/, QCoro::Task<T> step)
{
    std::exception_ptr failure;
    std::optional<ValueOf<T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            value.emplace();
        } else {
            value.emplace(co_await std::move(step));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!manager)
        throw CancelledError();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

QJsonValue jsonText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Built outside the coroutine: this compiler mishandles braced initialiser lists there.
QJsonObject profileValues(const std::optional<QString> &displayName, const std::optional<QString> &nativeLanguage,
                          const std::optional<QString> &country, const QDateTime &now)
{
    return {
        {QStringLiteral("display_name"), jsonText(displayName)},
        {QStringLiteral("native_language"), jsonText(nativeLanguage)},
        {QStringLiteral("country"), jsonText(country)},
        // Whole seconds, UTC, written with "Z".
        {QStringLiteral("updated_at"), now.toUTC().toString(Qt::ISODate)},
    };
}

} // namespace

QString providerName(OAuthProvider provider)
{
    switch (provider) {
    case OAuthProvider::google: return QStringLiteral("google");
    case OAuthProvider::apple: return QStringLiteral("apple");
    }
    return {};
}

AuthManager::AuthManager(Services services, AppConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_sessionStore(services.sessionStore)
    , m_urlOpener(services.urlOpener)
    , m_clock(services.clock)
{
}

AuthManager::~AuthManager()
{
    m_restoreRetry.cancel();
    m_oauthTimeoutTask.cancel();
    if (m_oauthContinuation)
        std::exchange(m_oauthContinuation, std::nullopt)->fail(CancelledError());
    // Operations still awaiting the client keep it alive, but the clock and store it was
    // given may go right after this manager: its requests end now, not when they answer.
    if (m_client)
        m_client->cancelRequests();
}

AuthServiceClient *AuthManager::client()
{
    if (m_clientState == ClientState::notYetMade) {
        m_client = AuthServiceClient::create(
            {m_config.authServiceURL(), m_config.authKey(), m_config.urlScheme()},
            m_sessionStore, m_clock);
        m_clientState = m_client ? ClientState::made : ClientState::unavailable;
        if (m_client) {
            QPointer<AuthManager> self(this);
            m_client->setSessionNotSavedHandler([self](const VelmoError &failure) {
                if (self)
                    self->handleSessionNotSaved(failure);
            });
        }
    }
    return m_client.get();
}

// Said once per run: every later save (each renewal) fails the same way.
void AuthManager::handleSessionNotSaved(const VelmoError &failure)
{
    Q_EMIT sessionNotSaved();
    if (std::exchange(m_sessionNotSavedNoticeGiven, true))
        return;
    if (dynamic_cast<const SessionStoreUnavailable *>(&failure))
        //% "Your sign-in can't be remembered on this desktop, so you will have to sign in at every start. To stay signed in, install gnome-keyring or another Secret Service keyring."
        m_sessionNotSavedNotice = qtTrId("auth.sessionNotSaved.noKeyring");
    else
        //% "Your sign-in could not be saved in the keyring, so you will have to sign in again at the next start. %1"
        m_sessionNotSavedNotice = qtTrId("auth.sessionNotSaved.failed").arg(failure.message()).trimmed();
    Q_EMIT sessionNotSavedNoticeChanged();
}

void AuthManager::dismissSessionNotSavedNotice()
{
    if (m_sessionNotSavedNotice.isEmpty())
        return;
    m_sessionNotSavedNotice.clear();
    Q_EMIT sessionNotSavedNoticeChanged();
}

// What the user has to set for sign-in to work, and where: without the key or a usable
// address there is no service to talk to.
VelmoError AuthManager::notConfigured() const
{
    const QString &file = m_config.userFilePath();
    const auto variable = [](const QString &key) { return AppConfig::environmentVariable(key).value_or(QString()); };
    if (m_config.authKey().isEmpty())
        //% "The sign-in service key is not set. Put it in %1 as \"%2\", or set the environment variable %3."
        return VelmoError::configMissing(
            qtTrId("auth.error.keyMissing").arg(file, AppConfig::authKeyKey, variable(AppConfig::authKeyKey)));
    //% "The sign-in service address is missing or not a web address. Put it in %1 as \"%2\" and \"%3\", or set the environment variables %4 and %5."
    return VelmoError::configMissing(qtTrId("auth.error.addressMissing")
                                         .arg(file, AppConfig::authSchemeKey, AppConfig::authURLKey,
                                              variable(AppConfig::authSchemeKey), variable(AppConfig::authURLKey)));
}

// --- published state -----------------------------------------------------------------

void AuthManager::setIsAuthenticated(bool value)
{
    if (m_isAuthenticated == value)
        return;
    m_isAuthenticated = value;
    Q_EMIT isAuthenticatedChanged();
}

void AuthManager::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void AuthManager::setText(std::optional<QString> &field, const std::optional<QString> &value,
                          void (AuthManager::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void AuthManager::applySession(const AuthSession &session)
{
    setIsAuthenticated(true);
    setText(m_currentUserId, session.userId, &AuthManager::currentUserIdChanged);
    setText(m_userEmail, session.userEmail, &AuthManager::userEmailChanged);
    const QJsonValue fullName = session.userMetadata.value(QStringLiteral("full_name"));
    if (fullName.isString())
        setText(m_displayName, fullName.toString(), &AuthManager::displayNameChanged);
}

QCoro::Task<void> AuthManager::loadProfile(CancellationToken token)
{
    if (!client() || !m_currentUserId)
        co_return;
    try {
        const UserProfile profile = co_await whileAlive(this, m_client, m_client->selectProfile(*m_currentUserId, token));
        m_cachedProfile = profile;
        setText(m_displayName, profile.displayName, &AuthManager::displayNameChanged);
        setText(m_nativeLanguage, profile.nativeLanguage, &AuthManager::nativeLanguageChanged);
        setText(m_country, profile.country, &AuthManager::countryChanged);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // The profile stays as it was; the next sign-in or update reads it again.
    }
}

void AuthManager::clearSession()
{
    m_restoreRetry.cancel();
    setIsAuthenticated(false);
    setText(m_currentUserId, std::nullopt, &AuthManager::currentUserIdChanged);
    setText(m_userEmail, std::nullopt, &AuthManager::userEmailChanged);
    setText(m_displayName, std::nullopt, &AuthManager::displayNameChanged);
    setText(m_nativeLanguage, std::nullopt, &AuthManager::nativeLanguageChanged);
    setText(m_country, std::nullopt, &AuthManager::countryChanged);
    m_cachedProfile.reset();
}

QCoro::Task<Outcome<void>> AuthManager::adoptSession(QCoro::Task<AuthSession> obtaining, CancellationToken token)
{
    try {
        const AuthSession session = co_await whileAlive(this, m_client, std::move(obtaining));
        applySession(session);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        co_return Outcome<void>::failure(std::current_exception());
    }
    co_await loadProfile(token);
    co_return Outcome<void>::success({});
}

QCoro::Task<void> AuthManager::signOutQuietly(CancellationToken token)
{
    try {
        co_await whileAlive(this, m_client, m_client->signOut(token));
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
    }
}

// --- restore -------------------------------------------------------------------------

QCoro::Task<void> AuthManager::restoreSession(CancellationToken token)
{
    if (!client())
        co_return;
    m_restoreRetry.cancel();
    setIsLoading(true);
    QPointer<AuthManager> self(this);
    try {
        std::exception_ptr failure = (co_await adoptSession(m_client->refreshSession(token), token)).error();
        // A secret store that has not answered yet (a keyring waiting to be unlocked) says
        // nothing about the session: keep restoring until its answer comes, and use it.
        while (failure && m_client->isReadingStoredSession())
            failure = (co_await adoptSession(m_client->refreshSession(token), token)).error();
        if (failure) {
            // Not reaching the service says nothing about the session: keep it and renew
            // it later. Only the service's refusal (or having none) signs the user out.
            std::optional<AuthSession> kept;
            if (!isAuthRefusal(failure)) {
                try {
                    kept = co_await whileAlive(this, m_client, m_client->currentSession(token));
                } catch (const VelmoError &) {
                }
            }
            if (kept) {
                applySession(*kept);
                co_await loadProfile(token);
                scheduleRestoreRetry(firstRestoreRetry);
            } else {
                co_await signOutQuietly(token);
                clearSession();
            }
        }
    } catch (...) {
        if (self) // gone: the operation ends without it
            self->setIsLoading(false);
        throw;
    }
    setIsLoading(false);
}

void AuthManager::scheduleRestoreRetry(Clock::Duration delay)
{
    m_restoreRetry.cancel();
    QPointer<AuthManager> self(this);
    Clock &clock = m_clock;
    m_restoreRetry = spawnTask(Executor::main(), [self, &clock, delay](CancellationToken token) -> QCoro::Task<void> {
        co_await sleepFor(clock, delay, token);
        if (self)
            co_await self->retryRestore(delay, token);
    });
}

QCoro::Task<void> AuthManager::retryRestore(Clock::Duration delay, CancellationToken token)
{
    const std::exception_ptr failure = (co_await adoptSession(m_client->refreshSession(token), token)).error();
    if (!failure)
        co_return;
    if (isAuthRefusal(failure)) {
        co_await signOutQuietly(token);
        clearSession();
    } else {
        scheduleRestoreRetry(std::min(delay * 2, longestRestoreRetry));
    }
}

// --- e-mail link ---------------------------------------------------------------------

QCoro::Task<void> AuthManager::sendMagicLink(QString email, CancellationToken token)
{
    if (!client())
        throw notConfigured();
    setIsLoading(true);
    QPointer<AuthManager> self(this);
    try {
        co_await whileAlive(this, m_client, m_client->sendMagicLink(email, m_config.authCallbackURL(), token));
    } catch (...) {
        if (self) // gone: the operation ends without it
            self->setIsLoading(false);
        throw;
    }
    setIsLoading(false);
}

// --- browser sign-in -----------------------------------------------------------------

QCoro::Task<void> AuthManager::signInWithOAuth(OAuthProvider provider, QueryItems queryParams, CancellationToken token)
{
    if (!client())
        throw notConfigured();
    if (m_oauthContinuation)
        cancelOAuth();
    const quint64 generation = ++m_oauthGeneration;
    setIsLoading(true);

    QPointer<AuthManager> self(this);
    QUrl url;
    try {
        url = co_await whileAlive(this, m_client, m_client->providerSignInURL(providerName(provider), m_config.webAuthRedirectURL(),
                                                                    queryParams, token));
    } catch (...) {
        if (self && generation == m_oauthGeneration)
            setIsLoading(false);
        throw;
    }
    // Cancelled, or replaced by a newer sign-in, while the URL was being made.
    if (generation != m_oauthGeneration)
        throw CancelledError();
    if (token.stop_requested()) {
        setIsLoading(false);
        throw CancelledError();
    }

    m_urlOpener.openUrl(url);
    Waiter<void> wait;
    m_oauthContinuation = wait;
    startOAuthTimeout(generation);

    try {
        OnCancel onCancel(token, [self, generation] {
            if (!self)
                return;
            QMetaObject::invokeMethod(self.data(), [self, generation] {
                if (self && self->m_oauthGeneration == generation && self->m_oauthContinuation)
                    self->cancelOAuth();
            }, Qt::QueuedConnection);
        });
        co_await wait;
    } catch (...) {
        // A newer sign-in owns the loading state now; whoever ended this wait cleared it.
        if (self && generation == m_oauthGeneration)
            setIsLoading(false);
        throw;
    }
}

void AuthManager::startOAuthTimeout(quint64 generation)
{
    m_oauthTimeoutTask.cancel();
    QPointer<AuthManager> self(this);
    Clock &clock = m_clock;
    m_oauthTimeoutTask = spawnTask(Executor::main(), [self, &clock, generation](CancellationToken token) -> QCoro::Task<void> {
        try {
            // The browser sign-in goes on while the laptop is closed: suspended time counts.
            co_await sleepFor(clock, oauthTimeout, token, SuspendedTime::counted);
        } catch (...) {
        }
        if (token.stop_requested() || !self)
            co_return;
        if (self->m_oauthGeneration == generation && self->m_oauthContinuation) {
            auto wait = *std::exchange(self->m_oauthContinuation, std::nullopt);
            self->setIsLoading(false);
            wait.fail(CancelledError());
        }
    });
}

void AuthManager::endOAuthWait(std::exception_ptr error)
{
    if (!m_oauthContinuation)
        return;
    auto wait = *std::exchange(m_oauthContinuation, std::nullopt);
    m_oauthTimeoutTask.cancel();
    m_oauthTimeoutTask = {};
    setIsLoading(false);
    if (error)
        wait.fail(error);
    else
        wait.resume();
}

void AuthManager::cancelOAuth()
{
    ++m_oauthGeneration;
    if (!m_oauthContinuation) {
        setIsLoading(false);
        return;
    }
    endOAuthWait(std::make_exception_ptr(CancelledError()));
}

QCoro::Task<void> AuthManager::handleAuthCallback(QUrl url, CancellationToken token)
{
    if (!client())
        co_return;
    const std::exception_ptr failure = (co_await adoptSession(m_client->sessionFromCallback(url, token), token)).error();
    if (!failure)
        m_restoreRetry.cancel(); // the new session replaces one kept while offline
    // With nothing waiting (an e-mail link, or a stray URL) a failure is dropped.
    endOAuthWait(failure);
}

// --- sign-out, tokens, profile -------------------------------------------------------

QCoro::Task<void> AuthManager::signOut(CancellationToken token)
{
    if (!client())
        co_return;
    co_await whileAlive(this, m_client, m_client->signOut(token));
    clearSession();
}

QCoro::Task<std::optional<QString>> AuthManager::accessToken(CancellationToken token)
{
    if (!client())
        co_return std::nullopt;
    try {
        const AuthSession session = co_await m_client->freshSession(token);
        co_return session.accessToken;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> AuthManager::refreshSession(CancellationToken token)
{
    if (!client())
        co_return std::nullopt;
    try {
        const AuthSession session = co_await whileAlive(this, m_client, m_client->refreshSession(token));
        applySession(session);
        co_return session.accessToken;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> AuthManager::updateProfile(std::optional<QString> displayName, std::optional<QString> nativeLanguage,
                                             std::optional<QString> country, CancellationToken token)
{
    if (!client() || !m_currentUserId)
        co_return;
    const QJsonObject values = profileValues(displayName, nativeLanguage, country, m_clock.now());
    co_await whileAlive(this, m_client, m_client->updateProfile(*m_currentUserId, values, token));
    setText(m_displayName, displayName, &AuthManager::displayNameChanged);
    setText(m_nativeLanguage, nativeLanguage, &AuthManager::nativeLanguageChanged);
    setText(m_country, country, &AuthManager::countryChanged);
    co_await loadProfile(token);
}

} // namespace Velmo
