// Our client of the hosted authentication service's public REST interface: e-mail link
// and browser sign-in (both with PKCE), the code exchange, refresh, sign-out and the
// user's "profiles" row. It keeps the session in a SessionStore and hands it out.
// Owned by AuthManager (shared, so running operations keep it alive); main thread only.
//
// Refreshes are single-flight: every caller that needs one while one runs shares it,
// because the service rotates refresh tokens and a spent one is refused. The steps that
// change the session at the service (refresh, code exchange) run to their end once sent;
// a cancelled caller only stops waiting for them.
//
// A new session is used at once and saved alongside: nothing waits for the store, whose
// unlock prompt may go unanswered. Every store call is given up after storeDeadline, but
// goes on: the stored session's read is shared and its late answer kept.
#pragma once

#include "core/AuthHttpTransport.h"
#include "core/AuthSession.h"
#include "core/UserProfile.h"
#include "foundation/VelmoError.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"

#include <QJsonObject>

#include <functional>

namespace Velmo {

class SessionStore;

class AuthServiceClient final : public std::enable_shared_from_this<AuthServiceClient> {
public:
    struct Configuration {
        QString serviceUrl;     // "https://…", the service's base URL
        QString anonKey;        // the public client key
        QString callbackScheme; // the app's URL scheme, the only one a callback may use
    };

    // nullptr when the URL or the key is missing, or the URL is not an http(s) URL.
    static std::shared_ptr<AuthServiceClient> create(const Configuration &configuration, SessionStore &store, Clock &clock);

    AuthServiceClient(const AuthServiceClient &) = delete;
    AuthServiceClient &operator=(const AuthServiceClient &) = delete;

    // The stored session as it is; throws VelmoError configMissing without one.
    QCoro::Task<AuthSession> currentSession(CancellationToken token);
    // The stored session, refreshed first when it expires within 30 s.
    QCoro::Task<AuthSession> freshSession(CancellationToken token);
    // Trades the stored refresh token for a new session and stores it.
    QCoro::Task<AuthSession> refreshSession(CancellationToken token);

    // Asks the service to e-mail a sign-in link leading to `redirect`; user creation allowed.
    QCoro::Task<void> sendMagicLink(QString email, std::optional<QUrl> redirect, CancellationToken token);
    // The authorize URL to open in the browser for `provider` ("google", "apple").
    QCoro::Task<QUrl> providerSignInURL(QString provider, std::optional<QUrl> redirect, QueryItems queryParams,
                                        CancellationToken token);
    // The session of a callback URL that ends a sign-in this client started, stored.
    QCoro::Task<AuthSession> sessionFromCallback(QUrl url, CancellationToken token);
    // Ends every session of the user at the service, then forgets the stored one.
    QCoro::Task<void> signOut(CancellationToken token);

    // The "profiles" row whose "id" is `userId` (exactly one row).
    QCoro::Task<UserProfile> selectProfile(QString userId, CancellationToken token);
    // Updates that row with `values`; the answer's body is not read.
    QCoro::Task<void> updateProfile(QString userId, QJsonObject values, CancellationToken token);

    // Called on the main thread when a new session could not be saved, with the store's
    // failure: it is used until the app quits, the next start signs in anew. A store that
    // has not answered in time has not failed yet: its failure is reported when it comes.
    void setSessionNotSavedHandler(std::function<void(const VelmoError &)> handler)
    {
        m_sessionNotSaved = std::move(handler);
    }

    // Ends every request on its way to the service at once, as cancelled: for an owner
    // that goes while operations still hold this client, before its clock goes too.
    void cancelRequests() { m_http.cancelRequests(); }

    static constexpr std::chrono::seconds refreshMargin{30};
    // The Secret Service answers within milliseconds once unlocked; a call still open after
    // this long waits for a prompt nobody is answering. The call itself goes on.
    static constexpr std::chrono::seconds storeDeadline{10};
    // How long a new sign-in waits for its code verifier to be saved before it goes on (a
    // store that answers at all answers within it).
    static constexpr std::chrono::seconds verifierSaveWait{2};

    // True while the stored session is being read and the store has not answered yet (a
    // keyring waiting for its unlock prompt): the session is neither there nor gone.
    bool isReadingStoredSession() const;

private:
    AuthServiceClient(QUrl serviceUrl, const Configuration &configuration, SessionStore &store, Clock &clock);

    QCoro::Task<std::optional<AuthSession>> storedSession(CancellationToken token);
    TaskHandle<void> readStoredSession();
    QCoro::Task<std::optional<QByteArray>> readStore(QString key, CancellationToken token);
    // Use `session` from now on; it is saved in the background.
    void keepSession(const AuthSession &session);
    void forgetSession();
    // Store changes run one after another in the order made, so an older session never
    // lands after a newer one or after a sign-out's removal. A value of nullopt removes.
    TaskHandle<void> queueStoreChange(const QString &key, std::optional<QByteArray> value);
    QCoro::Task<void> changeStore(QString key, std::optional<QByteArray> value);
    void reportStoreFailure(const QString &key, bool saving, const VelmoError &error);
    QCoro::Task<AuthSession> performRefresh();
    QCoro::Task<AuthSession> exchangeCode(QString code, QString verifier);

    // The code verifier of the sign-in now waiting for its callback (one at a time).
    QCoro::Task<QString> beginPkce(CancellationToken token);
    QCoro::Task<std::optional<QString>> pendingVerifier(CancellationToken token);
    void forgetVerifier();

    AuthHttpTransport m_http;
    QString m_callbackScheme;
    SessionStore &m_store;
    Clock &m_clock;

    bool m_sessionLoaded = false;
    std::optional<AuthSession> m_session;
    TaskHandle<void> m_sessionRead;
    // Raised when the session is forgotten or replaced by a new sign-in, so a refresh of
    // the earlier session that ends afterwards does not bring it back.
    quint64 m_sessionEpoch = 0;
    bool m_verifierLoaded = false;
    std::optional<QString> m_verifier;
    TaskHandle<AuthSession> m_refresh;
    TaskHandle<void> m_lastStoreChange;
    std::function<void(const VelmoError &)> m_sessionNotSaved;
};

} // namespace Velmo
