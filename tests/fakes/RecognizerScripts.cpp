/*
 * Plays a scripted recogniser on a FakeRecognizerServer by installing connection and message
 * handlers; the destructor removes them so the server never calls into a destroyed script.
 * Messages are dispatched by protocol: binary Doubao frames go to onDoubaoFrame, and JSON events
 * of the two Qwen protocols go to onJsonEvent. Both gather the client's audio into m_audio, hand
 * out the test's partials one at a time per peer through nextPartial, and reply with the final
 * transcript when the client ends its audio. The omni protocol also records instructions and
 * answers response.create with a streamed answer, and refuseSetup makes the setup step fail with a
 * fixed refusal message.
 */
#include "fakes/RecognizerScripts.h"

#include "fakes/DoubaoServerFrames.h"
#include "providers/DoubaoFrame.h"
#include "providers/Gzip.h"
#include "providers/RealtimeEventMessage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Velmo::Testing {

namespace {

const char *const kRefusal = "access denied for this token";

void send(FakeRecognizerPeer &peer, const QString &type, const QJsonObject &fields = {})
{
    peer.sendText(realtimeEvent(type, fields).text);
}

void sendError(FakeRecognizerPeer &peer)
{
    send(peer, QStringLiteral("error"),
         {{QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), QStringLiteral("invalid_request_error")},
                                                {QStringLiteral("message"), QLatin1String(kRefusal)}}}});
}

// The PCM of a client audio frame: header, big-endian size, then the payload, gzipped
// unless the header says it is not compressed (the empty final frame). A payload that does
// not inflate is left out, so that the test sees it missing from audio().
QByteArray doubaoAudio(const QByteArray &frame)
{
    // Bytes 4 to 7 hold the payload size; a frame too short to hold it, or one with a size of 0,
    // adds no audio.
    const auto size = readBigEndianUInt32(frame, 4);
    if (!size || *size == 0)
        return {};
    const QByteArray payload = frame.mid(8, *size);
    // Only 0x1 in the low four bits of byte 2 is treated as gzip; any other value passes the
    // payload through as it is.
    if ((quint8(frame.at(2)) & 0x0F) != 0x1)
        return payload;
    try {
        return gzipDecompress(payload);
    } catch (...) {
        return {};
    }
}

// A client event; anything unreadable reads as an event of no type, which is ignored.
QJsonObject eventOf(const WebSocketMessage &message)
{
    // Binary messages are parsed as JSON as well; invalid JSON or a non-object document gives an
    // empty object.
    return QJsonDocument::fromJson(message.isText() ? message.text.toUtf8() : message.data).object();
}

QString textAt(const QJsonObject &object, const char *key)
{
    return jsonTextOrEmpty(object, QLatin1String(key));
}

} // namespace

RecognizerScript::RecognizerScript(FakeRecognizerServer &server, Protocol protocol)
    : m_server(server)
    , m_protocol(protocol)
{
    m_server.onConnection([this](FakeRecognizerPeer &peer) { onConnection(peer); });
    m_server.onMessage([this](FakeRecognizerPeer &peer, const WebSocketMessage &message) { onMessage(peer, message); });
}

RecognizerScript::~RecognizerScript()
{
    m_server.onConnection({});
    m_server.onMessage({});
}

void RecognizerScript::onConnection(FakeRecognizerPeer &peer)
{
    // The JSON-event services speak first; the binary one waits for the handshake.
    if (m_protocol != Protocol::doubao)
        send(peer, QStringLiteral("session.created"));
}

void RecognizerScript::onMessage(FakeRecognizerPeer &peer, const WebSocketMessage &message)
{
    switch (m_protocol) {
    case Protocol::doubao:
        if (!message.isText())
            onDoubaoFrame(peer, message.data);
        break;
    case Protocol::qwen:
    case Protocol::qwenOmni:
        onJsonEvent(peer, eventOf(message));
        break;
    }
}

