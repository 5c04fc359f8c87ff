// The one sign-in service of the app: signs the user in (e-mail link or browser sign-in
// with Google or Apple), restores the session at start, hands out access tokens to the
// backend client and reads and writes the user's profile row. Lives on the main thread;
// the windows observe its properties. The application makes one with the
// secret store and the desktop browser; tests build theirs with in-memory seams and a
// manual clock.
#pragma once

#include "core/AccessTokenProvider.h"
#include "core/AppConfig.h"
#include "core/AuthHttpTransport.h"
#include "core/UserProfile.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace Velmo {

class AuthServiceClient;
struct AuthSession;
class SessionStore;
class UrlOpener;

enum class OAuthProvider { google, apple };
QString providerName(OAuthProvider provider); // "google", "apple"

class AuthManager final : public QObject, public AccessTokenProvider {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Text properties read as the empty string when there is no value.
    Q_PROPERTY(QString currentUserId READ currentUserIdText NOTIFY currentUserIdChanged)
    Q_PROPERTY(QString userEmail READ userEmailText NOTIFY userEmailChanged)
    Q_PROPERTY(QString displayName READ displayNameText NOTIFY displayNameChanged)
    Q_PROPERTY(QString nativeLanguage READ nativeLanguageText NOTIFY nativeLanguageChanged)
    Q_PROPERTY(QString country READ countryText NOTIFY countryChanged)
    // What the windows say, once, when the sign-in could not be saved for the next start;
    // empty when there is nothing to say or it was dismissed.
    Q_PROPERTY(QString sessionNotSavedNotice READ sessionNotSavedNotice NOTIFY sessionNotSavedNoticeChanged)

public:
    struct Services {
        SessionStore &sessionStore;
        UrlOpener &urlOpener;
        Clock &clock;
    };

    static constexpr std::chrono::seconds oauthTimeout{300};

    // `config` names the sign-in service, its public key and the app's URL scheme.
    AuthManager(Services services, AppConfig config, QObject *parent = nullptr);
    ~AuthManager() override;

    // The service client, made from the configuration on first use; nullptr when the
    // configuration is missing or unusable, and then for the life of the process (sign-in
    // then fails with a configMissing error that says what to set, and where).
    AuthServiceClient *client();

    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &currentUserId() const { return m_currentUserId; }
    const std::optional<QString> &userEmail() const { return m_userEmail; }
    const std::optional<QString> &displayName() const { return m_displayName; }
    const std::optional<QString> &nativeLanguage() const { return m_nativeLanguage; }
    const std::optional<QString> &country() const { return m_country; }
    const std::optional<UserProfile> &cachedProfile() const { return m_cachedProfile; }
    const QString &sessionNotSavedNotice() const { return m_sessionNotSavedNotice; }
    // The user read the notice; it does not come back while the app runs.
    Q_INVOKABLE void dismissSessionNotSavedNotice();

    // Renews the stored session at start. Never fails. When the service cannot be reached
    // the stored session is kept (signed in) and renewed later; only a refusal from the
    // service, or no stored session, ends signed out. While the secret store has not
    // answered (a keyring waiting to be unlocked) it goes on waiting, still loading.
    QCoro::Task<void> restoreSession(CancellationToken token);
    // Asks for an e-mail sign-in link; the user is signed in when its callback arrives.
    QCoro::Task<void> sendMagicLink(QString email, CancellationToken token);
    // Opens the provider's sign-in page in the browser and returns once its callback
    // signed the user in. Ends with CancelledError on cancelOAuth, a newer browser
    // sign-in, the caller's token or after 300 s without a callback.
    QCoro::Task<void> signInWithOAuth(OAuthProvider provider, QueryItems queryParams, CancellationToken token);
    void cancelOAuth();
    // A sign-in callback URL that reached the app. Never fails: a callback that does not
    // belong to a sign-in of this app changes nothing.
    QCoro::Task<void> handleAuthCallback(QUrl url, CancellationToken token);
    // Ends every session of the user at the service; on failure the user stays signed in.
    QCoro::Task<void> signOut(CancellationToken token);
    // Writes the three values (none as JSON null) and "updated_at", then re-reads the row.
    QCoro::Task<void> updateProfile(std::optional<QString> displayName, std::optional<QString> nativeLanguage,
                                    std::optional<QString> country, CancellationToken token);

    // AccessTokenProvider
    QCoro::Task<std::optional<QString>> accessToken(CancellationToken token) override;
    QCoro::Task<std::optional<QString>> refreshSession(CancellationToken token) override;

Q_SIGNALS:
    void isAuthenticatedChanged();
    void isLoadingChanged();
    void currentUserIdChanged();
    void userEmailChanged();
    void displayNameChanged();
    void nativeLanguageChanged();
    void countryChanged();
    // A new session is in use but could not be saved in the secret store (logged): the
    // next start will ask the user to sign in again.
    void sessionNotSaved();
    void sessionNotSavedNoticeChanged();

private:
    enum class ClientState { notYetMade, made, unavailable };

    QString currentUserIdText() const { return m_currentUserId.value_or(QString()); }
    QString userEmailText() const { return m_userEmail.value_or(QString()); }
    QString displayNameText() const { return m_displayName.value_or(QString()); }
    QString nativeLanguageText() const { return m_nativeLanguage.value_or(QString()); }
    QString countryText() const { return m_country.value_or(QString()); }

    void setIsAuthenticated(bool value);
    void setIsLoading(bool value);
    void setText(std::optional<QString> &field, const std::optional<QString> &value, void (AuthManager::*changed)());

    void applySession(const AuthSession &session);
    void handleSessionNotSaved(const VelmoError &failure);
    // Applies the session `obtaining` yields and reads the profile; ends with the failure
    // to obtain it, if any (a cancellation is passed on).
    QCoro::Task<Outcome<void>> adoptSession(QCoro::Task<AuthSession> obtaining, CancellationToken token);
    QCoro::Task<void> loadProfile(CancellationToken token);
    void clearSession();
    QCoro::Task<void> signOutQuietly(CancellationToken token);

    void startOAuthTimeout(quint64 generation);
    // Ends the waiting browser sign-in: with success when `error` is null.
    void endOAuthWait(std::exception_ptr error);

    void scheduleRestoreRetry(Clock::Duration delay);
    QCoro::Task<void> retryRestore(Clock::Duration delay, CancellationToken token);

    VelmoError notConfigured() const;

    const AppConfig m_config;
    SessionStore &m_sessionStore;
    UrlOpener &m_urlOpener;
    Clock &m_clock;

    bool m_isAuthenticated = false;
    bool m_isLoading = false;
    std::optional<QString> m_currentUserId;
    std::optional<QString> m_userEmail;
    std::optional<QString> m_displayName;
    std::optional<QString> m_nativeLanguage;
    std::optional<QString> m_country;
    std::optional<UserProfile> m_cachedProfile;
    QString m_sessionNotSavedNotice;
    bool m_sessionNotSavedNoticeGiven = false;

    ClientState m_clientState = ClientState::notYetMade;
    std::shared_ptr<AuthServiceClient> m_client;

    std::optional<Waiter<void>> m_oauthContinuation;
    TaskHandle<void> m_oauthTimeoutTask;
    // Raised by every browser sign-in and cancel: a sign-in still preparing its URL, or a
    // late timeout, sees that it is no longer the current one.
    quint64 m_oauthGeneration = 0;

    TaskHandle<void> m_restoreRetry;
};

} // namespace Velmo
