/*
 * Serves the stored prompt template and refreshes it from the backend. refresh decides whether a
 * fetch is needed, fetch builds a conditional GET carrying the access token and the stored entity
 * tag, and store writes the reply into the preference store. All state lives in the store under
 * the four keys, so it persists across restarts.
 */
#include "core/PromptTemplateCache.h"

#include "core/StoredTimestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Velmo {

PromptTemplateCache::PromptTemplateCache(PreferenceStore &store, AccessTokenProvider &tokens, PromptTemplateCacheSettings settings)
    : m_store(store)
    , m_tokens(tokens)
    , m_settings(std::move(settings))
    , m_transport(*m_settings.clock)
{
}

std::optional<QString> PromptTemplateCache::cachedTemplate() const
{
    const std::optional<QString> version = m_store.string(versionKey);
    // Versions compare as strings; a missing version hides the template as well.
    if (!version || *version < minimumCompatibleVersion)
        return std::nullopt;
    return m_store.string(cacheKey);
}

bool PromptTemplateCache::isStale() const
{
    return isStoredTimestampStale(m_store, fetchedAtKey, *m_settings.clock, maxTTL);
}

QCoro::Task<void> PromptTemplateCache::refresh(bool force, CancellationToken token)
{
    const QString base = m_settings.baseURL ? m_settings.baseURL() : QString();
    if (base.isEmpty())
        co_return;
    // A fetch happens when forced, when no compatible template is stored or when the stored one is
    // stale.
    if (!force && cachedTemplate() && !isStale())
        co_return;
    // A base without a scheme, or one that does not parse strictly, skips the fetch quietly.
    const QUrl url(base + QStringLiteral("/api/prompt/template?task=polish"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        co_return;
    try {
        co_await fetch(url, std::move(token));
    } catch (...) {
        // No connection, time-out, cancellation, an oversized body: keep what is stored.
    }
}

QCoro::Task<void> PromptTemplateCache::fetch(QUrl url, CancellationToken token)
{
    BackendRequest request;
    request.url = std::move(url);
    request.method = "GET";
    request.timeout = std::chrono::seconds(15);
    request.ignoreLocalCache = false;

    const std::optional<QString> accessToken = co_await accessTokenOnMain(m_tokens, token);
    // Without a token the request goes out unauthenticated.
    if (accessToken)
        request.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    // A tag is only worth sending for a template we would keep serving on a 304.
    const std::optional<QString> etag = m_store.string(etagKey);
    if (etag && cachedTemplate())
        request.setHeader("If-None-Match", etag->toUtf8());

    store(co_await m_transport.perform(std::move(request), std::move(token)));
}

void PromptTemplateCache::store(const BackendReply &reply)
{
    // With no HTTP status there is no answer, and nothing stored changes.
    if (!reply.status)
        return;
    if (*reply.status == 304) {
        // A 304 keeps the stored template and only resets the fetch time, which restarts the
        // day-long freshness window.
        m_store.set(fetchedAtKey, secondsSince1970(*m_settings.clock));
        return;
    }
    if (*reply.status != 200) {
        // The next fetch asks for the full template; the stored one keeps being served.
        m_store.remove(etagKey);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    const QJsonObject object = document.object();
    const QJsonValue templateText = object.value(QStringLiteral("template"));
    // A 200 whose body lacks a string "template" changes nothing, not even the fetch time, so the
    // next refresh tries again.
    if (!document.isObject() || !templateText.isString())
        return;
    m_store.set(cacheKey, templateText.toString());
    // The tag and the version are each updated only when the reply carries them as strings.
    if (const QJsonValue etag = object.value(QStringLiteral("etag")); etag.isString())
        m_store.set(etagKey, etag.toString());
    if (const QJsonValue version = object.value(QStringLiteral("version")); version.isString())
        m_store.set(versionKey, version.toString());
    m_store.set(fetchedAtKey, secondsSince1970(*m_settings.clock));
}

} // namespace Velmo
