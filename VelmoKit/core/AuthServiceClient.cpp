#include "core/AuthServiceClient.h"

#include "core/AuthServiceError.h"
#include "core/Pkce.h"
#include "foundation/AppLog.h"
#include "foundation/VelmoError.h"
#include "platform/SessionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

namespace Velmo {

namespace {

const QString sessionKey = QStringLiteral("session");
const QString verifierKey = QStringLiteral("pkce-code-verifier");
const QString challengeMethod = QStringLiteral("s256");

VelmoError notSignedIn()
{
    return VelmoError::configMissing(QStringLiteral("Not signed in"));
}

VelmoError refusedCallback(const QString &why)
{
    return VelmoError::apiError(QStringLiteral("Sign-in callback refused: ") + why);
}

// Waits for a shared task without cancelling it: a cancelled caller stops waiting, the
// task goes on for the others.
template<class T>
QCoro::Task<ValueOf<T>> awaitShared(TaskHandle<T> task, CancellationToken token)
{
    Waiter<void> ended;
    task.onFinished([ended] { ended.resume(); });
    OnCancel onCancel(token, [ended] { ended.fail(CancelledError()); });
    co_await ended;
    co_return task.outcome().get();
}

// Waits for a store call for at most `limit`; a call given up goes on by itself.
template<class T>
QCoro::Task<ValueOf<T>> withinStoreDeadline(Clock &clock, TaskHandle<T> call, CancellationToken token,
                                            std::chrono::seconds limit = AuthServiceClient::storeDeadline)
{
    Waiter<void> ended;
    call.onFinished([ended] { ended.resume(); });
    const std::uint64_t timer = clock.startTimer(limit, Executor::here(), [ended, limit] {
        ended.fail(VelmoError::configMissing(QStringLiteral("Secret store: no answer within %1 s").arg(limit.count())));
    });
    OnCancel onCancel(token, [ended] { ended.fail(CancelledError()); });
    try {
        co_await ended;
    } catch (...) {
        clock.cancelTimer(timer);
        throw;
    }
    clock.cancelTimer(timer);
    co_return call.outcome().get();
}

// The requests are built here, outside the coroutines: this compiler mishandles braced
// initialiser lists inside a coroutine body.
AuthHttpRequest request(QByteArray method, QString path, QueryItems query, std::optional<QJsonObject> body = {},
                        QString bearer = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    return {std::move(method), std::move(path), std::move(query), std::move(body), std::move(bearer), std::move(headers)};
}

AuthHttpRequest tokenGrant(const QString &grantType, const QJsonObject &body)
{
    return request("POST", QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), grantType}}, body);
}

AuthHttpRequest refreshGrant(const QString &refreshToken)
{
    return tokenGrant(QStringLiteral("refresh_token"), {{QStringLiteral("refresh_token"), refreshToken}});
}

AuthHttpRequest pkceGrant(const QString &code, const QString &verifier)
{
    return tokenGrant(QStringLiteral("pkce"), {{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), verifier}});
}

QueryItems redirectItem(const std::optional<QUrl> &redirect)
{
    if (!redirect)
        return {};
    return {{QStringLiteral("redirect_to"), redirect->toString(QUrl::FullyEncoded)}};
}

AuthHttpRequest otpRequest(const QString &email, const std::optional<QUrl> &redirect, const QString &verifier)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("create_user"), true},
        {QStringLiteral("code_challenge"), Pkce::codeChallenge(verifier)},
        {QStringLiteral("code_challenge_method"), challengeMethod},
    };
    return request("POST", QStringLiteral("/auth/v1/otp"), redirectItem(redirect), body);
}

QueryItems authorizeQuery(const QString &provider, const std::optional<QUrl> &redirect, const QString &verifier,
                          const QueryItems &queryParams)
{
    QueryItems query{{QStringLiteral("provider"), provider}};
    query.append(redirectItem(redirect));
    query.append({QStringLiteral("code_challenge"), Pkce::codeChallenge(verifier)});
    query.append({QStringLiteral("code_challenge_method"), challengeMethod});
    query.append(queryParams);
    return query;
}

AuthHttpRequest logoutRequest(const QString &accessToken)
{
    return request("POST", QStringLiteral("/auth/v1/logout"), {{QStringLiteral("scope"), QStringLiteral("global")}},
                   std::nullopt, accessToken);
}

// "id=eq.<uuid>": only a well-formed UUID ever reaches the filter.
QueryItems rowFilter(const QString &userId)
{
    const QUuid id = QUuid::fromString(userId);
    if (id.isNull())
        throw notSignedIn();
    return {{QStringLiteral("id"), QStringLiteral("eq.") + id.toString(QUuid::WithoutBraces)}};
}

