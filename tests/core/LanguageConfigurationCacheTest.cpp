/*
 * Tests LanguageConfigurationCache, which holds a catalogue of output languages plus the user's
 * preferred cycle and default language. Each fixture cache is built over the shared in-memory
 * preference store, an APIClient pointed at the local server, and the manual clock; the store's
 * version, configuration and fetched-at keys are its persisted copy. The tests follow the cache
 * through its life: the built-in configuration on first start, which stored copies are trusted,
 * staleness after a day, refresh by GET and save by POST, normalisation of the user's list,
 * failures that change nothing, one-time onboarding seeding, and how a refresh, a save and a
 * sign-out order against each other.
 */
#include "BackendCacheTest.h"
#include "core/LanguageConfigurationCache.h"
#include "support/EventLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Refresh (GET) and save (POST) share this path; tests tell them apart by method.
const QString apiPath = "/api/output-languages";
using Cache = LanguageConfigurationCache;

OutputLanguageConfiguration configurationWith(const QStringList &preferred, std::optional<QString> defaultLanguage,
                                              QString version = "2026-05-20-a")
{
    // Every configuration here carries the built-in language list, so cases differ only in version
    // and user preferences.
    return {version, OutputLanguageConfiguration::builtInLanguages(), {preferred, defaultLanguage}};
}

HttpResponse answerWith(const OutputLanguageConfiguration &configuration)
{
    return HttpResponse::json(200, configuration.toJsonData());
}

class LanguageConfigurationCacheTest : public BackendCacheTest {
protected:
    // baseURL is read through the lambda on each request, so the client follows the fixture member
    // rather than a copy made at construction.
    APIClient client{tokens, APIClientSettings{.baseURL = [this] { return baseURL; }, .clock = &clock}};

    // Each call builds a new cache that loads whatever the store holds then, which is how tests
    // see what a restart would.
    std::unique_ptr<Cache> make() { return std::make_unique<Cache>(store, client, clock); }

    void storeCopy(const QVariant &version, const QVariant &data, const QVariant &fetchedAt = {})
    {
        // An empty QVariant removes that key, so each call leaves exactly the keys it names.
        storeValues({{Cache::versionKey, version}, {Cache::configurationKey, data}, {Cache::fetchedAtKey, fetchedAt}});
    }

    TaskHandle<void> refresh(Cache &cache, bool force = false)
    {
        // The cache is captured by reference and must outlive the task.
        return start([&cache, force](CancellationToken token) { return cache.refresh(force, token); });
    }

    TaskHandle<void> save(Cache &cache, QStringList preferred, std::optional<QString> defaultLanguage)
    {
        return start([&cache, preferred, defaultLanguage](CancellationToken token) {
            return cache.savePreferences(preferred, defaultLanguage, token);
        });
    }

    static QJsonObject bodyOf(const HttpRequest &request) { return QJsonDocument::fromJson(request.body).object(); }
};

} // namespace

TEST_F(LanguageConfigurationCacheTest, FirstStartUsesTheBuiltInConfiguration)
{
    const auto cache = make();
    // With an empty store the cache starts from the built-in configuration, reports itself stale
    // so a refresh will fetch, and writes nothing back.
    EXPECT_EQ(cache->configuration(), Cache::builtInConfiguration());
    EXPECT_EQ(cache->configuration().userPreferences.preferredOutputLanguages,
              (QStringList{"auto", "zh-Hans", "en", "yue-Hant"}));
    EXPECT_EQ(cache->configuration().userPreferences.configuredDefaultOutputLanguage, QString("auto"));
    EXPECT_TRUE(cache->isStale());
    EXPECT_TRUE(store.values().isEmpty());
}

