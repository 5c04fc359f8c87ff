// The "qwen-realtime-v1" protocol as pure functions: the client events QwenASR sends and the
// reading of the server's stream events into the utterance's transcript. QwenASR owns the
// socket and the waiters; everything here is testable without either.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "platform/WebSocket.h"

namespace Velmo {

// The session settings, sent once after "session.created" (fixed event id).
WebSocketMessage qwenSessionUpdateEvent();

// The transcript of one utterance as the server's events build it.
struct QwenTranscript {
    QStringList completedTranscripts; // completed segments, in arrival order, untrimmed
    QString currentPartial;           // the segment being recognised

    // The segments joined with nothing between them, then the partial, trimmed at both ends.
    QString finalText() const;
};

// What one stream event asks of the client.
struct QwenStreamEventEffect {
    enum class Kind {
        none,     // nothing beyond the transcript update, if any
        failed,   // a server error: `errorMessage` is the full message to store
        finished, // "session.finished"
    };
    Kind kind = Kind::none;
    QString errorMessage;
};

// Applies one parsed stream event to `transcript`.
QwenStreamEventEffect applyQwenStreamEvent(QwenTranscript &transcript, const QJsonObject &event);

} // namespace Velmo