AuthHttpRequest selectProfileRequest(const QString &userId, const QString &accessToken)
{
    QueryItems query{{QStringLiteral("select"), QStringLiteral("*")}};
    query.append(rowFilter(userId));
    return request("GET", QStringLiteral("/rest/v1/profiles"), query, std::nullopt, accessToken,
                   {{"Accept", "application/vnd.pgrst.object+json"}});
}

AuthHttpRequest updateProfileRequest(const QString &userId, const QJsonObject &values, const QString &accessToken)
{
    return request("PATCH", QStringLiteral("/rest/v1/profiles"), rowFilter(userId), values, accessToken,
                   {{"Prefer", "return=minimal"}});
}

// Query and fragment items of a callback URL together (the service uses either).
// Both are form-encoded: "+" stands for a space.
QUrlQuery callbackItems(const QUrl &url)
{
    const auto formDecoded = [](QString text) { return QUrlQuery(text.replace(QLatin1Char('+'), QStringLiteral("%20"))); };
    QUrlQuery items = formDecoded(url.query(QUrl::FullyEncoded));
    const QUrlQuery fragment = formDecoded(url.fragment(QUrl::FullyEncoded));
    for (const auto &[name, value] : fragment.queryItems())
        items.addQueryItem(name, value);
    return items;
}

