/*
 * Converts between WebSocket frames and JSON event objects for the realtime protocols. Incoming
 * text or binary frames become UTF-8 bytes that must parse as a JSON object. Typed readers
 * collapse missing or wrongly typed values into none or the empty text. Outgoing events are
 * serialised as compact text frames with a fresh or given event id. The handshake checks turn the
 * first events into success, a skip or a VelmoError.
 */
#include "providers/RealtimeEventMessage.h"

#include "foundation/VelmoError.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QUuid>

namespace Velmo {

QJsonObject parseRealtimeEventMessage(const WebSocketMessage &message)
{
    QByteArray utf8;
    switch (message.type) {
    case WebSocketMessage::Type::Text:
        utf8 = message.text.toUtf8();
        break;
    case WebSocketMessage::Type::Binary: {
        // Stateless: each frame is decoded on its own, with no state carried over from an earlier
        // frame.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(message.data);
        if (decoder.hasError())
            throw VelmoError::asrFailed(QStringLiteral("Non-UTF8 WebSocket message"));
        // Binary frames are decoded only to check their UTF-8, then fed as bytes to the same parse
        // as text frames.
        utf8 = decoded.toUtf8();
        break;
    }
    default:
        throw VelmoError::asrFailed(QStringLiteral("Unknown WebSocket message type"));
    }
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(utf8, &error);
    // Valid JSON that is an array or a scalar is rejected too, because only an object counts as an
    // event.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw VelmoError::asrFailed(QStringLiteral("Invalid JSON in WebSocket message"));
    return document.object();
}

QString newRealtimeEventId()
{
    // The result is "event_" followed by 36 characters: upper-case hex digits in 8-4-4-4-12 groups
    // joined by hyphens.
    return QStringLiteral("event_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> jsonText(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    // A number, bool or null at `key` yields none, not its text form.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString jsonTextOrEmpty(const QJsonObject &object, const QString &key)
{
    return jsonText(object, key).value_or(QString());
}

QString realtimeEventType(const QJsonObject &event)
{
    return jsonTextOrEmpty(event, QStringLiteral("type"));
}

std::optional<QString> realtimeErrorMessage(const QJsonObject &event)
{
    const auto error = event.value(QStringLiteral("error"));
    // An "error" that is a string rather than an object also yields none.
    if (!error.isObject())
        return std::nullopt;
    return jsonText(error.toObject(), QStringLiteral("message"));
}

WebSocketMessage realtimeEvent(const QString &type, const QJsonObject &fields, const QString &eventId)
{
    QJsonObject event = fields;
    // The fields are copied first and the two keys inserted after, so any "event_id" or "type" in
    // `fields` is overwritten.
    event.insert(QStringLiteral("event_id"), eventId);
    event.insert(QStringLiteral("type"), type);
    return WebSocketMessage::makeText(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

WebSocketMessage audioAppendEvent(const QByteArray &audio)
{
    // Built by hand: this runs once per 4,096-byte packet, and Base64 and the event id need
    // no JSON escaping.
    QString text;
    // The Base64 length is 4 characters per started 3 bytes; for example, 4,096 bytes give (4098 /
    // 3) * 4 = 5,464.
    text.reserve(96 + (audio.size() + 2) / 3 * 4);
    text += QStringLiteral("{\"event_id\":\"");
    text += newRealtimeEventId();
    text += QStringLiteral("\",\"type\":\"input_audio_buffer.append\",\"audio\":\"");
    // Base64 output is plain ASCII, so the Latin-1 conversion is exact.
    text += QLatin1String(audio.toBase64());
    text += QStringLiteral("\"}");
    return WebSocketMessage::makeText(std::move(text));
}

void checkSessionCreated(const QJsonObject &event, const QString &client)
{
    const QString type = realtimeEventType(event);
    // The error check comes first so that a server error surfaces its own message, not the type
    // mismatch.
    if (type == QLatin1String("error"))
        throw VelmoError::asrFailed(client + QStringLiteral(" error: ")
                                    + realtimeErrorMessage(event).value_or(QStringLiteral("Unknown error")));
    if (type != QLatin1String("session.created"))
        throw VelmoError::asrFailed(QStringLiteral("Expected session.created, got: ") + type);
}

bool checkSessionUpdated(const QJsonObject &event, const QString &client)
{
    const QString type = realtimeEventType(event);
    if (type == QLatin1String("error"))
        throw VelmoError::asrFailed(client + QStringLiteral(" session update error: ")
                                    + realtimeErrorMessage(event).value_or(QStringLiteral("Unknown error")));
    // Any other type, including a missing one, gives false so the caller reads the next event.
    return type == QLatin1String("session.updated");
}

} // namespace Velmo
