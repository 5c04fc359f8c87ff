// The records of a recogniser session grant: the request posted to "/api/realtime/session"
// and the backend's answer (a WebSocket URL carrying its own token, with an expiry). The
// provider manager and the recogniser clients build the request and hold the grant.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Velmo {

struct RealtimeSessionRequest {
    // "classic_asr" (a recogniser returning a transcript) or "dira_mode" (the omni model).
    QString purpose;
    // Wire protocols the client speaks, in the sender's order ("doubao-binary-v1", ...).
    QStringList supports;

    QJsonObject toJson() const;

    bool operator==(const RealtimeSessionRequest &) const = default;
};

struct RealtimeSessionResponse {
    QString url;
    qint64 expiresAt = 0; // whole seconds since 1970-01-01 UTC
    QString provider;     // "doubao" or "qwen"
    std::optional<QString> model;

    // Decodes the answer; nullopt when a required key is missing, null or of another type.
    // Unknown keys are ignored.
    static std::optional<RealtimeSessionResponse> fromJson(const QJsonObject &object);

    // The grant's URL once it is known to point at the expected recogniser: the provider
    // must match, the URL must be "wss" with a host, exactly `expectedPath`, and non-empty
    // "token" and "t" query items. Throws VelmoError::asrFailed otherwise.
    QUrl validatedWebSocketURL(const QString &expectedProvider, const QString &expectedPath) const;

    bool operator==(const RealtimeSessionResponse &) const = default;
};

} // namespace Velmo
