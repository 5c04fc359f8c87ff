/*
 * Supplies QwenASR's protocol steps to RealtimeASRClient. It builds the socket request from a
 * grant and runs the session-update handshake. It sends one append event per audio packet, and a
 * commit followed by session.finish to end the audio. Each received message is folded into the
 * transcript, and the result either fails the utterance, signals the final result or changes
 * nothing.
 */
#include "providers/QwenASR.h"

#include "core/WebSocketTimeouts.h"
#include "foundation/VelmoError.h"
#include "providers/RealtimeEventMessage.h"
#include "providers/RealtimeSessionHandshake.h"

namespace Velmo {

RealtimeSessionRequest QwenASR::sessionRequest()
{
    // Names only this client's protocol, where the provider manager's request accepts both classic
    // protocols.
    return {QStringLiteral("classic_asr"), QStringList{QStringLiteral("qwen-realtime-v1")}};
}

QwenASR::QwenASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock)
    : RealtimeASRClient(QStringLiteral("Velmo.QwenASR"), std::move(sockets), std::move(fetchSession), clock)
{
}

// Connection.

WebSocketRequest QwenASR::socketRequest(const RealtimeSessionResponse &grant) const
{
    WebSocketRequest request;
    request.url = grant.validatedWebSocketURL(QStringLiteral("qwen"), QStringLiteral("/ws/asr/qwen"));
    request.headers = {{"OpenAI-Beta", "realtime=v1"}};
    // This socket-level timeout of 60 s is separate from the 10 s allowed for each message send.
    request.timeout = std::chrono::seconds(60);
    return request;
}

QCoro::Task<void> QwenASR::handshake(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    co_await openRealtimeSession(std::move(socket), qwenSessionUpdateEvent(), label(), messageTimeoutSeconds, token,
                                 m_clock);
}

// Audio.

QCoro::Task<void> QwenASR::sendAudioPacket(std::shared_ptr<WebSocket> socket, QByteArray packet, CancellationToken token)
{
    co_await sendWithTimeout(audioAppendEvent(packet), socket, messageTimeoutSeconds, QStringLiteral("Qwen ASR audio send"),
                             token, m_clock);
}

QCoro::Task<void> QwenASR::sendEndOfAudio(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    // The commit is awaited before session.finish goes out, so the two never swap. If the commit
    // fails, finish is not sent.
    co_await sendEvent(socket, QStringLiteral("input_audio_buffer.commit"), token);
    co_await sendEvent(socket, QStringLiteral("session.finish"), token);
}

QCoro::Task<void> QwenASR::sendEvent(std::shared_ptr<WebSocket> socket, QString type, CancellationToken token)
{
    co_await sendWithTimeout(realtimeEvent(type), socket, messageTimeoutSeconds, QStringLiteral("Qwen ASR event send"),
                             token, m_clock);
}

// Receiving.

void QwenASR::handleMessage(const WebSocketMessage &message)
{
    QJsonObject event;
    try {
        // A message that cannot be parsed fails the whole utterance rather than being skipped.
        event = parseRealtimeEventMessage(message);
    } catch (...) {
        failUtterance(std::current_exception());
        return;
    }
    // The transcript state and the event go in; the returned effect alone decides what happens to
    // the utterance.
    const auto effect = applyQwenStreamEvent(m_transcript, event);
    switch (effect.kind) {
    case QwenStreamEventEffect::Kind::failed:
        failUtterance(std::make_exception_ptr(VelmoError::asrFailed(effect.errorMessage)));
        break;
    case QwenStreamEventEffect::Kind::finished:
        finalResultArrived();
        break;
    // Events that only update the transcript, or that it ignores, leave the utterance running.
    case QwenStreamEventEffect::Kind::none:
        break;
    }
}

} // namespace Velmo
