// The classic-path recogniser for "qwen-realtime-v1" (JSON events). The provider manager
// creates and seeds it; the session driver connects it for one utterance, feeds it audio
// packets and asks it for the final transcript. It publishes no partial texts.
// Every operation and every received event runs on the client's own serial executor;
// callers may call from any executor.
#pragma once

#include "foundation/Waiter.h"
#include "providers/ConnectionGeneration.h"
#include "providers/QwenRealtimeEvents.h"
#include "providers/RealtimeASRClient.h"
#include "providers/RecognizerState.h"

#include <memory>
#include <optional>

namespace Velmo {

class QwenASR final : public RealtimeASRClient<QwenASR> {
public:
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t finalizationTimeoutSeconds = 8;

    // create(sockets, fetchSession or backend, clock) comes from RealtimeClient.
    ~QwenASR() override;

    // What this client asks the backend for: a classic recogniser speaking its protocol.
    static RealtimeSessionRequest sessionRequest();

    QString name() const override { return QStringLiteral("qwen"); }

private:
    friend RealtimeClient<QwenASR>;
    friend RealtimeASRClient<QwenASR>;
    QwenASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // The operations themselves, on the executor.
    QCoro::Task<PartialTranscriptStream> connectHere(PartialTextCallback onPartial, CancellationToken token);
    QCoro::Task<void> sendAudioHere(QByteArray packet, CancellationToken token);
    QCoro::Task<QString> stopHere(CancellationToken token);
    void disconnectHere();
    // Disconnects unless a disconnect or connect has moved past `generation` meanwhile: a
    // late failure of an older operation must not tear down a newer connection.
    void disconnectIfCurrent(qint64 generation);

    QCoro::Task<void> sendEvent(std::shared_ptr<WebSocket> socket, QString type, CancellationToken token);
    QCoro::Task<void> waitForFinalWithTimeout(std::uint64_t seconds, CancellationToken token);

    void armReceive(const std::shared_ptr<WebSocket> &socket);
    void handleReceive(std::exception_ptr error, const WebSocketMessage &message, const std::shared_ptr<WebSocket> &socket);
    void handleEvent(const QJsonObject &event);
    void finish(std::exception_ptr error);
    void finalizationTimedOut(std::uint64_t seconds);

    // Fields of the connection, touched only on m_executor.
    RecognizerState m_state = RecognizerState::idle;
    std::shared_ptr<WebSocket> m_webSocketTask;
    ConnectionGeneration m_connectionGeneration;
    QwenTranscript m_transcript; // completedTranscripts and currentPartial
    PartialTextCallback m_partialCallback; // kept for the connection, never called
    PartialTranscriptContinuation m_streamContinuation;
    std::optional<Waiter<void>> m_finalContinuation;
    bool m_finalEventReceived = false;
    std::exception_ptr m_terminalError;
};

} // namespace Velmo
