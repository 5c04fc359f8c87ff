// Keeps the Rire Mode prompt template served by the backend in the preference store,
// revalidates it with its entity tag, refetches at most once a day unless forced, and
// refuses a stored template older than this build understands. One shared instance for
// the process; it builds its own request (shorter timeout, no client headers) and never
// reports an error: a failed refresh leaves the stored copy as it was.
#pragma once

#include "core/AccessTokenProvider.h"
#include "core/HttpTransport.h"
#include "core/PreferenceStore.h"
#include "foundation/Clock.h"

#include <functional>
#include <optional>

namespace Velmo {

struct PromptTemplateCacheSettings {
    std::function<QString()> baseURL;
    Clock *clock = &Clock::system();
};

class PromptTemplateCache final {
public:
    static inline const QString cacheKey = QStringLiteral("omni_prompt_template");
    static inline const QString etagKey = QStringLiteral("omni_prompt_template_etag");
    static inline const QString versionKey = QStringLiteral("omni_prompt_template_version");
    static inline const QString fetchedAtKey = QStringLiteral("omni_prompt_template_fetched_at");
    // Version labels compare as plain strings (year-month-day-letter sorts by date).
    static inline const QString minimumCompatibleVersion = QStringLiteral("2026-05-15-d");
    static constexpr double maxTTL = 86400; // seconds

    PromptTemplateCache(PreferenceStore &store, AccessTokenProvider &tokens, PromptTemplateCacheSettings settings = {});
    PromptTemplateCache(const PromptTemplateCache &) = delete;
    PromptTemplateCache &operator=(const PromptTemplateCache &) = delete;

    // The stored template when its stored version is at least the minimum; else none.
    std::optional<QString> cachedTemplate() const;
    // True without a positive fetch time, or more than maxTTL seconds after it.
    bool isStale() const;
    // Fetches the template unless a compatible one is fresh (or `force`), and stores the
    // answer. Never throws.
    QCoro::Task<void> refresh(bool force, CancellationToken token);

private:
    QCoro::Task<void> fetch(QUrl url, CancellationToken token);
    void store(const BackendReply &reply);

    PreferenceStore &m_store;
    AccessTokenProvider &m_tokens;
    PromptTemplateCacheSettings m_settings;
    HttpTransport m_transport;
};

} // namespace Velmo
