// The JSON-event wire layer shared by the two JSON recogniser protocols ("qwen-realtime-v1"
// and "qwen-omni-realtime-v1"): reading one server message into a JSON object, reading
// typed fields out of it, and writing client events as compact text frames. Pure functions.
#pragma once

#include "platform/WebSocket.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmo {

// One server message as a JSON object. Text frames are taken as they are; binary frames
// must hold valid UTF-8. Throws VelmoError::asrFailed with "Non-UTF8 WebSocket message",
// "Unknown WebSocket message type" or "Invalid JSON in WebSocket message".
QJsonObject parseRealtimeEventMessage(const WebSocketMessage &message);

// "event_" followed by a fresh upper-case UUID.
QString newRealtimeEventId();

// The event's "type"; the empty text when it is missing or not text.
QString realtimeEventType(const QJsonObject &event);

// The text at `key`; none when it is missing or not text.
std::optional<QString> jsonText(const QJsonObject &object, const QString &key);

// The text at `key`, or the empty text.
QString jsonTextOrEmpty(const QJsonObject &object, const QString &key);

// "error" -> "message" of an error event; none when either is missing or of another type.
std::optional<QString> realtimeErrorMessage(const QJsonObject &event);

// A client event: "event_id", "type" and `fields`, as one compact UTF-8 text frame.
WebSocketMessage realtimeEvent(const QString &type, const QJsonObject &fields = {},
                               const QString &eventId = newRealtimeEventId());

// "input_audio_buffer.append" carrying `audio` in standard Base64 with padding.
WebSocketMessage audioAppendEvent(const QByteArray &audio);

// The first handshake read: succeeds on "session.created". An "error" event fails with
// "<client> error: <message>" ("Unknown error" when absent); any other type with
// "Expected session.created, got: <type>". `client` is "Qwen ASR" or "Qwen Omni".
void checkSessionCreated(const QJsonObject &event, const QString &client);

// One read of the wait for "session.updated": true once it has come; false for any event
// to skip; an "error" event fails with "<client> session update error: <message>".
bool checkSessionUpdated(const QJsonObject &event, const QString &client);

} // namespace Velmo
