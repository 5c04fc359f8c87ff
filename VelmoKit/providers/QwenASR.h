// The classic-path recogniser for "qwen-realtime-v1" (JSON events). The provider manager
// creates and seeds it; the session driver connects it for one utterance, feeds it audio
// packets and asks it for the final transcript. It publishes no partial texts.
// Every operation and every received event runs on the client's own serial executor;
// callers may call from any executor. The utterance's life is RealtimeASRClient's, the
// protocol steps are here.
#pragma once

#include "providers/QwenRealtimeEvents.h"
#include "providers/RealtimeASRClient.h"

namespace Velmo {

class QwenASR final : public RealtimeASRClient<QwenASR> {
public:
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t finalizationTimeoutSeconds = 8;

    // create(sockets, fetchSession or backend, clock) comes from RealtimeClient.

    // What this client asks the backend for: a classic recogniser speaking its protocol.
    static RealtimeSessionRequest sessionRequest();

    QString name() const override { return QStringLiteral("qwen"); }

private:
    friend RealtimeClient<QwenASR>;
    friend RealtimeASRClient<QwenASR>;
    QwenASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // The protocol steps (see RealtimeASRClient), on the executor.
    static QString label() { return QStringLiteral("Qwen ASR"); }
    WebSocketRequest socketRequest(const RealtimeSessionResponse &grant) const;
    QCoro::Task<void> handshake(std::shared_ptr<WebSocket> socket, CancellationToken token);
    QCoro::Task<void> sendAudioPacket(std::shared_ptr<WebSocket> socket, QByteArray packet, CancellationToken token);
    QCoro::Task<void> sendEndOfAudio(std::shared_ptr<WebSocket> socket, CancellationToken token);
    void handleMessage(const WebSocketMessage &message);
    void clearTranscript() { m_transcript = {}; }
    QString transcript() const { return m_transcript.finalText(); }

    QCoro::Task<void> sendEvent(std::shared_ptr<WebSocket> socket, QString type, CancellationToken token);

    QwenTranscript m_transcript; // completedTranscripts and currentPartial; on the executor
};

} // namespace Velmo
