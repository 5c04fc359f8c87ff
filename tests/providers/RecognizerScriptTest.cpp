// The scripted recognisers the end-to-end tests stand in for the service, checked against
// the real clients over real TLS: if a script drifts from what a client expects, this is
// where it shows, not as a hang in a test of the whole writing path.
#include "JsonEventSupport.h"

#include "fakes/FakeRecognizerServer.h"
#include "fakes/RecognizerScripts.h"
#include "platform/linux/QtWebSocket.h"
#include "providers/DoubaoASR.h"
#include "providers/OmniLanguageOverride.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Protocol = RecognizerScript::Protocol;

OutputLanguageOption german()
{
    OutputLanguageOption option;
    option.id = QStringLiteral("de");
    option.targetLanguage = QStringLiteral("German");
    option.requirements = QStringLiteral("Plain German.");
    option.supportedEngines = {true, true};
    return option;
}

// The partial texts a client published, from its executor.
struct PublishedPartials {
    std::mutex mutex;
    QStringList texts;
    void add(const QString &text)
    {
        std::lock_guard lock(mutex);
        texts << text;
    }
    QStringList get()
    {
        std::lock_guard lock(mutex);
        return texts;
    }
};

// One client's utterance as the session driver runs it: connect, audio, then the stop (a
// recogniser's stop, the omni model's finishTurn with an output-language override).
struct Utterance {
    std::function<TaskHandle<void>()> connect;
    std::function<TaskHandle<void>(QByteArray)> sendAudio;
    std::function<TaskHandle<QString>()> stop;
};

using MakeUtterance = std::function<Utterance(std::shared_ptr<WebSocketFactory>, RealtimeSessionFetch, ManualClock &,
                                              std::shared_ptr<PublishedPartials>)>;

template<class Client>
Utterance classicUtterance(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch grant, ManualClock &clock,
                           std::shared_ptr<PublishedPartials> partials)
{
    auto client = Client::create(std::move(sockets), std::move(grant), clock);
    // Kept while the utterance lasts: a client whose stream is dropped ends the utterance.
    auto stream = std::make_shared<std::optional<PartialTranscriptStream>>();
    return {
        [client, partials, stream] {
            return start([client, partials, stream](CancellationToken t) -> QCoro::Task<void> {
                // Named first: GCC 12 destroys a capturing lambda built in a co_await twice.
                PartialTextCallback publish = [partials](const QString &text) { partials->add(text); };
                *stream = co_await client->connect(publish, t);
            });
        },
        [client](QByteArray packet) { return start([client, packet](CancellationToken t) { return client->sendAudio(packet, t); }); },
        [client] { return start([client](CancellationToken t) { return client->stop(t); }); },
    };
}

Utterance omniUtterance(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch grant, ManualClock &clock,
                        std::shared_ptr<PublishedPartials>)
{
    auto client = QwenOmni::create(std::move(sockets), std::move(grant), clock);
    return {
        [client] { return start([client](CancellationToken t) { return client->connect(QStringLiteral("Polish."), t); }); },
        [client](QByteArray packet) { return start([client, packet](CancellationToken t) { return client->feedAudio(packet, t); }); },
        [client] { return start([client](CancellationToken t) { return client->finishTurn(german(), t); }); },
    };
}

struct ProtocolCase {
    const char *name;
    Protocol protocol;
    const char *path;     // what the client accepts in its grant, with "?token=..&t=.."
    const char *provider; // the grant's "provider"
    MakeUtterance make;
    QString text;          // what each utterance ends with
    QStringList published; // the partial texts the client publishes per utterance
    std::string refused;   // the connect's failure when the set-up is refused
};

std::ostream &operator<<(std::ostream &out, const ProtocolCase &c)
{
    return out << c.name;
}

