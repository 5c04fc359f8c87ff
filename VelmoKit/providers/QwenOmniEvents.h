// The "qwen-omni-realtime-v1" protocol as pure functions: the client events QwenOmni sends,
// the readers of "response.done", and the turn's result rules applied event by event.
// QwenOmni owns the socket and the waiters and carries out the effect each event asks for.
#pragma once

#include "foundation/VelmoError.h"
#include "platform/WebSocket.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmo {

// The session settings sent during connect, with the session's own instructions.
WebSocketMessage omniSessionUpdateEvent(const QString &instructions);

// "response.create"; with an override instruction it carries a "response" object.
WebSocketMessage omniResponseCreateEvent(const std::optional<QString> &overrideInstruction);

// Readers of a "response.done" event.
std::optional<QString> responseOutputText(const QJsonObject &event);
std::optional<QString> responseStatus(const QJsonObject &event);
QString responseFailureReason(const QJsonObject &event);

// The per-connection turn fields that the server's events change.
struct OmniTurnState {
    qint64 deltaByteCount = 0;
    bool inputTranscriptCompleted = false;
    QString inputTranscriptText;
    QString resultText;
    bool currentTurnUsedOverride = false;
    bool currentTurnHadResponseProgress = false;
    bool fallbackAttempted = false;

    // The transcript of the committed speech came back blank.
    bool hasEmptyInputTranscript() const;
    // A blank input transcript keeps the result empty whatever the model wrote.
    void setResultText(const QString &text);
};

// What the client must do after one event.
struct OmniEventEffect {
    enum class Kind {
        none,
        completeCommit,           // "input_audio_buffer.committed"
        failCommit,               // `error`, also stored as the terminal error
        resumeTranscript,         // `transcript` (none: the transcript failed)
        startFallback,            // resend "response.create" without the override
        failTurn,                 // `error`, also stored as the terminal error
        completeTurn,             // complete the final waiter with resultText
    };
    Kind kind = Kind::none;
    std::optional<VelmoError> error;
    std::optional<QString> transcript;
};

// What the client is doing when an event arrives.
struct OmniEventContext {
    bool stopping = false;      // the turn is ending (state stopping)
    bool commitAwaited = false; // a commit waiter is present
};

OmniEventEffect applyOmniEvent(OmniTurnState &turn, const QJsonObject &event, OmniEventContext context);

} // namespace Velmo