TEST_F(LanguageConfigurationCacheTest, OnlyUsableStoredCopiesAreLoadedAndNoneIsRewritten)
{
    const auto stored = configurationWith({"auto", "ja"}, "ja");
    OutputLanguageConfiguration withoutLanguages = stored;
    withoutLanguages.languages.clear();
    struct Case {
        QVariant version;
        QVariant data;
        bool used;
    };
    // A stored copy is used only if its version sorts at or after a minimum compared as text, and
    // its data is bytes, not a string, decoding to a configuration with a non-empty language list;
    // anything else falls back to the built-in one. In every row the store is left untouched.
    const std::vector<Case> cases = {
        {"2026-05-14-a", stored.toJsonData(), true},
        {"2026-05-14-b", stored.toJsonData(), true},
        {"2026-06-01", stored.toJsonData(), true},
        {"2026-05-14", stored.toJsonData(), false}, // a prefix of the minimum sorts before it
        {"2026-05-13-z", stored.toJsonData(), false},
        {QVariant(), stored.toJsonData(), false},
        {"2026-05-14-a", QByteArray("{not json"), false},
        {"2026-05-14-a", QByteArray(R"({"version":"x"})"), false},
        {"2026-05-14-a", withoutLanguages.toJsonData(), false},
        {"2026-05-14-a", QString::fromUtf8(stored.toJsonData()), false}, // text, not bytes
        {"2026-05-14-a", QVariant(), false},
    };
    // Each row rewrites all three keys and builds a new cache, so nothing carries over between
    // rows.
    for (const Case &c : cases) {
        storeCopy(c.version, c.data);
        const QVariantMap before = store.values();
        const auto cache = make();
        EXPECT_EQ(cache->configuration(), c.used ? stored : Cache::builtInConfiguration())
            << c.version.toString().toStdString() << " " << c.data.toString().left(20).toStdString();
        EXPECT_EQ(store.values(), before);
    }
}

TEST_F(LanguageConfigurationCacheTest, StaleStrictlyAfterOneDay)
{
    const auto cache = make();
    // Stale means more than 86400 seconds since the fetch: exactly one day is fresh, one second
    // more is stale. Zero, negative, missing and non-numeric values are all stale.
    const std::vector<std::pair<QVariant, bool>> cases = {
        {now(), false}, {now() - 86400, false}, {now() - 86401, true}, {0.0, true},
        {-5.0, true},   {QVariant(), true},     {"garbage", true},
    };
    for (const auto &[fetchedAt, stale] : cases) {
        // One cache is queried after each write, so isStale reads the store on each call rather
        // than a value held from construction.
        storeCopy(QVariant(), QVariant(), fetchedAt);
        EXPECT_EQ(cache->isStale(), stale) << fetchedAt.toString().toStdString();
    }
}

