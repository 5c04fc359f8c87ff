/*
 * Tests the prompt-template cache against a scripted HTTP server and the key-value store and token
 * provider inherited from BackendCacheTest. The tests cover which stored templates are served,
 * when a refresh goes to the network and with which headers, and which stored keys each kind of
 * answer rewrites or leaves alone. Each test seeds the store, scripts an answer for the template
 * path, and runs cache.refresh through the event-loop helpers. It then compares the whole store
 * and the recorded requests. The cache reads the base URL through a lambda and takes time from the
 * fixture's clock, which tests advance by hand, so now() and staleness are deterministic.
 */
#include "BackendCacheTest.h"
#include "core/PromptTemplateCache.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

// Only the path is scripted; the cache appends the query itself, which the full-answer test checks
// as task=polish.
const QString templatePath = "/api/prompt/template";
using TemplateCache = PromptTemplateCache;

class PromptTemplateCacheTest : public BackendCacheTest {
protected:
    // Built from the base fixture's store, tokens and clock, which as base-class members exist
    // before this member. Capturing this lets a test clear baseURL later and have the next refresh
    // see it.
    TemplateCache cache{store, tokens, PromptTemplateCacheSettings{.baseURL = [this] { return baseURL; }, .clock = &clock}};

    // A stored template; a null QVariant leaves that key out.
    void seed(QVariant text, QVariant version, QVariant etag, QVariant fetchedAt)
    {
        // The case loops call this once per row, so their expectations need a null here to drop
        // what the previous row stored under that key.
        storeValues({{TemplateCache::cacheKey, text}, {TemplateCache::versionKey, version}, {TemplateCache::etagKey, etag}, {TemplateCache::fetchedAtKey, fetchedAt}});
    }

    void refresh(bool force = false)
    {
        // The task gets its own cancellation token, which cache.refresh receives unchanged.
        auto task = start([this, force](CancellationToken token) { return cache.refresh(force, token); });
        // An ASSERT inside a helper returns only from the helper, so the calling test keeps
        // running after a failure here. Failed fetches are still expected to finish successfully,
        // as the error and timeout tests show.
        ASSERT_TRUE(finish(task).isSuccess());
    }

    void answer(HttpResponse response) { server.script("GET", templatePath, {std::move(response)}); }
};

} // namespace

// A stored template is served only when both text and a version string are present and the version
// is at or above a floor. A version one letter below the floor, an earlier day or a missing
// version gives nullopt, while a later date passes. Missing text also gives nullopt.
TEST_F(PromptTemplateCacheTest, StoredVersionBelowTheFloorIsNotServed)
{
    struct Case {
        QVariant text;
        QVariant version;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"T", "2026-05-15-d", QString("T")},
        {"T", "2026-06-01-a", QString("T")},
        {"T", "2026-05-15-c", std::nullopt},
        {"T", "2026-05-14-z", std::nullopt},
        {"T", QVariant(), std::nullopt},
        {QVariant(), "2026-05-15-d", std::nullopt},
    };
    for (const Case &c : cases) {
        // fetchedAt is now(), so freshness never decides these rows, only the version and the
        // text.
        seed(c.text, c.version, QVariant(), now());
        // The streamed version names the failing row; a null version prints as empty.
        EXPECT_EQ(cache.cachedTemplate(), c.expected) << c.version.toString().toStdString();
    }
}

// Exactly 86400 seconds old is still fresh, and one second more is stale. A missing timestamp,
// zero and a negative one all count as stale.
TEST_F(PromptTemplateCacheTest, StaleStrictlyAfterOneDay)
{
    struct Case {
        QVariant fetchedAt;
        bool stale;
    };
    const Case cases[] = {
        {now(), false}, {now() - 86400, false}, {now() - 86401, true}, {QVariant(), true}, {0.0, true}, {-5.0, true},
    };
    for (const Case &c : cases) {
        seed("T", "2026-05-15-d", QVariant(), c.fetchedAt);
        EXPECT_EQ(cache.isStale(), c.stale) << c.fetchedAt.toString().toStdString();
    }
}