// The service's own error report in a callback URL ("error_description", "error_code" or
// "error"), if there is one.
std::optional<QString> callbackError(const QUrlQuery &items)
{
    for (const char *key : {"error_description", "error_code", "error"}) {
        const QString value = items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
        if (!value.isEmpty())
            return value.left(500);
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<AuthServiceClient> AuthServiceClient::create(const Configuration &configuration, SessionStore &store,
                                                             Clock &clock)
{
    if (configuration.serviceUrl.isEmpty() || configuration.anonKey.isEmpty())
        return nullptr;
    const QUrl url(configuration.serviceUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return nullptr;
    return std::shared_ptr<AuthServiceClient>(new AuthServiceClient(url, configuration, store, clock));
}

AuthServiceClient::AuthServiceClient(QUrl serviceUrl, const Configuration &configuration, SessionStore &store,
                                     Clock &clock)
    : m_http(std::move(serviceUrl), configuration.anonKey, clock)
    , m_callbackScheme(configuration.callbackScheme)
    , m_store(store)
    , m_clock(clock)
{
}

// --- session -------------------------------------------------------------------------

QCoro::Task<std::optional<AuthSession>> AuthServiceClient::storedSession(CancellationToken token)
{
    if (!m_sessionLoaded) {
        if (!isReadingStoredSession())
            m_sessionRead = readStoredSession();
        co_await withinStoreDeadline(m_clock, m_sessionRead, token);
    }
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    co_return std::optional<AuthSession>(m_session);
}

// One read at a time, shared by every caller. A caller that gives up on it leaves it
// running, and its answer is kept when it comes: a keyring may answer only once the user
// unlocked it, or once its stopped daemon runs again. A store that did not answer is
// asked again: that says nothing about the session.
TaskHandle<void> AuthServiceClient::readStoredSession()
{
    auto self = shared_from_this();
    return spawnTask(Executor::main(), [self](CancellationToken) -> QCoro::Task<void> {
        std::optional<QByteArray> data;
        for (bool answered = false; !answered;) {
            try {
                data = co_await self->m_store.read(sessionKey, {});
                answered = true;
            } catch (const SessionStoreNoAnswer &noAnswer) {
                AppLog::error(LogCategory::Auth, QStringLiteral("The stored session is read again: %1").arg(noAnswer.message()));
            } catch (const VelmoError &failure) {
                // Said here: the start only sees that there is no session to restore.
                AppLog::error(LogCategory::Auth, QStringLiteral("The stored session could not be read: %1").arg(failure.message()));
                throw;
            }
        }
        // A session saved while the store was being read is newer: keep it.
        if (!self->m_sessionLoaded) {
            self->m_session = data ? AuthSession::fromStorage(*data) : std::nullopt;
            self->m_sessionLoaded = true;
        }
    });
}

bool AuthServiceClient::isReadingStoredSession() const
{
    return m_sessionRead.isValid() && !m_sessionRead.isFinished();
}

QCoro::Task<std::optional<QByteArray>> AuthServiceClient::readStore(QString key, CancellationToken token)
{
    SessionStore &store = m_store;
    const auto reading = spawnTask(Executor::main(), [&store, key, token](CancellationToken) {
        return store.read(key, token);
    });
    co_return co_await withinStoreDeadline(m_clock, reading, token);
}

void AuthServiceClient::keepSession(const AuthSession &session)
{
    m_session = session;
    m_sessionLoaded = true;
    queueStoreChange(sessionKey, session.toStorage());
}

void AuthServiceClient::forgetSession()
{
    ++m_sessionEpoch;
    m_session.reset();
    m_sessionLoaded = true;
    // A leftover after a failed removal is refused by the service at the next start.
    queueStoreChange(sessionKey, std::nullopt);
}

TaskHandle<void> AuthServiceClient::queueStoreChange(const QString &key, std::optional<QByteArray> value)
{
    auto self = shared_from_this();
    const TaskHandle<void> previous = m_lastStoreChange;
    m_lastStoreChange = spawnTask(Executor::main(), [self, previous, key, value](CancellationToken) -> QCoro::Task<void> {
        if (previous.isValid())
            co_await previous.settled();
        co_await self->changeStore(key, value);
    });
    return m_lastStoreChange;
}

// Logs a store change that failed, naming the key and the store's complaint, never the
// secret; a session that could not be saved is reported.
void AuthServiceClient::reportStoreFailure(const QString &key, bool saving, const VelmoError &error)
{
    AppLog::error(LogCategory::Auth, QStringLiteral("\"%1\" was not %2 the secret store: %3")
                                         .arg(key, saving ? QStringLiteral("saved in") : QStringLiteral("removed from"),
                                              error.errorDescription()));
    if (key == sessionKey && saving && m_sessionNotSaved)
        m_sessionNotSaved(error);
}

QCoro::Task<void> AuthServiceClient::changeStore(QString key, std::optional<QByteArray> value)
{
    SessionStore &store = m_store;
    const auto changing = spawnTask(Executor::main(), [&store, key, value](CancellationToken) {
        return value ? store.write(key, *value) : store.remove(key);
    });
    const bool saving = value.has_value();
    try {
        co_await withinStoreDeadline(m_clock, changing, {});
    } catch (const VelmoError &error) {
        if (changing.isFinished()) {
            reportStoreFailure(key, saving, error);
            throw;
        }
        // Given up on, not failed: the call goes on (an unlock prompt may still be
        // answered), and what it finally did is logged when it ends.
        AppLog::error(LogCategory::Auth, QStringLiteral("\"%1\" is not %2 the secret store yet: %3; still waiting for it")
                                             .arg(key, saving ? QStringLiteral("saved in") : QStringLiteral("removed from"),
                                                  error.errorDescription()));
        std::weak_ptr<AuthServiceClient> client = weak_from_this();
        changing.onFinished([client, changing, key, saving] {
            const auto self = client.lock();
            if (!self)
                return;
            try {
                changing.outcome().get();
                AppLog::info(LogCategory::Auth, QStringLiteral("\"%1\" was %2 the secret store after all, after waiting for it")
                                                    .arg(key, saving ? QStringLiteral("saved in") : QStringLiteral("removed from")));
            } catch (const CancelledError &) {
            } catch (const VelmoError &late) {
                self->reportStoreFailure(key, saving, late);
            }
        });
        throw;
    }
}

QCoro::Task<AuthSession> AuthServiceClient::currentSession(CancellationToken token)
{
    const auto session = co_await storedSession(token);
    if (!session)
        throw notSignedIn();
    co_return *session;
}

QCoro::Task<AuthSession> AuthServiceClient::freshSession(CancellationToken token)
{
    AuthSession session = co_await currentSession(token);
    if (session.expiresWithin(refreshMargin, m_clock.now()))
        session = co_await refreshSession(token);
    co_return session;
}

QCoro::Task<AuthSession> AuthServiceClient::refreshSession(CancellationToken token)
{
    if (!m_refresh.isValid() || m_refresh.isFinished()) {
        auto self = shared_from_this();
        m_refresh = spawnTask(Executor::main(), [self](CancellationToken) { return self->performRefresh(); });
    }
    co_return co_await awaitShared(m_refresh, token);
}

QCoro::Task<AuthSession> AuthServiceClient::performRefresh()
{
    const quint64 epoch = m_sessionEpoch;
    const auto stored = co_await storedSession({});
    if (!stored)
        throw notSignedIn();
    const QByteArray reply = co_await m_http.send(refreshGrant(stored->refreshToken), {});
    const AuthSession session = AuthSession::fromTokenResponse(replyObject(reply), m_clock.now());
    if (epoch != m_sessionEpoch)
        throw notSignedIn(); // signed out or signed in anew meanwhile
    keepSession(session);
    co_return session;
}

// --- sign-in -------------------------------------------------------------------------

QCoro::Task<QString> AuthServiceClient::beginPkce(CancellationToken token)
{
    const QString verifier = Pkce::makeCodeVerifier();
    m_verifier = verifier;
    m_verifierLoaded = true;
    // Stored before the sign-in goes on, so its callback still finds it after a restart;
    // but the sign-in does not wait long behind a store that is slow to answer.
    try {
        co_await withinStoreDeadline(m_clock, queueStoreChange(verifierKey, verifier.toUtf8()), token, verifierSaveWait);
    } catch (const VelmoError &) {
        // Kept in memory: the sign-in still completes while the app runs, and the save
        // still lands once the store answers.
    }
    co_return verifier;
}

QCoro::Task<std::optional<QString>> AuthServiceClient::pendingVerifier(CancellationToken token)
{
    if (!m_verifierLoaded) {
        const auto data = co_await readStore(verifierKey, token);
        if (!m_verifierLoaded) {
            if (data && !data->isEmpty())
                m_verifier = QString::fromUtf8(*data);
            m_verifierLoaded = true;
        }
    }
    co_return std::optional<QString>(m_verifier); // a copy, as above
}

void AuthServiceClient::forgetVerifier()
{
    m_verifier.reset();
    m_verifierLoaded = true;
    // A leftover is harmless: a spent verifier matches no code.
    queueStoreChange(verifierKey, std::nullopt);
}

QCoro::Task<void> AuthServiceClient::sendMagicLink(QString email, std::optional<QUrl> redirect, CancellationToken token)
{
    const QString verifier = co_await beginPkce(token);
    co_await m_http.send(otpRequest(email, redirect, verifier), token);
}

QCoro::Task<QUrl> AuthServiceClient::providerSignInURL(QString provider, std::optional<QUrl> redirect,
                                                      QueryItems queryParams, CancellationToken token)
{
    throwIfCancelled(token);
    if (provider.isEmpty())
        throw VelmoError::apiError(QStringLiteral("No sign-in provider given"));
    const QString verifier = co_await beginPkce(token);
    // The caller may have given up while the verifier was being stored.
    throwIfCancelled(token);
    co_return m_http.url(QStringLiteral("/auth/v1/authorize"), authorizeQuery(provider, redirect, verifier, queryParams));
}

QCoro::Task<AuthSession> AuthServiceClient::sessionFromCallback(QUrl url, CancellationToken token)
{
    if (url.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) != 0)
        throw VelmoError::apiError(QStringLiteral("The sign-in callback URL is not addressed to this app"));
    const QUrlQuery items = callbackItems(url);
    if (const auto error = callbackError(items))
        throw VelmoError::apiError(*error);
    // Tokens handed over in the URL cannot be tied to a sign-in we started.
    if (items.hasQueryItem(QStringLiteral("access_token")) || items.hasQueryItem(QStringLiteral("refresh_token")))
        throw refusedCallback(QStringLiteral("it carries tokens instead of a sign-in code"));
    const QString code = items.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw refusedCallback(QStringLiteral("it carries no sign-in code"));
    const auto verifier = co_await pendingVerifier(token);
    if (!verifier)
        throw refusedCallback(QStringLiteral("no sign-in was started by this app"));
    co_return co_await exchangeCode(code, *verifier);
}

QCoro::Task<AuthSession> AuthServiceClient::exchangeCode(QString code, QString verifier)
{
    const QByteArray reply = co_await m_http.send(pkceGrant(code, verifier), {});
    const AuthSession session = AuthSession::fromTokenResponse(replyObject(reply), m_clock.now());
    ++m_sessionEpoch;
    keepSession(session);
    forgetVerifier();
    co_return session;
}

QCoro::Task<void> AuthServiceClient::signOut(CancellationToken token)
{
    auto session = co_await storedSession(token);
    if (!session)
        co_return;
    // An expired access token cannot end the other sessions: renew it first if possible.
    if (session->expiresWithin(refreshMargin, m_clock.now())) {
        try {
            session = co_await refreshSession(token);
        } catch (const VelmoError &) {
        }
    }
    try {
        co_await m_http.send(logoutRequest(session->accessToken), token);
    } catch (const AuthServiceError &error) {
        // The service no longer knows the session: it has ended already.
        if (error.httpStatus() != 401 && error.httpStatus() != 403 && error.httpStatus() != 404)
            throw;
    }
    forgetSession();
}

// --- profile -------------------------------------------------------------------------

QCoro::Task<UserProfile> AuthServiceClient::selectProfile(QString userId, CancellationToken token)
{
    const AuthSession session = co_await freshSession(token);
    const QByteArray reply = co_await m_http.send(selectProfileRequest(userId, session.accessToken), token);
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (document.isArray()) {
        // A plain list answer: still exactly one row.
        const QJsonArray rows = document.array();
        if (rows.size() != 1 || !rows.first().isObject())
            throw VelmoError::apiError(QStringLiteral("Expected exactly one profile row"));
        co_return UserProfile::fromJson(rows.first().toObject());
    }
    co_return UserProfile::fromJson(replyObject(reply));
}

QCoro::Task<void> AuthServiceClient::updateProfile(QString userId, QJsonObject values, CancellationToken token)
{
    const AuthSession session = co_await freshSession(token);
    co_await m_http.send(updateProfileRequest(userId, values, session.accessToken), token);
}

} // namespace Velmo