TEST_F(LanguageConfigurationCacheTest, RefreshAppliesTheAnswerWithTheCycleRecomputed)
{
    // Traced: english becomes en, auto moves to the front, the list is cut to five (auto, en, ja,
    // ko, fr, dropping de), and the default japanese becomes ja.
    server.script("GET", apiPath, {answerWith(configurationWith({"english", "ja", "auto", "ko", "fr", "de"}, "japanese"))});
    const auto cache = make();
    ASSERT_TRUE(finish(refresh(*cache)).isSuccess());

    const auto expected = configurationWith({"auto", "en", "ja", "ko", "fr"}, "ja");
    EXPECT_EQ(cache->configuration(), expected);
    // The store keeps the normalised result, not the raw answer, with its version and the fetch
    // time in seconds.
    EXPECT_EQ(OutputLanguageConfiguration::fromJsonData(*store.data(Cache::configurationKey)), expected);
    EXPECT_EQ(store.string(Cache::versionKey), QString("2026-05-20-a"));
    EXPECT_EQ(store.doubleValue(Cache::fetchedAtKey), now());
    ASSERT_EQ(server.requestsTo(apiPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(apiPath)[0].header("authorization"), "Bearer token-1");

    // Fresh: no request until forced.
    ASSERT_TRUE(finish(refresh(*cache)).isSuccess());
    // While fresh, refresh sends nothing; after 86401 seconds it is stale and fetches, and force
    // fetches regardless, making three GETs.
    EXPECT_EQ(server.requestsTo(apiPath).size(), 1u);
    clock.advanceSeconds(86401);
    ASSERT_TRUE(finish(refresh(*cache)).isSuccess());
    ASSERT_TRUE(finish(refresh(*cache, true)).isSuccess());
    EXPECT_EQ(server.requestsTo(apiPath).size(), 3u);
}

TEST_F(LanguageConfigurationCacheTest, AnAnswerWithoutLanguagesFallsBackToTheBuiltInLanguages)
{
    OutputLanguageConfiguration answer = configurationWith({"de", "xx"}, std::nullopt, "2026-07-01");
    answer.languages.clear();
    server.script("GET", apiPath, {answerWith(answer)});
    const auto cache = make();
    ASSERT_TRUE(finish(refresh(*cache)).isSuccess());
    // Without languages the built-in list is put in and the cycle filtered against it: xx is not
    // in it and goes, and auto is put first.
    EXPECT_EQ(cache->configuration(), configurationWith({"auto", "de"}, std::nullopt, "2026-07-01"));
}

TEST_F(LanguageConfigurationCacheTest, AFailedRefreshKeepsTheConfigurationAndTheStoredCopy)
{
    const auto good = configurationWith({"auto", "ja"}, "ja");
    // 90000 seconds ago makes the copy stale, so each plain refresh below goes to the server.
    const double fetchedAt = now() - 90000;
    storeCopy("2026-05-20-a", good.toJsonData(), fetchedAt);

    // Valid JSON whose second language has a kind the decoder does not know, so it fails only at
    // decoding.
    QJsonObject undecodable = good.toJson();
    QJsonArray languages = undecodable["languages"].toArray();
    QJsonObject dialect = languages[1].toObject();
    dialect["kind"] = "dialect";
    languages[1] = dialect;
    undecodable["languages"] = languages;

    HttpResponse dropped;
    dropped.dropConnection = true;
    const std::vector<std::pair<const char *, HttpResponse>> failures = {
        {"server error", HttpResponse::json(500, R"({"error":"boom"})")},
        {"unknown kind", HttpResponse::json(200, QJsonDocument(undecodable).toJson())},
        {"not json", HttpResponse::json(200, "<html>")},
        {"json array", HttpResponse::json(200, "[]")},
        {"connection dropped", dropped},
    };
    const auto cache = make();
    ASSERT_EQ(cache->configuration(), good);
    const QVariantMap before = store.values();
    for (const auto &[name, response] : failures) {
        server.script("GET", apiPath, {response});
        // A failed fetch still finishes as success; failure shows only as an unchanged
        // configuration and store.
        EXPECT_TRUE(finish(refresh(*cache)).isSuccess()) << name;
        EXPECT_EQ(cache->configuration(), good) << name;
        EXPECT_EQ(store.values(), before) << name;
    }
    EXPECT_GE(server.requestsTo(apiPath).size(), failures.size()); // a dropped connection may be retried

    // Signed out: no request leaves the machine.
    tokens.current.reset();
    tokens.refreshed.reset();
    server.clearRequests();
    EXPECT_TRUE(finish(refresh(*cache, true)).isSuccess());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(cache->configuration(), good);
}

TEST_F(LanguageConfigurationCacheTest, SavePostsTheExactBodyAndAppliesTheAnswer)
{
    // The route echoes the posted body back, so the configuration applied afterwards is built from
    // exactly what was sent.
    server.route("POST", apiPath, [](const HttpRequest &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QStringList preferred;
        for (const QJsonValue &id : body["preferredOutputLanguages"].toArray())
            preferred << id.toString();
        return answerWith(configurationWith(preferred, body["configuredDefaultOutputLanguage"].toString()));
    });
    const auto cache = make();

    ASSERT_TRUE(finish(save(*cache, {"ja"}, std::nullopt)).isSuccess());
    // Traced: ja alone posts auto, ja and no default key at all; english, xx, ko, ko with "
    // japanese " posts auto, en, ko and ja, since names map to codes, xx and the second ko go,
    // auto leads, and the default is trimmed and mapped.
    ASSERT_TRUE(finish(save(*cache, {"english", "xx", "ko", "ko"}, " japanese ")).isSuccess());

    const auto posts = server.requestsTo(apiPath);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].header("content-type"), "application/json");
    EXPECT_EQ(bodyOf(posts[0]), (QJsonObject{{"preferredOutputLanguages", QJsonArray{"auto", "ja"}}}));
    EXPECT_EQ(bodyOf(posts[1]), (QJsonObject{{"preferredOutputLanguages", QJsonArray{"auto", "en", "ko"}},
                                             {"configuredDefaultOutputLanguage", "ja"}}));
    EXPECT_EQ(cache->configuration().userPreferences, (OutputLanguagePreferences{{"auto", "en", "ko"}, "ja"}));
}

TEST_F(LanguageConfigurationCacheTest, AFailedSaveThrowsAndChangesNothing)
{
    server.script("POST", apiPath, {HttpResponse::json(500, R"({"error":"Save failed"})")});
    const auto cache = make();
    const auto outcome = finish(save(*cache, {"ja"}, std::nullopt));
    try {
        outcome.get();
        FAIL() << "expected an error";
    } catch (const VelmoError &error) {
        // The server's error field becomes the apiError message.
        EXPECT_EQ(error, VelmoError::apiError("Save failed"));
    }
    // A failed POST moves neither the in-memory configuration nor the store.
    EXPECT_EQ(cache->configuration(), Cache::builtInConfiguration());
    EXPECT_TRUE(store.values().isEmpty());
}

