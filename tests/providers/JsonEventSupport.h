// Helpers for the JSON-event recogniser tests: server events from JSON text, the client's
// sent events read back, and grants for the fake endpoints.
#pragma once

#include "core/Cancellation.h"
#include "core/Outcome.h"
#include "core/RealtimeSession.h"
#include "core/VelmoError.h"
#include "platform/InMemoryWebSocket.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace Velmo::Testing {

inline WebSocketMessage serverEvent(const char *json)
{
    return WebSocketMessage::makeText(QString::fromUtf8(json));
}

inline QJsonObject eventObject(const WebSocketMessage &message)
{
    return QJsonDocument::fromJson(message.isText() ? message.text.toUtf8() : message.data).object();
}

inline QStringList eventTypes(const std::vector<WebSocketMessage> &messages)
{
    QStringList types;
    for (const auto &message : messages)
        types << eventObject(message).value(QStringLiteral("type")).toString();
    return types;
}

inline QStringList sentTypes(const InMemoryWebSocket &socket)
{
    return eventTypes(socket.sentMessages());
}

inline RealtimeSessionResponse grantFor(const QString &url, qint64 expiresAt, const QString &provider = QStringLiteral("qwen"))
{
    return {url, expiresAt, provider, std::nullopt};
}

// "ok" for success, the VelmoError message, "cancelled", or "other: <what>".
template<class T>
std::string describe(const Outcome<T> &outcome)
{
    if (outcome.isSuccess())
        return "ok";
    try {
        std::rethrow_exception(outcome.error());
    } catch (const VelmoError &error) {
        return error.message().toStdString();
    } catch (const CancelledError &) {
        return "cancelled";
    } catch (const std::exception &error) {
        return std::string("other: ") + error.what();
    }
}

} // namespace Velmo::Testing