// An unforced refresh skips the network only when the stored version is acceptable and the fetch
// is at most a day old. Forcing, staleness, or an unacceptable or missing version each make
// exactly one GET. The stored tag goes out as If-None-Match only alongside an acceptable version,
// so an incompatible template is requested without it.
TEST_F(PromptTemplateCacheTest, WhenARefreshFetchesAndSendsTheTag)
{
    struct Case {
        const char *name;
        QVariant version;
        QVariant fetchedAt;
        bool force;
        bool fetches;
        QByteArray ifNoneMatch;
    };
    const Case cases[] = {
        {"compatible and fresh", "2026-05-15-d", now() - 86400, false, false, {}},
        {"compatible and stale", "2026-05-15-d", now() - 86401, false, true, "\"tag-1\""},
        {"forced while fresh", "2026-05-15-d", now(), true, true, "\"tag-1\""},
        {"incompatible version", "2026-05-15-c", now(), false, true, {}},
        {"no version", QVariant(), now(), true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed("T", c.version, "\"tag-1\"", c.fetchedAt);
        // Requests accumulate across rows, so the log is cleared before each row's count is
        // checked.
        server.clearRequests();
        answer(HttpResponse::json(304, ""));
        refresh(c.force);
        // ASSERT here ends the whole test on the first row whose count is wrong, so the index
        // below is never out of range.
        ASSERT_EQ(server.requests().size(), c.fetches ? 1u : 0u);
        if (c.fetches)
            EXPECT_EQ(server.requests()[0].header("if-none-match"), c.ifNoneMatch);
    }
}

// A 200 answer writes exactly four keys: template, etag and version from the body, and the clock's
// current time as the fetch time. Store equality shows the extra "other" field is dropped. The
// request is a bare GET carrying only the bearer token from the token provider, with no
// conditional, caching or client headers.
TEST_F(PromptTemplateCacheTest, FullAnswerStoresAllFourKeysFromItsOwnRequest)
{
    answer(HttpResponse::json(200, R"({"template":"Polish {{text}}","etag":"e1","version":"2026-05-20-a","other":1})"));
    refresh();

    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequest &sent = server.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/prompt/template?task=polish");
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    // No tag is stored yet, so even If-None-Match must be absent on this first fetch.
    for (const char *absent : {"if-none-match", "cache-control", "pragma", "x-client-version", "x-client-platform"})
        EXPECT_FALSE(sent.headers.contains(absent)) << absent;
    EXPECT_EQ(store.values(), (QVariantMap{{TemplateCache::cacheKey, "Polish {{text}}"},
                                           {TemplateCache::etagKey, "e1"},
                                           {TemplateCache::versionKey, "2026-05-20-a"},
                                           {TemplateCache::fetchedAtKey, now()}}));
    EXPECT_EQ(cache.cachedTemplate(), "Polish {{text}}");

    // Signed out: still fetched, without a token.
    tokens.current.reset();
    // Forced, because the template just stored is fresh and an unforced refresh would not reach
    // the server; this becomes the second recorded request.
    refresh(true);
    EXPECT_FALSE(server.requests().at(1).headers.contains("authorization"));
}

TEST_F(PromptTemplateCacheTest, NotModifiedOnlyMovesTheFetchTime)
{
    // 25 hours ago is past the one-day limit, so the unforced refresh fetches and sends the stored
    // tag.
    const double dayAndAHourAgo = now() - 25 * 3600;
    seed("T", "2026-05-15-d", "e1", dayAndAHourAgo);
    answer(HttpResponse::json(304, ""));
    refresh();
    // A 304 rewrites only the fetch time to now(); text, tag and version stay as seeded, which
    // makes the cache fresh again.
    EXPECT_EQ(store.values(), (QVariantMap{{TemplateCache::cacheKey, "T"}, {TemplateCache::etagKey, "e1"}, {TemplateCache::versionKey, "2026-05-15-d"},
                                           {TemplateCache::fetchedAtKey, now()}}));
    EXPECT_FALSE(cache.isStale());
}

// A 500 keeps the template, the version and the old fetch time but deletes the tag. The stale
// template keeps being served.
TEST_F(PromptTemplateCacheTest, ErrorStatusDropsOnlyTheTagAndKeepsServing)
{
    // 90000 s is 25 hours, past the one-day limit, so the unforced refresh fetches.
    const double stale = now() - 90000;
    seed("T", "2026-05-15-d", "e1", stale);
    answer(HttpResponse::json(500, R"({"error":"boom"})"));
    refresh();
    EXPECT_EQ(store.values(), (QVariantMap{{TemplateCache::cacheKey, "T"}, {TemplateCache::versionKey, "2026-05-15-d"}, {TemplateCache::fetchedAtKey, stale}}));
    EXPECT_EQ(cache.cachedTemplate(), "T");

    answer(HttpResponse::json(304, ""));
    refresh();
    // The fetch time was not moved, so this refresh still fetches, and with the tag gone it is
    // unconditional.
    EXPECT_FALSE(server.requests().back().headers.contains("if-none-match"));
}

TEST_F(PromptTemplateCacheTest, MissingTagOrVersionKeepsWhatWasStored)
{
    seed("T", "2026-05-15-d", "e1", now() - 90000);
    // No etag in the body keeps the stored tag. A non-string version (7) keeps the stored version,
    // yet the new text is still stored and served.
    answer(HttpResponse::json(200, R"({"template":"T2","version":7})"));
    refresh();
    EXPECT_EQ(store.object(TemplateCache::etagKey), "e1");
    EXPECT_EQ(cache.cachedTemplate(), "T2");

    // A template without any version ever stored is kept but not served, so each
    // unforced refresh asks again.
    store.remove(TemplateCache::versionKey);
    answer(HttpResponse::json(200, R"({"template":"T3"})"));
    refresh();
    EXPECT_EQ(store.object(TemplateCache::cacheKey), "T3");
    EXPECT_EQ(cache.cachedTemplate(), std::nullopt);
    server.clearRequests();
    refresh();
    EXPECT_EQ(server.requests().size(), 1u);
}

// None of these change any stored key, the tag and fetch time included: a body that is not a JSON
// object with a string template, a body past HttpTransport::maxBodyBytes, or a dropped connection.
// The refresh itself still reports success.
TEST_F(PromptTemplateCacheTest, UnusableAnswersAndFailuresChangeNothing)
{
    const QVariantMap before{{TemplateCache::cacheKey, "T"}, {TemplateCache::etagKey, "e1"}, {TemplateCache::versionKey, "2026-05-15-d"},
                             {TemplateCache::fetchedAtKey, now() - 90000}};
    const std::pair<const char *, HttpResponse> cases[] = {
        {"malformed JSON", HttpResponse::json(200, R"({"template":)")},
        {"array", HttpResponse::json(200, R"(["template"])")},
        {"template not a string", HttpResponse::json(200, R"({"template":5,"etag":"e2","version":"2026-09-01-a"})")},
        {"no template", HttpResponse::json(200, R"({"etag":"e2","version":"2026-09-01-a"})")},
        {"huge body", HttpResponse::json(200, R"({"template":")" + QByteArray(HttpTransport::maxBodyBytes, 'x') + R"("})")},
        {"dropped connection", HttpResponse{.dropConnection = true}},
    };
    for (const auto &[name, response] : cases) {
        SCOPED_TRACE(name);
        // The baseline is written again on each row so that a change made by one row cannot carry
        // into the next row's comparison.
        for (auto it = before.begin(); it != before.end(); ++it)
            store.set(it.key(), it.value());
        answer(response);
        refresh();
        EXPECT_EQ(store.values(), before);
    }

    // Silence for the 15 s request timeout, and a cancelled refresh: nothing changes either.
    answer(HttpResponse{.status = 200, .body = R"({"template":"late","version":"2026-09-01-a"})", .hold = true});
    auto timedOut = start([this](CancellationToken token) { return cache.refresh(false, token); });
    // The six rows above made one request each, so seven means this refresh's GET is in flight
    // before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 7; }));
    // Advancing the clock fires the request timer while the server still holds its reply.
    clock.advance(15s);
    EXPECT_TRUE(finish(timedOut).isSuccess());
    auto cancelled = start([this](CancellationToken token) { return cache.refresh(false, token); });
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 8; }));
    // Cancelled while its GET is held, after the eighth request arrived.
    cancelled.cancel();
    EXPECT_TRUE(finish(cancelled).isSuccess());
    // The held replies are released only after both refreshes ended. settle() drains the loop so
    // any late body would have reached the store before the final check.
    server.releaseHeld();
    settle();
    EXPECT_EQ(store.values(), before);
}

// With an empty base URL even a forced refresh sends nothing and writes nothing.
TEST_F(PromptTemplateCacheTest, NoBaseURLDoesNothingEvenWhenForced)
{
    baseURL.clear();
    refresh(true);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(store.values().isEmpty());
}
