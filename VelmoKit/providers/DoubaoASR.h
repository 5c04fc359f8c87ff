// The classic recogniser speaking "doubao-binary-v1": one connection per utterance
// (handshake, gzip audio frames, a final empty frame, results until the last one). It
// publishes partial transcripts while the user speaks. Created, seeded with a grant and
// kept by the provider manager; driven by the session driver. Every operation and every
// received frame runs on the client's own serial executor.
#pragma once

#include "providers/ConnectionGeneration.h"
#include "providers/RealtimeASRClient.h"
#include "providers/RecognizerState.h"

#include <QJsonObject>

#include <optional>

namespace Velmo {

class DoubaoASR final : public RealtimeASRClient<DoubaoASR> {
public:

    // Every send and the handshake receive; the wait for the last result after stop.
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t finalizationTimeoutSeconds = 8;

    // create(sockets, fetchSession or backend, clock) comes from RealtimeClient.
    ~DoubaoASR() override;

    // What this client asks the backend for: a classic recogniser speaking its protocol.
    static RealtimeSessionRequest sessionRequest();

    QString name() const override { return QStringLiteral("doubao"); }

private:
    friend RealtimeClient<DoubaoASR>;
    friend RealtimeASRClient<DoubaoASR>;
    DoubaoASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // Everything below runs on m_executor.
    QCoro::Task<PartialTranscriptStream> connectHere(PartialTextCallback onPartial, CancellationToken token);
    QCoro::Task<void> sendAudioHere(QByteArray packet, CancellationToken token);
    QCoro::Task<QString> stopHere(CancellationToken token);
    QCoro::Task<QString> stopSteps(CancellationToken token);
    void disconnectHere();
    void disconnectIfCurrent(qint64 generation);

    QCoro::Task<void> sendHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token);
    QCoro::Task<void> receiveHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token);
    QCoro::Task<void> sendAudioFrame(std::shared_ptr<WebSocket> socket, QByteArray pcm, bool last,
                                     CancellationToken token);
    PartialTranscriptStream openPartialTranscriptStream(const std::shared_ptr<WebSocket> &socket);
    void armReceive(const std::shared_ptr<WebSocket> &socket);
    void handleReceive(std::exception_ptr error, const WebSocketMessage &message, const std::shared_ptr<WebSocket> &socket);
    void handleServerFrame(const QByteArray &frame);
    void handleErrorFrame(const QString &errorText);
    void handleResultPayload(const QJsonObject &payload);
    void finish(std::exception_ptr error);
    QCoro::Task<void> waitForFinalWithTimeout(std::uint64_t seconds, CancellationToken token);
    void finalizationTimedOut(std::uint64_t seconds);
    QString transcript() const;

    RecognizerState m_state = RecognizerState::idle;
    std::shared_ptr<WebSocket> m_webSocketTask;
    ConnectionGeneration m_connectionGeneration;
    QString m_fullTranscript;
    QString m_currentSentence;
    PartialTextCallback m_partialCallback;
    PartialTranscriptContinuation m_streamContinuation;
    std::optional<Waiter<void>> m_finalContinuation;
    bool m_finalEventReceived = false;
    std::exception_ptr m_terminalError;
};

} // namespace Velmo
