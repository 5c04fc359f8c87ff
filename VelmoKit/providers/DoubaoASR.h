// The classic recogniser speaking "doubao-binary-v1": one connection per utterance
// (handshake, gzip audio frames, a final empty frame, results until the last one). It
// publishes partial transcripts while the user speaks. Created, seeded with a grant and
// kept by the provider manager; driven by the session driver. Every operation and every
// received frame runs on the client's own serial executor; the utterance's life is
// RealtimeASRClient's, the protocol steps are here.
#pragma once

#include "providers/RealtimeASRClient.h"

#include <QJsonObject>

namespace Velmo {

class DoubaoASR final : public RealtimeASRClient<DoubaoASR> {
public:
    // Every send and the handshake receive; the wait for the last result after stop.
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t finalizationTimeoutSeconds = 8;

    // create(sockets, fetchSession or backend, clock) comes from RealtimeClient.

    // What this client asks the backend for: a classic recogniser speaking its protocol.
    static RealtimeSessionRequest sessionRequest();

    QString name() const override { return QStringLiteral("doubao"); }

private:
    friend RealtimeClient<DoubaoASR>;
    friend RealtimeASRClient<DoubaoASR>;
    DoubaoASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // The protocol steps (see RealtimeASRClient), on the executor.
    static QString label() { return QStringLiteral("Doubao ASR"); }
    WebSocketRequest socketRequest(const RealtimeSessionResponse &grant) const;
    QCoro::Task<void> handshake(std::shared_ptr<WebSocket> socket, CancellationToken token);
    QCoro::Task<void> sendAudioPacket(std::shared_ptr<WebSocket> socket, QByteArray packet, CancellationToken token);
    QCoro::Task<void> sendEndOfAudio(std::shared_ptr<WebSocket> socket, CancellationToken token);
    void handleMessage(const WebSocketMessage &message);
    void clearTranscript();
    QString transcript() const;

    QCoro::Task<void> receiveHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token);
    QCoro::Task<void> sendAudioFrame(std::shared_ptr<WebSocket> socket, QByteArray pcm, bool last,
                                     CancellationToken token);
    void handleResultPayload(const QJsonObject &payload);

    QString m_fullTranscript;
    QString m_currentSentence;
};

} // namespace Velmo