TEST_F(LanguageConfigurationCacheTest, SeedingRunsOnceAndMarksItselfOnlyAfterASuccessfulSave)
{
    const auto cache = make();
    const auto seed = [&] {
        return finish(start([&](CancellationToken token) {
            return cache->seedOnboardingDefaultsIfNeeded(LocaleInfo::fromIdentifier("ja_JP"), token);
        }));
    };
    // The first POST fails, so the first seed finishes without the seeded flag and the second seed
    // tries again; the failing GET does not stop either seed from posting.
    server.script("GET", apiPath, {HttpResponse::json(503, "{}")});
    server.script("POST", apiPath, {HttpResponse::json(500, "{}"), answerWith(configurationWith({"auto", "ja", "en"}, "auto"))});

    EXPECT_TRUE(seed().isSuccess());
    EXPECT_FALSE(store.contains(Cache::onboardingSeededKey));

    EXPECT_TRUE(seed().isSuccess());
    EXPECT_TRUE(store.boolValue(Cache::onboardingSeededKey));
    const auto posts = server.requestsTo(apiPath);
    // Each seed run sends a GET then a POST; the last POST carries the ja_JP onboarding list with
    // auto as default.
    ASSERT_EQ(posts.size(), 4u); // GET, POST, GET, POST
    EXPECT_EQ(bodyOf(posts[3]), (QJsonObject{{"preferredOutputLanguages", QJsonArray{"auto", "ja", "en"}},
                                             {"configuredDefaultOutputLanguage", "auto"}}));

    server.clearRequests();
    // Once the flag is set, seeding sends nothing.
    EXPECT_TRUE(seed().isSuccess());
    EXPECT_TRUE(server.requests().empty());
}

TEST(LanguageSuggestions, LocaleTables)
{
    struct Case {
        const char *locale;
        QStringList candidates;
        QStringList suggested;
        QStringList onboarding; // against the built-in catalogue
    };
    // Candidates follow the locale, region included (ko_JP gives ja first), suggested may reorder
    // them (zh_Hant_HK puts zh-Hans first), and onboarding puts auto first and drops codes the
    // built-in catalogue lacks, such as ms for ms_MY.
    const std::vector<Case> cases = {
        {"zh_Hant_HK", {"yue-Hant", "en", "zh-Hans", "zh-Hant"}, {"zh-Hans", "en", "yue-Hant", "zh-Hant"},
         {"auto", "zh-Hans", "en", "yue-Hant"}},
        {"zh_Hans_CN", {"zh-Hans", "en", "zh-Hant"}, {"zh-Hans", "en", "zh-Hant"}, {"auto", "zh-Hans", "en", "zh-Hant"}},
        {"zh_Hant_US", {"zh-Hant", "zh-Hans", "en"}, {"zh-Hant", "zh-Hans", "en"}, {"auto", "zh-Hant", "zh-Hans", "en"}},
        {"zh_TW", {"zh-Hant", "en", "zh-Hans"}, {"zh-Hant", "zh-Hans", "en"}, {"auto", "zh-Hant", "zh-Hans", "en"}},
        {"ms_MY", {"ms", "en"}, {"ms", "en"}, {"auto", "en"}},
        {"ja_JP", {"ja", "en"}, {"ja", "en"}, {"auto", "ja", "en"}},
        {"it_CH", {"de", "en", "it"}, {"de", "en", "it"}, {"auto", "de", "en", "it"}},
        {"pt_PT", {"pt-BR", "en"}, {"pt-BR", "en"}, {"auto", "pt-BR", "en"}},
        {"en_US", {"en"}, {"en"}, {"auto", "en"}},
        {"fr_CA", {"fr", "en"}, {"fr", "en"}, {"auto", "fr", "en"}},
        {"ar_EG", {"ar", "en"}, {"ar", "en"}, {"auto", "ar", "en"}},
        {"ko_JP", {"ja", "en", "ko"}, {"ja", "en", "ko"}, {"auto", "ja", "en", "ko"}},
        {"", {"en"}, {"en"}, {"auto", "en"}},
    };
    InMemoryPreferenceStore store;
    Testing::FakeAccessTokenProvider tokens;
    APIClient client(tokens);
    // Built with no clock; only the tables and display names are used, so nothing is requested.
    const Cache cache(store, client);
    for (const Case &c : cases) {
        const LocaleInfo locale = LocaleInfo::fromIdentifier(c.locale);
        EXPECT_EQ(Cache::candidateLanguageIDs(locale), c.candidates) << c.locale;
        EXPECT_EQ(Cache::suggestedLanguageIDs(locale), c.suggested) << c.locale;
        EXPECT_EQ(cache.onboardingDefaultLanguageIDs(locale), c.onboarding) << c.locale;
    }
    // ko is shown in English under a German locale, the name japanese resolves and is shown
    // natively, and the unknown xx comes back upper-cased.
    EXPECT_EQ(cache.displayName("ko", LocaleInfo::fromIdentifier("de_DE")), "Korean");
    EXPECT_EQ(cache.displayName("japanese", LocaleInfo::fromIdentifier("ja_JP")), "日本語");
    EXPECT_EQ(cache.displayName("xx", LocaleInfo::fromIdentifier("de_DE")), "XX");
}