std::optional<QString> RecognizerScript::nextPartial(const FakeRecognizerPeer &peer)
{
    // operator[] starts each new peer at 0, so every connection replays the partials from the
    // first. With two partials, the third audio message of a peer gets none.
    int &sent = m_partialsSent[&peer];
    if (sent >= partials.size())
        return std::nullopt;
    return partials.at(sent++);
}

// --- doubao-binary-v1 ------------------------------------------------------------------

void RecognizerScript::onDoubaoFrame(FakeRecognizerPeer &peer, const QByteArray &frame)
{
    namespace Server = DoubaoServer;
    switch (Server::messageType(frame)) {
    case DoubaoFrame::fullClientRequest:
        peer.sendBinary(refuseSetup ? Server::error(kRefusal) : Server::handshakeAccepted());
        break;
    case DoubaoFrame::audioOnlyRequest:
        m_audio += doubaoAudio(frame);
        // The last-frame flag in byte 1 ends the stream: the final transcript is sent instead of a
        // partial.
        if (quint8(frame.at(1)) & DoubaoFrame::lastFlag)
            peer.sendBinary(Server::result(transcript, true, true));
        else if (const auto partial = nextPartial(peer))
            peer.sendBinary(Server::result(*partial));
        break;
    default:
        break;
    }
}

// --- qwen-realtime-v1 and qwen-omni-realtime-v1 ----------------------------------------

void RecognizerScript::onJsonEvent(FakeRecognizerPeer &peer, const QJsonObject &event)
{
    const QString type = realtimeEventType(event);
    const bool omni = m_protocol == Protocol::qwenOmni;
    if (type == QLatin1String("session.update")) {
        // Only omni keeps the session instructions, and a later update overwrites earlier ones.
        if (omni)
            m_instructions = textAt(event.value(QStringLiteral("session")).toObject(), "instructions");
        // With refuseSetup the error replaces session.updated, so the client sees its setup
        // refused.
        if (refuseSetup)
            sendError(peer);
        else
            send(peer, QStringLiteral("session.updated"));
    } else if (type == QLatin1String("input_audio_buffer.append")) {
        m_audio += QByteArray::fromBase64(textAt(event, "audio").toLatin1());
        // Omni never sends partials, so its audio does not use up the partial list.
        if (const auto partial = omni ? std::nullopt : nextPartial(peer))
            send(peer, QStringLiteral("conversation.item.input_audio_transcription.text"),
                 {{QStringLiteral("text"), *partial}, {QStringLiteral("stash"), QString()}});
    } else if (type == QLatin1String("input_audio_buffer.commit")) {
        // Omni falls back to the scripted answer when no transcript is set: with an empty
        // transcript and the answer "hi", the completed transcript is "hi".
        const QString heard = omni && transcript.isEmpty() ? answer : transcript;
        send(peer, QStringLiteral("input_audio_buffer.committed"));
        send(peer, QStringLiteral("conversation.item.input_audio_transcription.completed"),
             {{QStringLiteral("transcript"), heard}});
    } else if (type == QLatin1String("session.finish")) {
        send(peer, QStringLiteral("session.finished"));
    } else if (type == QLatin1String("response.create")) {
        // Each response.create appends, so a test can check the instructions of every response in
        // order.
        m_responseInstructions << textAt(event.value(QStringLiteral("response")).toObject(), "instructions");
        sendAnswer(peer);
    }
}

// The omni model's response, streamed and then complete.
void RecognizerScript::sendAnswer(FakeRecognizerPeer &peer)
{
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), answer}};
    const QJsonObject response{
        {QStringLiteral("status"), QStringLiteral("completed")},
        {QStringLiteral("output"), QJsonArray{QJsonObject{{QStringLiteral("content"), QJsonArray{content}}}}},
    };
    send(peer, QStringLiteral("response.created"));
    send(peer, QStringLiteral("response.text.delta"), {{QStringLiteral("delta"), answer}});
    send(peer, QStringLiteral("response.text.done"), {{QStringLiteral("text"), answer}});
    // The final event repeats the answer inside a completed response's output content, after the
    // streamed delta and done events.
    send(peer, QStringLiteral("response.done"), {{QStringLiteral("response"), response}});
}

} // namespace Velmo::Testing
