// The provider manager against the fake backend: one resolution shared by concurrent
// callers, the recogniser chosen by the grant's provider name, and retries after failure.
#include "InertRecognizer.h"
#include "core/APIClient.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "platform/InMemoryWebSocket.h"
#include "providers/LLMService.h"
#include "providers/ProviderManager.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The same, taking a grant from the manager; records the grants it was given.
struct SeedableRecognizer final : InertRecognizer, SessionSeedable {
    // Every grant passed to seed is appended in call order; the last test compares this list with
    // the grants the injected maker received.
    std::vector<RealtimeSessionResponse> seeded;
    QCoro::Task<void> seed(RealtimeSessionResponse session) override
    {
        seeded.push_back(session);
        co_return;
    }
};

// Members are constructed in declaration order: api needs tokens, backend and clock, and manager
// needs api and clock, so they must stay declared after what they use.
struct ProviderManagerFixture : ::testing::Test {
    ManualClock clock;
    FakeHttpServer backend;
    FakeAccessTokenProvider tokens;
    // The base URL is given as a callable that reads the fake server's address, not as a fixed
    // string.
    APIClient api{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    // With empty ProviderParts the manager picks its own recogniser from each grant's provider
    // name, which is what the naming tests below exercise.
    ProviderManager manager{api, std::make_shared<InMemoryWebSocketFactory>(), ProviderParts{}, clock};
    // The route reads this on every request, so changing it between resolutions changes the next
    // grant only.
    QString provider = QStringLiteral("doubao");
    // When true, grant responses are held until backend.releaseHeld(), which keeps a resolution in
    // flight so a second caller can overlap it.
    bool holdGrants = false;

    ProviderManagerFixture()
    {
        backend.route("POST", "/api/realtime/session", [this](const HttpRequest &) {
            const QJsonObject grant{{"url", QStringLiteral("wss://asr.test/ws/asr/%1?token=a&t=1").arg(provider)},
                                    {"expiresAt", clock.now().toSecsSinceEpoch() + 600},
                                    {"provider", provider}};
            auto response = HttpResponse::json(200, QJsonDocument(grant).toJson());
            // The hold flag is read per response, so clearing holdGrants later does not release a
            // response that is already held.
            response.hold = holdGrants;
            return response;
        });
    }

    // Each call starts its own task around resolveASR; tests finish it for the result or cancel
    // it.
    TaskHandle<std::shared_ptr<ASRProvider>> resolve()
    {
        return start([this](CancellationToken token) { return manager.resolveASR(token); });
    }
    // Counts every request to the grant path, refused grants included, so the tests can tell a
    // fresh request from a shared or reused one.
    std::size_t grantRequests() const { return backend.requestsTo("/api/realtime/session").size(); }
};

} // namespace

TEST_F(ProviderManagerFixture, ConcurrentResolutionsShareOneRequestAndOneRecogniser)
{
    // Holding the first grant keeps the first resolution pending while the second call arrives.
    holdGrants = true;
    auto first = resolve();
    auto second = resolve();
    // Exactly one request while both callers wait shows that the second joined the first instead
    // of asking again.
    ASSERT_TRUE(waitUntil([&] { return grantRequests() == 1; }));
    backend.releaseHeld();
    const auto a = finish(first).take();
    const auto b = finish(second).take();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name(), "doubao");
    EXPECT_EQ(manager.activeASR(), a);

    // Index 0 is the only request made so far, the one shared by both callers.
    const auto body = QJsonDocument::fromJson(backend.requests()[0].body).object();
    EXPECT_EQ(body.value("purpose").toString(), "classic_asr");
    EXPECT_EQ(body.value("supports").toArray(), (QJsonArray{"doubao-binary-v1", "qwen-realtime-v1"}));

    // Resolved for good: later callers get the same object without asking again, whatever
    // the backend would choose now.
    provider = QStringLiteral("qwen");
    holdGrants = false;
    // The manager returns the stored recogniser even though the route would now grant "qwen".
    EXPECT_EQ(finish(resolve()).take(), a);
    EXPECT_EQ(grantRequests(), 1u);
}

