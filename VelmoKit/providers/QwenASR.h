// The classic-path recogniser for "qwen-realtime-v1" (JSON events). The provider manager
// creates and seeds it; the session driver connects it for one utterance, feeds it audio
// packets and asks it for the final transcript. It publishes no partial texts.
// Every operation and every received event runs on the client's own serial executor;
// callers may call from any executor.
#pragma once

#include "core/Clock.h"
#include "core/RealtimeSession.h"
#include "core/Waiter.h"
#include "platform/WebSocket.h"
#include "providers/ASRProvider.h"
#include "providers/ConnectionGeneration.h"
#include "providers/QwenRealtimeEvents.h"
#include "providers/RealtimeSessionFetch.h"
#include "providers/RecognizerState.h"
#include "providers/SessionGrantCache.h"
#include "providers/SessionSeedable.h"

#include <memory>
#include <optional>

namespace Velmo {

class QwenASR final : public ASRProvider, public SessionSeedable, public std::enable_shared_from_this<QwenASR> {
public:
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t finalizationTimeoutSeconds = 8;

    // `fetchSession` posts this client's grant request (see sessionRequest()).
    static std::shared_ptr<QwenASR> create(std::shared_ptr<IWebSocketFactory> sockets, RealtimeSessionFetch fetchSession,
                                           Clock &clock = Clock::system());
    static std::shared_ptr<QwenASR> create(std::shared_ptr<IWebSocketFactory> sockets, APIClient &backend,
                                           Clock &clock = Clock::system());
    ~QwenASR() override;

    // What this client asks the backend for: a classic recogniser speaking its protocol.
    static RealtimeSessionRequest sessionRequest();

    QString name() const override { return QStringLiteral("qwen"); }
    QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback onPartial, CancellationToken token) override;
    QCoro::Task<void> sendAudio(QByteArray packet, CancellationToken token) override;
    QCoro::Task<QString> stop(CancellationToken token) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> seed(RealtimeSessionResponse session) override;

    // The grant the next connect would use (fetching one when needed).
    QCoro::Task<RealtimeSessionResponse> resolveSessionURL(CancellationToken token);

    const std::shared_ptr<Executor> &executor() const { return m_executor; }

private:
    QwenASR(std::shared_ptr<IWebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // The operations themselves, on the executor.
    QCoro::Task<PartialTranscriptStream> connectHere(PartialTextCallback onPartial, CancellationToken token);
    QCoro::Task<void> sendAudioHere(QByteArray packet, CancellationToken token);
    QCoro::Task<QString> stopHere(CancellationToken token);
    void disconnectHere();
    // Disconnects unless a disconnect or connect has moved past `generation` meanwhile: a
    // late failure of an older operation must not tear down a newer connection.
    void disconnectIfCurrent(qint64 generation);

    QCoro::Task<void> awaitSessionCreated(std::shared_ptr<IWebSocket> socket, CancellationToken token);
    QCoro::Task<void> awaitSessionUpdated(std::shared_ptr<IWebSocket> socket, CancellationToken token);
    QCoro::Task<void> sendEvent(std::shared_ptr<IWebSocket> socket, QString type, CancellationToken token);
    QCoro::Task<void> waitForFinalWithTimeout(std::uint64_t seconds, CancellationToken token);

    void armReceive(const std::shared_ptr<IWebSocket> &socket);
    void handleReceive(std::exception_ptr error, const WebSocketMessage &message, const std::shared_ptr<IWebSocket> &socket);
    void handleEvent(const QJsonObject &event);
    void finish(std::exception_ptr error);
    void finalizationTimedOut(std::uint64_t seconds);

    const std::shared_ptr<Executor> m_executor;
    const std::shared_ptr<IWebSocketFactory> m_sockets;
    Clock &m_clock;

    // Fields of the connection, touched only on m_executor.
    RecognizerState m_state = RecognizerState::idle;
    std::shared_ptr<IWebSocket> m_webSocketTask;
    ConnectionGeneration m_connectionGeneration;
    QwenTranscript m_transcript; // completedTranscripts and currentPartial
    PartialTextCallback m_partialCallback; // kept for the connection, never called
    PartialTranscriptContinuation m_streamContinuation;
    std::optional<Waiter<void>> m_finalContinuation;
    bool m_finalEventReceived = false;
    std::exception_ptr m_terminalError;
    SessionGrantCache<RealtimeSessionResponse> m_grants;
};

} // namespace Velmo