// A refresh that was slow to answer must not put back the cycle the user saved meanwhile.
TEST_F(LanguageConfigurationCacheTest, ASaveMadeWhileARefreshIsInFlightWins)
{
    HttpResponse slow = answerWith(configurationWith({"auto", "fr"}, std::nullopt));
    // The held GET is answered only at releaseHeld, so the save lands in between; its later answer
    // (auto, fr) must not replace the saved cycle in memory or in the store.
    slow.hold = true;
    server.script("GET", apiPath, {slow});
    server.script("POST", apiPath, {answerWith(configurationWith({"auto", "ja"}, std::nullopt))});
    const auto cache = make();

    const auto refreshing = refresh(*cache);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(apiPath).size() == 1; }));
    ASSERT_TRUE(finish(save(*cache, {"ja"}, std::nullopt)).isSuccess());
    server.releaseHeld();
    ASSERT_TRUE(finish(refreshing).isSuccess());

    EXPECT_EQ(cache->configuration().userPreferences.preferredOutputLanguages, (QStringList{"auto", "ja"}));
    EXPECT_EQ(OutputLanguageConfiguration::fromJsonData(*store.data(Cache::configurationKey))->userPreferences,
              cache->configuration().userPreferences);

    // A refresh started after the save is the newer word and applies.
    server.script("GET", apiPath, {answerWith(configurationWith({"auto", "de"}, std::nullopt))});
    // A forced refresh started after the save is applied normally.
    ASSERT_TRUE(finish(refresh(*cache, true)).isSuccess());
    EXPECT_EQ(cache->configuration().userPreferences.preferredOutputLanguages, (QStringList{"auto", "de"}));
}

// The next user to sign in must not inherit the previous user's cycle.
TEST_F(LanguageConfigurationCacheTest, SignOutClearsTheUsersCycleAndDropsAnswersToEarlierRequests)
{
    server.script("GET", apiPath, {answerWith(configurationWith({"auto", "ko", "ja"}, "ko"))});
    auto cache = make();
    ASSERT_TRUE(finish(refresh(*cache)).isSuccess());

    HttpResponse late = answerWith(configurationWith({"auto", "ru"}, "ru"));
    late.hold = true;
    server.script("GET", apiPath, {late});
    // This second GET is held until after clearUserPreferences, so its answer (auto, ru) belongs
    // to the signed-out user and must be dropped.
    const auto inFlight = refresh(*cache, true);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(apiPath).size() == 2; }));

    cache->clearUserPreferences();
    server.releaseHeld();
    ASSERT_TRUE(finish(inFlight).isSuccess());

    // The same cycle and default as the built-in configuration.
    const OutputLanguagePreferences defaults{{"auto", "zh-Hans", "en", "yue-Hant"}, "auto"};
    EXPECT_EQ(cache->configuration().userPreferences, defaults);
    EXPECT_EQ(cache->configuration().version, "2026-05-20-a"); // the catalogue itself stays
    EXPECT_TRUE(cache->isStale());                              // the next sign-in fetches
    // A new cache loaded from the store sees the defaults too, so the cleared cycle was written
    // through.
    cache = make();
    EXPECT_EQ(cache->configuration().userPreferences, defaults);
}
