// The provider manager going while a resolution is under way: the callers waiting for it
// end cancelled, and nothing that finishes afterwards reaches back into the manager (the
// address sanitizer build reports any such read).
#include "InertRecognizer.h"
#include "core/APIClient.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "platform/InMemoryWebSocket.h"
#include "providers/ProviderManager.h"
#include "providers/SessionSeedable.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A recogniser whose seeding lasts until the test lets it end.
struct SlowSeedingRecognizer final : InertRecognizer, SessionSeedable {
    Waiter<void> seeded;
    bool seeding = false;

    QCoro::Task<void> seed(RealtimeSessionResponse) override
    {
        seeding = true;
        co_await seeded;
    }
};

// A manager on the heap (so that a read after it has gone is caught) against the fake
// backend, making the slow-seeding recogniser whatever the grant says.
struct Scene {
    explicit Scene(bool holdGrants)
    {
        backend.route("POST", "/api/realtime/session", [this, holdGrants](const HttpRequest &) {
            const QJsonObject grant{{"url", QStringLiteral("wss://asr.test/ws/asr/qwen?token=a&t=1")},
                                    {"expiresAt", clock.now().toSecsSinceEpoch() + 600},
                                    {"provider", "qwen"}};
            auto response = HttpResponse::json(200, QJsonDocument(grant).toJson());
            response.hold = holdGrants;
            return response;
        });
        ProviderParts parts;
        parts.makeRecognizer = [recognizer = recognizer](const RealtimeSessionResponse &) { return recognizer; };
        manager = std::make_unique<ProviderManager>(api, std::make_shared<InMemoryWebSocketFactory>(), std::move(parts), clock);
    }

    ManualClock clock;
    FakeHttpServer backend;
    FakeAccessTokenProvider tokens;
    APIClient api{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    std::shared_ptr<SlowSeedingRecognizer> recognizer = std::make_shared<SlowSeedingRecognizer>();
    std::unique_ptr<ProviderManager> manager;
};

} // namespace

TEST(ProviderManagerTeardown, GoingDuringAResolutionCancelsItsCallersAndNothingReachesBack)
{
    struct Case {
        const char *name;
        bool duringGrantFetch; // otherwise while the recogniser is seeded
    };
    for (const Case c : {Case{"during the grant fetch", true}, Case{"during the seeding", false}}) {
        SCOPED_TRACE(c.name);
        Scene scene(c.duringGrantFetch);
        auto resolve = [&scene](CancellationToken token) { return scene.manager->resolveASR(token); };
        auto starter = start(resolve);
        auto joiner = start(resolve);
        if (c.duringGrantFetch)
            ASSERT_TRUE(waitUntil([&] { return scene.backend.requestsTo("/api/realtime/session").size() == 1; }));
        else
            ASSERT_TRUE(waitUntil([&] { return scene.recognizer->seeding; }));

        scene.manager.reset();
        scene.recognizer->seeded.resume();
        scene.backend.releaseHeld();
        EXPECT_TRUE(isCancellation(finish(starter).error()));
        EXPECT_TRUE(isCancellation(finish(joiner).error()));
        settle();
    }
}
