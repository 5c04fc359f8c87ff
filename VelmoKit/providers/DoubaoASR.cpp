/*
 * Supplies the protocol steps for the utterance RealtimeASRClient runs: the socket request built
 * from a grant, a handshake that sends the options frame and waits for the server's answer, one
 * audio frame per packet plus an empty last frame at stop, and the reading of every received
 * message. Framing and parsing are left to DoubaoFrame. This file maps their outcomes onto the
 * base class's publishPartial, finalResultArrived and failUtterance.
 */
#include "providers/DoubaoASR.h"

#include "core/WebSocketTimeouts.h"
#include "foundation/VelmoError.h"
#include "providers/DoubaoFrame.h"

#include <QUuid>

namespace Velmo {

namespace {

WebSocketMessage binary(QByteArray frame)
{
    // Every frame this client sends goes out as a binary message.
    return WebSocketMessage::makeBinary(std::move(frame));
}

} // namespace

DoubaoASR::DoubaoASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock)
    : RealtimeASRClient(QStringLiteral("Velmo.DoubaoASR"), std::move(sockets), std::move(fetchSession), clock)
{
}

RealtimeSessionRequest DoubaoASR::sessionRequest()
{
    return {QStringLiteral("classic_asr"), {QStringLiteral("doubao-binary-v1")}};
}

// --- Connect ---------------------------------------------------------------------------

WebSocketRequest DoubaoASR::socketRequest(const RealtimeSessionResponse &grant) const
{
    // Each socket request gets a new identifier, a UUID in upper case without braces, sent in the
    // X-Api-Connect-Id header.
    const QByteArray connectionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    WebSocketRequest request;
    request.url = grant.validatedWebSocketURL(QStringLiteral("doubao"), QStringLiteral("/ws/asr/doubao"));
    request.headers = {{"X-Api-Connect-Id", connectionId}};
    // The socket's own timeout is 60 seconds, apart from the messageTimeoutSeconds (10) on each
    // send and receive.
    request.timeout = std::chrono::seconds(60);
    return request;
}

QCoro::Task<void> DoubaoASR::handshake(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    // The options frame must go out before the answer is awaited; send and receive each time out
    // on their own.
    co_await sendWithTimeout(binary(DoubaoFrame::handshake()), socket, messageTimeoutSeconds,
                             QStringLiteral("Doubao ASR handshake send"), token, m_clock);
    co_await receiveHandshake(socket, token);
}

QCoro::Task<void> DoubaoASR::receiveHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    const WebSocketMessage reply = co_await receiveWithTimeout(socket, messageTimeoutSeconds,
                                                               QStringLiteral("Doubao ASR handshake"), token, m_clock);
    if (reply.isText())
        throw VelmoError::asrFailed(QStringLiteral("Unexpected handshake message format"));
    // This check comes first because messageType reads byte 1 and needs at least a 4-byte header.
    if (reply.data.size() < 4)
        throw VelmoError::asrFailed(QStringLiteral("Invalid Doubao handshake response"));
    const quint8 type = DoubaoFrame::messageType(reply.data);
    if (type == DoubaoFrame::fullServerResponse)
        co_return;
    if (type == DoubaoFrame::errorMessage)
        throw VelmoError::asrFailed(QStringLiteral("Doubao ASR handshake failed"));
    // The type is printed in hexadecimal, so type 2 reads "0x2".
    throw VelmoError::asrFailed(QStringLiteral("Unexpected handshake message type: 0x") + QString::number(type, 16));
}

// --- Audio -----------------------------------------------------------------------------

QCoro::Task<void> DoubaoASR::sendAudioPacket(std::shared_ptr<WebSocket> socket, QByteArray packet,
                                             CancellationToken token)
{
    co_await sendAudioFrame(std::move(socket), std::move(packet), false, token);
}

QCoro::Task<void> DoubaoASR::sendEndOfAudio(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    // End of audio is empty PCM with the last flag set, which DoubaoFrame::audio sends
    // uncompressed with size 0.
    co_await sendAudioFrame(std::move(socket), {}, true, token);
}

QCoro::Task<void> DoubaoASR::sendAudioFrame(std::shared_ptr<WebSocket> socket, QByteArray pcm, bool last,
                                            CancellationToken token)
{
    // The label names the step that timed out or failed.
    const QString label = last ? QStringLiteral("Doubao ASR final audio send") : QStringLiteral("Doubao ASR audio send");
    co_await sendWithTimeout(binary(DoubaoFrame::audio(pcm, last)), socket, messageTimeoutSeconds, label, token, m_clock);
}

// --- Results ---------------------------------------------------------------------------

void DoubaoASR::handleMessage(const WebSocketMessage &message)
{
    // A text message is read as its UTF-8 bytes, through the same frame parser as a binary one.
    const auto read = DoubaoFrame::read(message.isText() ? message.text.toUtf8() : message.data);
    switch (read.kind) {
    case DoubaoFrame::ServerFrame::Kind::result:
        handleResultPayload(read.result);
        // The last result's text is published before the utterance is finished, so the final
        // transcript includes it.
        if (read.isLast)
            finalResultArrived();
        break;
    case DoubaoFrame::ServerFrame::Kind::lastOnly:
        // A last flag without a payload finishes with the transcript collected so far.
        finalResultArrived();
        break;
    case DoubaoFrame::ServerFrame::Kind::error:
        failUtterance(std::make_exception_ptr(VelmoError::asrFailed(read.errorText)));
        break;
    // Frames that are malformed, truncated or of other types end up here and are ignored, so they
    // never fail the utterance.
    case DoubaoFrame::ServerFrame::Kind::nothing:
        break;
    }
}

void DoubaoASR::handleResultPayload(const QJsonObject &payload)
{
    const auto text = DoubaoFrame::resultText(payload);
    // A payload without a string result.text leaves the transcript as it was.
    if (!text)
        return;
    // Every result carries the whole transcript so far.
    m_fullTranscript = *text;
    m_currentSentence.clear();
    publishPartial(transcript());
}

void DoubaoASR::clearTranscript()
{
    m_fullTranscript.clear();
    m_currentSentence.clear();
}

QString DoubaoASR::transcript() const
{
    // The concatenation is trimmed: " hello " gives "hello".
    return (m_fullTranscript + m_currentSentence).trimmed();
}

} // namespace Velmo