struct RecognizerScriptTest : ::testing::TestWithParam<ProtocolCase> {
    ManualClock clock;
    FakeRecognizerServer server;
    RecognizerScript script{server, GetParam().protocol};
    std::shared_ptr<PublishedPartials> partials = std::make_shared<PublishedPartials>();
    Utterance client = GetParam().make(std::make_shared<QtWebSocketFactory>(server.clientSslConfiguration()),
                                       grant(), clock, partials);

    RecognizerScriptTest()
    {
        // The omni model is left with its answer alone, as the end-to-end tests use it.
        if (GetParam().protocol != Protocol::qwenOmni)
            script.transcript = QStringLiteral("Hello there.");
        script.partials = {QStringLiteral("Hel"), QStringLiteral("Hello th")};
        script.answer = QStringLiteral("Hallo.");
    }
    ~RecognizerScriptTest() override { settle(); }

    RealtimeSessionFetch grant()
    {
        const auto grant = grantFor(server.url(QLatin1String(GetParam().path) + QStringLiteral("?token=tok&t=1")),
                                    clock.now().toSecsSinceEpoch() + 3600, QLatin1String(GetParam().provider));
        return [grant](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> { co_return RealtimeSessionResponse(grant); };
    }
    bool everyConnectionClosed()
    {
        return waitUntil([&] {
            for (int i = 0; i < server.peerCount(); ++i) {
                if (!server.peer(i).disconnected)
                    return false;
            }
            return true;
        });
    }
};

} // namespace

// Two utterances, so that the audio is collected across connections and each utterance
// gets its partials from the first again.
TEST_P(RecognizerScriptTest, EachUtteranceEndsWithTheScriptedTextAndEveryAudioByteArrives)
{
    const ProtocolCase &c = GetParam();
    QByteArray sent;
    QStringList published;
    for (const char fill : {'a', 'x'}) {
        ASSERT_EQ(describe(finish(client.connect())), "ok");
        for (int packet = 0; packet < 3; ++packet) {
            const QByteArray pcm = QByteArray(4096, char(fill + packet));
            sent += pcm;
            ASSERT_EQ(describe(finish(client.sendAudio(pcm))), "ok");
        }
        EXPECT_EQ(finish(client.stop()).take(), c.text);
        published += c.published;
    }

    EXPECT_EQ(script.audio(), sent);
    EXPECT_EQ(script.connections(), 2);
    EXPECT_EQ(partials->get(), published);
    EXPECT_TRUE(everyConnectionClosed());
    EXPECT_EQ(server.peer(0).requestUrl.path(), QLatin1String(c.path));
    if (c.protocol == Protocol::qwenOmni) {
        EXPECT_EQ(script.instructions(), "Polish.");
        const QString override = *languageOverrideInstruction(german());
        EXPECT_EQ(script.responseInstructions(), (QStringList{override, override}));
    }
}

TEST_P(RecognizerScriptTest, ARefusedSetUpFailsTheConnect)
{
    script.refuseSetup = true;
    EXPECT_EQ(describe(finish(client.connect())), GetParam().refused);
    EXPECT_EQ(script.connections(), 1);
    EXPECT_TRUE(everyConnectionClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, RecognizerScriptTest,
    ::testing::Values(
        // Every Doubao result carries the whole text so far, and the client publishes each.
        ProtocolCase{"doubao", Protocol::doubao, "/ws/asr/doubao", "doubao", classicUtterance<DoubaoASR>,
                     "Hello there.", {"Hel", "Hello th", "Hello there."}, "Doubao ASR handshake failed"},
        // Qwen's partials reach the client but are not published; the final text stands alone.
        ProtocolCase{"qwen", Protocol::qwen, "/ws/asr/qwen", "qwen", classicUtterance<QwenASR>, "Hello there.", {},
                     "Qwen ASR session update error: access denied for this token"},
        ProtocolCase{"qwenOmni", Protocol::qwenOmni, "/ws/omni", "qwen", omniUtterance, "Hallo.", {},
                     "Qwen Omni session update error: access denied for this token"}),
    [](const ::testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });
