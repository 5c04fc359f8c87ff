/*
 * Builds the fixed session-settings event and folds server stream events into one utterance's
 * transcript. Completed segments accumulate in order, while the partial is replaced by each text
 * event and cleared on completion, so finalText() always reflects the latest server view.
 */
#include "providers/QwenRealtimeEvents.h"

#include "providers/RealtimeEventMessage.h"

#include <QJsonArray>

namespace Velmo {

WebSocketMessage qwenSessionUpdateEvent()
{
    // Asks for text-only output from 16 kHz PCM input, with turn_detection sent as JSON null
    // rather than left out.
    const QJsonObject session{
        {QStringLiteral("modalities"), QJsonArray{QStringLiteral("text")}},
        {QStringLiteral("input_audio_format"), QStringLiteral("pcm")},
        {QStringLiteral("sample_rate"), 16000},
        {QStringLiteral("turn_detection"), QJsonValue::Null},
    };
    return realtimeEvent(QStringLiteral("session.update"), {{QStringLiteral("session"), session}},
                         QStringLiteral("event_session_update"));
}

QString QwenTranscript::finalText() const
{
    // Example: segments "Hello " and "world" with partial " again " join to "Hello world again "
    // and trim to "Hello world again".
    return (completedTranscripts.join(QString()) + currentPartial).trimmed();
}

QwenStreamEventEffect applyQwenStreamEvent(QwenTranscript &transcript, const QJsonObject &event)
{
    using Kind = QwenStreamEventEffect::Kind;
    const QString type = realtimeEventType(event);
    if (type == QLatin1String("error")) {
        // An error event without "error"."message" still fails, with "Unknown" as its text.
        return {Kind::failed, QStringLiteral("Qwen ASR error: ")
                                  + realtimeErrorMessage(event).value_or(QStringLiteral("Unknown"))};
    }
    if (type == QLatin1String("conversation.item.input_audio_transcription.text")) {
        // Each text event replaces the partial rather than appending to it: text "Hel" and stash
        // "lo" give "Hello", and a missing field counts as empty.
        transcript.currentPartial = jsonTextOrEmpty(event, QStringLiteral("text"))
            + jsonTextOrEmpty(event, QStringLiteral("stash"));
        return {};
    }
    if (type == QLatin1String("conversation.item.input_audio_transcription.completed")) {
        const QString completed = jsonTextOrEmpty(event, QStringLiteral("transcript"));
        // An empty transcript adds no segment, but the partial is still cleared below.
        if (!completed.isEmpty())
            transcript.completedTranscripts.append(completed);
        transcript.currentPartial.clear();
        return {};
    }
    if (type == QLatin1String("session.finished"))
        return {Kind::finished, {}};
    // Other types, and events with no text "type", leave the transcript unchanged and ask nothing.
    return {};
}

} // namespace Velmo
