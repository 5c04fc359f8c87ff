// Client-side cost of the JSON-event recognisers.
//  - Building one "input_audio_buffer.append" event for a 4,096-byte packet (Base64 JSON),
//    and the whole sendAudio call through the client's executor onto an in-memory socket.
//  - Time from stop / finishTurn to the returned text against the local wss recogniser
//    answering at once (TLS on 127.0.0.1), reported as median and p99 in microseconds.
#include "fakes/FakeRecognizerServer.h"
#include "platform/InMemoryWebSocket.h"
#include "platform/linux/QtWebSocket.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"
#include "providers/RealtimeEventMessage.h"
#include "support/BenchmarkPercentiles.h"
#include "support/EventLoop.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The same 4,096-byte packet is used in every benchmark, so the byte rates and latencies can be
// compared.
const QByteArray kPacket(4096, '\x5a');

// The fetch never contacts a backend. Its grant expires an hour after the wall-clock time it was
// built, so it stays valid for the whole run.
RealtimeSessionFetch fixedGrant(const QString &url)
{
    const RealtimeSessionResponse grant{url, QDateTime::currentSecsSinceEpoch() + 3600, QStringLiteral("qwen"), std::nullopt};
    // Each call returns a copy, so the captured grant is the same for every fetch.
    return [grant](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> { co_return RealtimeSessionResponse(grant); };
}

void BM_AudioAppendEvent(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(audioAppendEvent(kPacket));
    // Reporting iterations × 4,096 bytes gives throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * kPacket.size());
}
BENCHMARK(BM_AudioAppendEvent);

void BM_QwenASRSendAudio(benchmark::State &state)
{
    auto sockets = std::make_shared<InMemoryWebSocketFactory>();
    auto client = QwenASR::create(sockets, fixedGrant(QStringLiteral("wss://127.0.0.1:9/ws/asr/qwen?token=t&t=1")));
    auto connect = start([client](CancellationToken token) { return client->connect({}, token); });
    // The client must open its socket before the scripted session.created and session.updated can
    // answer the handshake, and all of this happens outside the timed loop.
    waitUntil([&] { return sockets->last() != nullptr; });
    sockets->last()->pushToClient(WebSocketMessage::makeText(R"({"type":"session.created"})"));
    sockets->last()->pushToClient(WebSocketMessage::makeText(R"({"type":"session.updated"})"));
    finish(connect).take();
    for (auto _ : state)
        finish(start([client](CancellationToken token) { return client->sendAudio(kPacket, token); })).take();
    state.SetBytesProcessed(state.iterations() * kPacket.size());
    // Disconnecting closes the socket before the client and the factory go out of scope.
    finish(start([client](CancellationToken) { return client->disconnect(); }));
}
BENCHMARK(BM_QwenASRSendAudio);

// A recogniser that answers every client event of interest at once.
struct AtOnceServer {
    FakeRecognizerServer server;
    // The client factory uses the fake server's SSL configuration, so the wss connection is made
    // with real TLS on the local machine.
    std::shared_ptr<QtWebSocketFactory> sockets = std::make_shared<QtWebSocketFactory>(server.clientSslConfiguration());

    AtOnceServer()
    {
        server.onConnection([](FakeRecognizerPeer &peer) { peer.sendText(R"({"type":"session.created"})"); });
        server.onMessage([](FakeRecognizerPeer &peer, const WebSocketMessage &message) {
            // A frame that is not a JSON object gives an empty type and gets no answer.
            const QString type = QJsonDocument::fromJson(message.text.toUtf8()).object().value("type").toString();
            // Each client event that a stop or finishTurn waits for is answered at once, so the
            // measured time contains no server-side delay.
            if (type == "session.update") {
                peer.sendText(R"({"type":"session.updated"})");
            } else if (type == "session.finish") {
                peer.sendText(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Hello there."})");
                peer.sendText(R"({"type":"session.finished"})");
            } else if (type == "input_audio_buffer.commit") {
                peer.sendText(R"({"type":"input_audio_buffer.committed"})");
                peer.sendText(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"hallo"})");
            } else if (type == "response.create") {
                peer.sendText(R"({"type":"response.text.done","text":"Hello there."})");
                peer.sendText(R"({"type":"response.done","response":{"status":"completed"}})");
            }
        });
    }
};

void BM_QwenASRStopToText(benchmark::State &state)
{
    AtOnceServer fake;
    auto client = QwenASR::create(fake.sockets, fixedGrant(fake.server.url(QStringLiteral("/ws/asr/qwen?token=t&t=1"))));
    std::vector<double> samplesUs;
    for (auto _ : state) {
        // Connect and the audio send happen with timing paused, so only the stop is counted; its
        // time is also sampled with steady_clock for the percentiles.
        state.PauseTiming();
        finish(start([client](CancellationToken token) { return client->connect({}, token); })).take();
        finish(start([client](CancellationToken token) { return client->sendAudio(kPacket, token); })).take();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const QString text = finish(start([client](CancellationToken token) { return client->stop(token); })).take();
        // Each sample is the stop's duration in microseconds.
        samplesUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        benchmark::DoNotOptimize(text);
    }
    // The samples are reported as median and p99.
    reportPercentiles(state, std::move(samplesUs), "us");
}
// A fixed 50 iterations keeps the sample count the same on every run, since each iteration also
// needs a full connect.
BENCHMARK(BM_QwenASRStopToText)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_QwenOmniFinishTurnToText(benchmark::State &state)
{
    AtOnceServer fake;
    auto client = QwenOmni::create(fake.sockets, fixedGrant(fake.server.url(QStringLiteral("/ws/omni?token=t&t=1"))));
    std::vector<double> samplesUs;
    for (auto _ : state) {
        state.PauseTiming();
        // Each timed turn gets a fresh connect and one packet of audio before finishTurn is
        // measured.
        finish(start([client](CancellationToken token) { return client->connect(QStringLiteral("Polish."), token); })).take();
        finish(start([client](CancellationToken token) { return client->feedAudio(kPacket, token); })).take();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const QString text =
            finish(start([client](CancellationToken token) { return client->finishTurn(std::nullopt, token); })).take();
        samplesUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        benchmark::DoNotOptimize(text);
    }
    reportPercentiles(state, std::move(samplesUs), "us");
}
BENCHMARK(BM_QwenOmniFinishTurnToText)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace
