// A classic recogniser client whose owner lets go of it in the middle of an operation and
// cancels the call, as a session driver that goes does: the call ends cancelled, the
// client closes its socket and goes, its executor's thread is joined, and whatever was
// still waiting for it (a grant fetch, say) ends too. The address sanitizer build reports
// anything read after it went or left behind.
#include "ScriptedRecognizers.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

enum class Step { fetchingTheGrant, handshaking, waitingForTheFinalResult };

const char *nameOf(Step step)
{
    switch (step) {
    case Step::fetchingTheGrant:
        return "fetching the grant";
    case Step::handshaking:
        return "handshaking";
    case Step::waitingForTheFinalResult:
        return "waiting for the final result";
    }
    return "";
}

// A grant fetch that waits for the test, or ends cancelled, as the backend client's does.
struct GatedGrant {
    RealtimeSessionResponse grant;
    Waiter<void> gate; // one fetch per test
    std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>>(0);

    RealtimeSessionFetch fetch() const
    {
        return [grant = grant, gate = gate, fetches = fetches](CancellationToken token) -> QCoro::Task<RealtimeSessionResponse> {
            ++*fetches;
            OnCancel onCancel(token, [gate] { gate.fail(CancelledError()); });
            co_await gate;
            co_return RealtimeSessionResponse(grant);
        };
    }
};

template<class Client>
void letGoDuring(Step step, const ClientKind &kind, const char *path, const char *provider)
{
    ManualClock clock;
    auto sockets = std::make_shared<ScriptedSockets>();
    sockets->script = kind.server;
    if (step == Step::handshaking) // a server that never answers the handshake
        sockets->script = {{}, [](const WebSocketMessage &, bool) { return std::vector<WebSocketMessage>(); }};
    sockets->answerTheEnd = false;

    GatedGrant grant{grantFor(QStringLiteral("wss://127.0.0.1:9%1?token=tok&t=1").arg(QLatin1String(path)),
                              clock.now().toSecsSinceEpoch() + 3600, QLatin1String(provider))};
    if (step != Step::fetchingTheGrant)
        grant.gate.resume();
    auto client = Client::create(sockets, grant.fetch(), clock);
    const std::weak_ptr<Client> watched = client;

    // The caller holds no reference of its own, as a session driver's call would not.
    Client *raw = client.get();
    TaskHandle<void> call;
    if (step == Step::waitingForTheFinalResult) {
        ASSERT_FALSE(finish(start([raw](CancellationToken t) -> QCoro::Task<void> { co_await raw->connect({}, t); })).error());
        call = start([raw](CancellationToken t) -> QCoro::Task<void> { co_await raw->stop(t); });
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; })); // the finalization timeout
    } else {
        call = start([raw](CancellationToken t) -> QCoro::Task<void> { co_await raw->connect({}, t); });
        if (step == Step::fetchingTheGrant)
            ASSERT_TRUE(waitUntil([&] { return grant.fetches->load() == 1; }));
        else
            ASSERT_TRUE(waitUntil([&] { return sockets->last() != nullptr; }));
    }

    client.reset();
    call.cancel();
    const auto outcome = finish(call);
    // A handshake the cancellation cut short by closing the socket currently reports the
    // lost connection rather than the cancellation; either way the call has ended.
    if (step == Step::handshaking)
        EXPECT_TRUE(isCancellation(outcome.error()) || describe(outcome) == kind.disconnected) << describe(outcome);
    else
        EXPECT_TRUE(isCancellation(outcome.error())) << describe(outcome);
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); })) << "the client outlived its last operation";
    if (step != Step::fetchingTheGrant)
        EXPECT_TRUE(sockets->last()->isClosed());
    grant.gate.resume();
}

} // namespace

TEST(RecognizerTeardown, LettingGoInTheMiddleOfAnOperationEndsItAndTheClient)
{
    for (const Step step : {Step::fetchingTheGrant, Step::handshaking, Step::waitingForTheFinalResult}) {
        SCOPED_TRACE(nameOf(step));
        {
            SCOPED_TRACE("Doubao");
            letGoDuring<DoubaoASR>(step, doubaoKind(), "/ws/asr/doubao", "doubao");
        }
        {
            SCOPED_TRACE("Qwen");
            letGoDuring<QwenASR>(step, qwenKind(), "/ws/asr/qwen", "qwen");
        }
    }
}