// Only construction is checked here; the omni client and the text service exist before any
// resolution runs.
TEST_F(ProviderManagerFixture, HoldsTheTextServiceAndTheStandardRireModeClient)
{
    EXPECT_EQ(manager.llmService().name(), "llm");
    EXPECT_TRUE(dynamic_cast<LLMService *>(&manager.llmService()));
    EXPECT_TRUE(std::dynamic_pointer_cast<QwenOmni>(manager.omniProvider()));
    EXPECT_FALSE(manager.activeASR());
    EXPECT_EQ(grantRequests(), 0u); // nothing is fetched until a session asks
}

TEST_F(ProviderManagerFixture, TheGrantsProviderNameChoosesTheRecogniserExactly)
{
    // Each refused name differs from an accepted one only by case or a trailing space, or is
    // unknown, so the match must be exact.
    for (const QString refused : {"Qwen", "DOUBAO", "qwen ", "openai"}) {
        SCOPED_TRACE(refused.toStdString());
        provider = refused;
        const auto error = velmoErrorOf(finish(resolve()));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, VelmoError::asrFailed("Unsupported realtime provider"));
        EXPECT_FALSE(manager.activeASR());
    }
    // Each failure left nothing in flight: the next resolution asks again.
    provider = QStringLiteral("qwen");
    const auto recogniser = finish(resolve()).take();
    EXPECT_EQ(recogniser->name(), "qwen");
    // Four refused grants plus the accepted one make 5 requests.
    EXPECT_EQ(grantRequests(), 5u);

    // Seeded with the manager's grant: its first grant resolution makes no request.
    auto qwen = std::dynamic_pointer_cast<QwenASR>(recogniser);
    ASSERT_TRUE(qwen);
    // The recogniser asks for its own session URL; it gets the seeded grant, so the count stays at
    // 5.
    auto grant = start([qwen](CancellationToken token) { return qwen->resolveSessionURL(token); });
    EXPECT_EQ(finish(grant).take().provider, "qwen");
    EXPECT_EQ(grantRequests(), 5u);
}

TEST_F(ProviderManagerFixture, ACancelledWaiterCancelsTheSharedResolutionAndTheNextCallerStartsAnew)
{
    holdGrants = true;
    auto first = resolve();
    auto second = resolve();
    ASSERT_TRUE(waitUntil([&] { return grantRequests() == 1; }));
    // Cancelling one waiter cancels the shared resolution, so the second waiter fails with a
    // cancellation too.
    first.cancel();
    EXPECT_TRUE(isCancellation(finish(first).error()));
    EXPECT_TRUE(isCancellation(finish(second).error()));
    EXPECT_FALSE(manager.activeASR());

    holdGrants = false;
    EXPECT_TRUE(finish(resolve()).take());
    // 2 requests: the held one that was cancelled, then a fresh one for the new caller.
    EXPECT_EQ(grantRequests(), 2u);
}

TEST_F(ProviderManagerFixture, AnInjectedMakersRecogniserIsResolvedAndSeededWithTheBackendsGrant)
{
    // Both a recogniser that can take a seed and one that cannot must be returned as made.
    for (const bool seedable : {true, false}) {
        SCOPED_TRACE(seedable ? "seedable" : "not seedable");
        const auto made = seedable ? std::make_shared<SeedableRecognizer>() : std::make_shared<InertRecognizer>();
        std::vector<RealtimeSessionResponse> grantsSeen;
        // This manager shares the fixture's api, so its grant comes from the same route and names
        // "doubao".
        ProviderManager injected(api, std::make_shared<InMemoryWebSocketFactory>(),
                                 ProviderParts{.makeRecognizer = [&](const RealtimeSessionResponse &grant) {
                                     grantsSeen.push_back(grant);
                                     return made;
                                 }},
                                 clock);

        const auto resolved = finish(start([&](CancellationToken token) { return injected.resolveASR(token); })).take();
        EXPECT_EQ(resolved, made);
        EXPECT_EQ(injected.activeASR(), made);
        ASSERT_EQ(grantsSeen.size(), 1u);
        EXPECT_EQ(grantsSeen[0].provider, "doubao");
        EXPECT_EQ(grantsSeen[0].url, "wss://asr.test/ws/asr/doubao?token=a&t=1");
        if (seedable)
            EXPECT_EQ(std::static_pointer_cast<SeedableRecognizer>(made)->seeded, grantsSeen);
    }
}
