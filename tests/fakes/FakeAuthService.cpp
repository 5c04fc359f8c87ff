/*
 * Fakes the sign-in service's HTTP API on a local server: token grants, one-time-password
 * requests, browser authorization, logout, and reading and updating profile rows. The constructor
 * routes each method and path through serve(), which drops every connection while offline and
 * rejects requests lacking the anon key, except the browser's authorize page. Users, tokens,
 * pending codes and profiles live in maps keyed by lower-cased user ids or token strings. Sessions
 * are indexed by their position in m_sessions, which is only ever appended to. Codes from newCode
 * are redeemed once through the PKCE grant, which hashes the client's verifier and compares it
 * with the stored challenge.
 */
#include "fakes/FakeAuthService.h"

#include "support/EventLoop.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

namespace Velmo::Testing {

namespace {

// The status is repeated as "code" next to error_code and msg in one compact JSON body.
HttpResponse error(int status, const QString &errorCode, const QString &message)
{
    const QJsonObject body{{"code", status}, {"error_code", errorCode}, {"msg", message}};
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse answer(int status, const QJsonObject &body)
{
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Computed here on its own, so a fault in the app's own PKCE code cannot hide itself.
QString challengeOf(const QString &verifier)
{
    // Base64url SHA-256 without padding, as the S256 method uses. The token grant compares this
    // hash of the client's verifier with the challenge stored with the code.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject bodyOf(const HttpRequest &request)
{
    // A body that is not a JSON object parses to an empty object, so handlers see missing fields
    // rather than failing.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

FakeAuthService::FakeAuthService(QString anonKey, QObject *parent)
    : QObject(parent)
    , m_anonKey(std::move(anonKey))
{
    serve("POST", "/auth/v1/token", [this](const HttpRequest &r) { return token(r); });
    serve("POST", "/auth/v1/otp", [this](const HttpRequest &r) { return otp(r); });
    serve("GET", "/auth/v1/authorize", [this](const HttpRequest &r) { return authorize(r); });
    serve("POST", "/auth/v1/logout", [this](const HttpRequest &r) { return logout(r); });
    serve("GET", "/rest/v1/profiles", [this](const HttpRequest &r) { return selectProfile(r); });
    serve("PATCH", "/rest/v1/profiles", [this](const HttpRequest &r) { return updateProfile(r); });
}

QString FakeAuthService::hostAndPort() const
{
    // Loopback only; configValues pairs this host and port with an http scheme.
    return QStringLiteral("127.0.0.1:%1").arg(m_http.port());
}

QVariantMap FakeAuthService::configValues() const
{
    return {{QStringLiteral("SupabaseScheme"), QStringLiteral("http")},
            {QStringLiteral("SupabaseURL"), hostAndPort()},
            {QStringLiteral("SupabaseAnonKey"), m_anonKey}};
}

void FakeAuthService::serve(const QByteArray &method, const QString &path,
                            std::function<HttpResponse(const HttpRequest &)> handler)
{
    // The path is captured per route so the key check can exempt the authorize page.
    m_http.route(method, path, [this, path, handler = std::move(handler)](const HttpRequest &request) {
        // Offline is checked before anything else, so one flag makes every route unreachable at
        // once.
        if (m_offline) {
            HttpResponse dropped;
            dropped.dropConnection = true;
            return dropped;
        }
        // The authorize page is opened by the browser, which sends no key.
        if (path != "/auth/v1/authorize" && request.header("apikey") != m_anonKey.toUtf8())
            return answer(401, {{"message", "Invalid API key"}});
        return handler(request);
    });
}

// --- users and sessions --------------------------------------------------------------

void FakeAuthService::addUser(const User &user)
{
    // Ids are lower-cased on every insert and lookup, so ids that differ only in case name the
    // same user.
    m_users.insert(user.id.toLower(), user);
}

void FakeAuthService::setUserMetadata(const QString &userId, const QJsonObject &metadata)
{
    // operator[] creates an empty user for an unknown id instead of ignoring the call.
    m_users[userId.toLower()].metadata = metadata;
}

void FakeAuthService::setProfile(const QJsonObject &row)
{
    // The key is the row's own id field lower-cased; a row without an id is stored under an empty
    // key.
    m_profiles.insert(row.value("id").toString().toLower(), row);
}

std::optional<QJsonObject> FakeAuthService::profile(const QString &userId) const
{
    const auto it = m_profiles.constFind(userId.toLower());
    return it == m_profiles.cend() ? std::nullopt : std::optional(*it);
}

QJsonObject FakeAuthService::userJson(const QString &userId) const
{
    const User user = m_users.value(userId.toLower());
    return {{"id", user.id}, {"aud", "authenticated"}, {"email", user.email}, {"user_metadata", user.metadata}};
}

QJsonObject FakeAuthService::startSession(int session)
{
    // One counter numbers both tokens, so the first session gets access-1 and refresh-1 and a
    // later rotation gets the next number.
    const QString access = QStringLiteral("access-%1").arg(++m_counter);
    const QString refresh = QStringLiteral("refresh-%1").arg(m_counter);
    m_accessTokens.insert(access, session);
    // The new refresh token starts unspent. The session's older refresh token stays in the map,
    // marked spent by the grant that rotated it.
    m_refreshTokens.insert(refresh, {session});
    return {
        {"access_token", access},
        {"token_type", "bearer"},
        {"expires_in", m_expiresIn},
        {"refresh_token", refresh},
        {"user", userJson(m_sessions[session].userId)},
    };
}

QJsonObject FakeAuthService::issueSession(const QString &userId)
{
    // The session's index is its position, size minus one, and it stays valid because sessions are
    // never removed.
    m_sessions.append({userId.toLower()});
    return startSession(int(m_sessions.size()) - 1);
}

bool FakeAuthService::isRefreshTokenUsable(const QString &refreshToken) const
{
    const auto it = m_refreshTokens.constFind(refreshToken);
    // A refresh token is usable only if it was issued, is unspent and belongs to a session that is
    // not revoked.
    return it != m_refreshTokens.cend() && !it->spent && !m_sessions[it->session].revoked;
}

void FakeAuthService::revokeSessions(const QString &userId)
{
    for (auto &session : m_sessions)
        if (session.userId == userId.toLower())
            session.revoked = true;
}

std::optional<QString> FakeAuthService::bearerUser(const HttpRequest &request) const
{
    const QByteArray header = request.header("authorization");
    // Needs the exact "Bearer " prefix; mid(7) skips those seven characters to reach the token.
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const auto it = m_accessTokens.constFind(QString::fromUtf8(header.mid(7)));
    // An unknown token, or one whose session was revoked by logout or refresh-token reuse,
    // authenticates nobody.
    if (it == m_accessTokens.cend() || m_sessions[*it].revoked)
        return std::nullopt;
    return m_sessions[*it].userId;
}

// --- sign-in -------------------------------------------------------------------------

QString FakeAuthService::newCode(const QString &challenge, const QString &userId)
{
    // A random UUID names the flow; the PKCE grant removes it on success.
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_flows.insert(code, {challenge, userId.toLower()});
    return code;
}

HttpResponse FakeAuthService::otp(const HttpRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QString email = body.value("email").toString();
    // Only the presence of an '@' is checked.
    if (!email.contains('@'))
        return error(400, "validation_failed", "Unable to validate email address: invalid format");
    // The method is compared case-insensitively with s256, and the challenge must not be empty.
    if (body.value("code_challenge_method").toString().toLower() != "s256" || body.value("code_challenge").toString().isEmpty())
        return error(400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method");
    // A later request for the same email replaces the stored challenge, so only the newest
    // verifier redeems the link.
    m_otpChallenges.insert(email, body.value("code_challenge").toString());
    return answer(200, {});
}

QString FakeAuthService::magicLinkCode(const QString &email)
{
    QString userId;
    // If several users share the email, the last one found wins.
    for (const auto &user : std::as_const(m_users))
        if (user.email == email)
            userId = user.id;
    // An unknown email gets a new user with a random id, like a first sign-in.
    if (userId.isEmpty()) {
        userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        addUser({userId, email, {}});
    }
    // value() yields an empty challenge if no OTP was requested. A hash of any verifier is never
    // empty, so such a code cannot be redeemed.
    return newCode(m_otpChallenges.value(email), userId);
}

QString FakeAuthService::foreignCode(const QString &userId)
{
    // The challenge comes from a fixed verifier, so the PKCE grant rejects this code with
    // bad_code_verifier unless the client sends that exact verifier.
    return newCode(challengeOf(QStringLiteral("someone-else's-verifier-0123456789abcdefghijk")), userId);
}

HttpResponse FakeAuthService::authorize(const HttpRequest &request)
{
    const QUrlQuery query(request.url());
    const QString provider = query.queryItemValue("provider");
    if (provider != "google" && provider != "apple")
        return error(400, "validation_failed", "Unsupported provider: " + provider);
    const QString challenge = query.queryItemValue("code_challenge", QUrl::FullyDecoded);
    if (query.queryItemValue("code_challenge_method").toLower() != "s256" || challenge.isEmpty())
        return error(400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method");
    // Who signs in is up to the browser; the test says so through a header.
    const QString userId = QString::fromUtf8(request.header("x-test-user"));
    QUrl target(query.queryItemValue("redirect_to", QUrl::FullyDecoded));
    QUrlQuery targetQuery(target);
    // The redirect target keeps its own query and gains the code, and the 302 carries it in
    // Location.
    targetQuery.addQueryItem("code", newCode(challenge, userId));
    target.setQuery(targetQuery);
    HttpResponse redirect{302, {}, {{"Location", target.toEncoded()}}};
    return redirect;
}

// Plays the browser: it requests the authorize URL without following the 302 and returns its
// Location. An empty URL means the reply did not finish within waitUntil's limit.
QUrl FakeAuthService::browse(const QUrl &authorizeUrl, const QString &userId)
{
    QNetworkAccessManager browser;
    QNetworkRequest request(authorizeUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("x-test-user", userId.toUtf8());
    std::unique_ptr<QNetworkReply> reply(browser.get(request));
    if (!waitUntil([&] { return reply->isFinished(); }))
        return {};
    return QUrl::fromEncoded(reply->rawHeader("Location"));
}

HttpResponse FakeAuthService::token(const HttpRequest &request)
{
    // The grant type is read from the query string, and the other fields from the JSON body.
    const QString grantType = QUrlQuery(request.url()).queryItemValue("grant_type");
    const QJsonObject body = bodyOf(request);
    HttpResponse response;
    if (grantType == "pkce") {
        const QString code = body.value("auth_code").toString();
        const auto flow = m_flows.constFind(code);
        if (flow == m_flows.cend())
            response = error(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
        else if (challengeOf(body.value("code_verifier").toString()) != flow->challenge)
            response = error(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
        else {
            const QString userId = flow->userId;
            // The code is removed only on success. A wrong verifier leaves it redeemable, and a
            // code already redeemed answers 404.
            m_flows.remove(code);
            response = answer(200, issueSession(userId));
        }
    } else if (grantType == "refresh_token") {
        const auto it = m_refreshTokens.find(body.value("refresh_token").toString());
        // A revoked session is checked before spentness, so after reuse has ended a session its
        // tokens report not-found.
        if (it == m_refreshTokens.end() || m_sessions[it->session].revoked) {
            response = error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        } else if (it->spent) {
            // The rotated successor shares the session, so after a reuse it fails as well.
            m_sessions[it->session].revoked = true; // reuse: the whole session is ended
            response = error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        } else {
            // Rotation marks the presented token spent and issues a new pair for the same session
            // index.
            it->spent = true;
            response = answer(200, startSession(it->session));
        }
    } else {
        response = error(400, "validation_failed", "unsupported_grant_type");
    }
    // When m_holdTokens is set, every token answer is held, errors included, so a test can stall a
    // sign-in or refresh mid-flight.
    response.hold = m_holdTokens;
    return response;
}

HttpResponse FakeAuthService::logout(const HttpRequest &request)
{
    const auto userId = bearerUser(request);
    if (!userId)
        return error(401, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    // scope=global revokes all of the user's sessions; otherwise only the session behind the
    // presented access token is revoked.
    if (QUrlQuery(request.url()).queryItemValue("scope") == "global")
        revokeSessions(*userId);
    else
        m_sessions[m_accessTokens.value(QString::fromUtf8(request.header("authorization").mid(7)))].revoked = true;
    return {204, {}};
}

// --- profiles ------------------------------------------------------------------------

QString FakeAuthService::rowIdFilter(const HttpRequest &request) const
{
    // Only eq. filters are accepted; anything else yields an empty id, which matches no real
    // profile key.
    const QString filter = QUrlQuery(request.url()).queryItemValue("id", QUrl::FullyDecoded);
    return filter.startsWith("eq.") ? filter.mid(3).toLower() : QString();
}

HttpResponse FakeAuthService::selectProfile(const HttpRequest &request)
{
    const auto userId = bearerUser(request);
    if (!userId)
        return error(401, "bad_jwt", "JWT expired");
    // Row-level access: a user sees only their own row.
    QJsonArray rows;
    const QString id = rowIdFilter(request);
    // A row is returned only when the filter names the caller's own id and that profile exists.
    if (id == *userId && m_profiles.contains(id))
        rows.append(m_profiles.value(id));
    // The single-object Accept header requires exactly one row. Zero rows, such as a filter for
    // someone else's row, answers 406 with PGRST116.
    if (request.header("accept") == "application/vnd.pgrst.object+json") {
        if (rows.size() != 1)
            return answer(406, {{"code", "PGRST116"},
                                {"message", "JSON object requested, multiple (or no) rows returned"}});
        return answer(200, rows.first().toObject());
    }
    return HttpResponse::json(200, QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

HttpResponse FakeAuthService::updateProfile(const HttpRequest &request)
{
    const auto userId = bearerUser(request);
    if (!userId)
        return error(401, "bad_jwt", "JWT expired");
    const QString id = rowIdFilter(request);
    // Body fields overwrite same-named fields in the stored row. A filter for another user or a
    // missing row changes nothing yet still answers 204.
    if (id == *userId && m_profiles.contains(id)) {
        QJsonObject row = m_profiles.value(id);
        const QJsonObject values = bodyOf(request);
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        m_profiles.insert(id, row);
    }
    return {204, {}};
}

} // namespace Velmo::Testing
