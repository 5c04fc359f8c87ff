/*
 * Builds backend requests, sends them and checks the replies. makeRequest joins the configured
 * base URL with the caller's path, adds the no-cache and client headers, and attaches a bearer
 * token fetched on the main thread. send hands the request to sendChecked, which performs it
 * through the transport, resends once with a refreshed token after a 401, and applies
 * validateResponse; send then requires the body to parse as a JSON object. The header's
 * sendDecodable and postJSON are built on makeRequest and send.
 */
#include "core/APIClient.h"

namespace Velmo {

// m_transport reads the clock from m_settings, because `settings` has already been moved from.
// This works only because m_settings is declared before m_transport; swapping those members would
// hand the transport a clock pointer that is not yet set.
APIClient::APIClient(AccessTokenProvider &tokens, APIClientSettings settings)
    : m_tokens(tokens)
    , m_settings(std::move(settings))
    , m_transport(*m_settings.clock)
{
}

QCoro::Task<BackendRequest> APIClient::makeRequest(QString path, QByteArray method, bool requiresAuth, CancellationToken token)
{
    // An unset std::function counts as not configured, just like a function that returns an empty
    // string.
    const QString base = m_settings.baseURL ? m_settings.baseURL() : QString();
    if (base.isEmpty())
        throw VelmoError::configMissing(QStringLiteral("API base URL not configured"));
    // Joined as plain text: the caller's path and query are sent as written.
    const QUrl url(base + path, QUrl::StrictMode);
    // The check catches a base without a scheme: with base "api.example.com" and path "/api/x",
    // the joined text parses as a relative URL with an empty scheme, so it throws instead of
    // sending.
    if (!url.isValid() || url.scheme().isEmpty())
        throw VelmoError::configMissing(QStringLiteral("Invalid API URL: ") + base + path);

    BackendRequest request;
    request.url = url;
    request.method = std::move(method);
    request.timeout = std::chrono::seconds(30);
    request.ignoreLocalCache = true;
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");

    // The token is requested even when `requiresAuth` is false, so a signed-in user's requests
    // carry it anyway. A missing token is an error only when authentication is required.
    const std::optional<QString> accessToken = co_await accessTokenOnMain(m_tokens, token);
    if (accessToken)
        request.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    else if (requiresAuth)
        throw VelmoError::configMissing(QStringLiteral("Not authenticated"));

    const QString version = m_settings.clientVersion.isEmpty() ? QStringLiteral("0.0.0") : m_settings.clientVersion;
    request.setHeader("X-Client-Version", version.toUtf8());
    request.setHeader("X-Client-Platform", "macOS");
    co_return request;
}

QCoro::Task<QJsonObject> APIClient::send(BackendRequest request, CancellationToken token)
{
    const QByteArray body = co_await sendChecked(std::move(request), false, std::move(token));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that parses but is an array or a bare value is rejected in the same way as text that
    // does not parse.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw unexpectedFormat();
    co_return document.object();
}

QCoro::Task<QByteArray> APIClient::sendChecked(BackendRequest request, bool isRetry, CancellationToken token)
{
    // The original `request` is copied because `attempt` is moved into data(), and the untouched
    // original is what gets passed on to the resend.
    BackendRequest attempt = request;
    if (isRetry) {
        // On the resend the session is refreshed first. Its new token replaces the Authorization
        // header that makeRequest set.
        const std::optional<QString> refreshed = co_await refreshSessionOnMain(m_tokens, token);
        if (!refreshed)
            throw VelmoError::apiError(QStringLiteral("Authentication expired \u2014 please sign in again"));
        attempt.setHeader("Authorization", "Bearer " + refreshed->toUtf8());
    }

    const BackendReply reply = co_await data(std::move(attempt), token);
    // A reply without an HTTP status is treated as a failure before any status rule is applied.
    if (!reply.status)
        throw VelmoError::apiError(QStringLiteral("Invalid response"));
    // At most one resend happens. A second 401, after the refresh, is passed to validateResponse
    // like any other status and becomes an apiError.
    if (*reply.status == 401 && !isRetry)
        co_return co_await sendChecked(std::move(request), true, std::move(token));
    validateResponse(*reply.status, reply.body);
    co_return reply.body;
}

QCoro::Task<BackendReply> APIClient::data(BackendRequest request, CancellationToken token)
{
    co_return co_await m_transport.perform(std::move(request), std::move(token));
}

void APIClient::validateResponse(int status, const QByteArray &body)
{
    // Only 200 counts as success, so other 2xx statuses throw as well.
    if (status == 200)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // For example, a 429 with body {"error":"Quota exceeded"} throws "Quota exceeded". A 502 with
    // an HTML body, or with an "error" value that is not a string, throws "Server error (502)".
    const QJsonValue error = document.isObject() ? document.object().value(QStringLiteral("error")) : QJsonValue();
    if (error.isString())
        throw VelmoError::apiError(error.toString());
    throw VelmoError::apiError(QStringLiteral("Server error (%1)").arg(status));
}

void APIClient::setJSONBody(BackendRequest &request, const QJsonObject &body)
{
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
}

VelmoError APIClient::unexpectedFormat()
{
    return VelmoError::apiError(QStringLiteral("Unexpected response format"));
}

} // namespace Velmo
