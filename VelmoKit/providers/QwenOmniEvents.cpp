/*
 * Builds the client events of the omni protocol and reads the server's events into turn state.
 * applyOmniEvent folds one parsed event into OmniTurnState and returns an effect that names the
 * one action the client must take; it never touches sockets or waiters. The result text grows from
 * text deltas, is replaced by response.text.done, and is filled from response.done's output only
 * while still empty. A blank completed input transcript keeps it empty.
 */
#include "providers/QwenOmniEvents.h"

#include "providers/RealtimeEventMessage.h"

#include <QJsonArray>

namespace Velmo {

namespace {

QJsonObject objectAt(const QJsonObject &object, const QString &key)
{
    return object.value(key).toObject(); // empty when absent or not an object
}

std::optional<QString> nonEmptyText(const QJsonObject &object, const QString &key)
{
    // A missing value and an empty string both give nullopt.
    auto text = jsonText(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

bool isResponseProgress(const QString &type)
{
    // After any of these events, a server error no longer triggers the override fallback.
    return type == QLatin1String("response.created") || type == QLatin1String("response.output_item.added")
        || type == QLatin1String("response.content_part.added");
}

} // namespace

WebSocketMessage omniSessionUpdateEvent(const QString &instructions)
{
    const QJsonObject session{
        {QStringLiteral("modalities"), QJsonArray{QStringLiteral("text")}},
        {QStringLiteral("input_audio_format"), QStringLiteral("pcm")},
        {QStringLiteral("instructions"), instructions},
        {QStringLiteral("turn_detection"), QJsonValue::Null},
        {QStringLiteral("temperature"), 0},
    };
    return realtimeEvent(QStringLiteral("session.update"), {{QStringLiteral("session"), session}});
}

WebSocketMessage omniResponseCreateEvent(const std::optional<QString> &overrideInstruction)
{
    QJsonObject fields;
    // Without an override, response.create is sent with no extra fields.
    if (overrideInstruction) {
        fields.insert(QStringLiteral("response"), QJsonObject{
                                                      {QStringLiteral("modalities"), QJsonArray{QStringLiteral("text")}},
                                                      {QStringLiteral("instructions"), *overrideInstruction},
                                                  });
    }
    return realtimeEvent(QStringLiteral("response.create"), fields);
}

std::optional<QString> responseOutputText(const QJsonObject &event)
{
    const auto response = event.value(QStringLiteral("response"));
    if (!response.isObject())
        return std::nullopt;
    const auto output = response.toObject().value(QStringLiteral("output"));
    if (!output.isArray())
        return std::nullopt;
    // The first content part with a non-empty text or transcript wins, and text is tried before
    // transcript: the parts [{text:""},{transcript:"hi"}] give "hi".
    for (const auto &item : output.toArray()) {
        const auto content = item.toObject().value(QStringLiteral("content"));
        if (!content.isArray())
            continue;
        for (const auto &part : content.toArray()) {
            const auto partObject = part.toObject();
            if (auto text = nonEmptyText(partObject, QStringLiteral("text")))
                return text;
            if (auto transcript = nonEmptyText(partObject, QStringLiteral("transcript")))
                return transcript;
        }
    }
    return std::nullopt;
}

std::optional<QString> responseStatus(const QJsonObject &event)
{
    const auto response = event.value(QStringLiteral("response"));
    if (!response.isObject())
        return std::nullopt;
    return jsonText(response.toObject(), QStringLiteral("status"));
}

QString responseFailureReason(const QJsonObject &event)
{
    const auto response = event.value(QStringLiteral("response"));
    if (!response.isObject())
        return QStringLiteral("unknown server failure");
    // The nested error message comes first, then status_details.reason, then a generic sentence;
    // objectAt turns missing objects into empty ones, so each lookup simply falls through.
    const auto details = objectAt(response.toObject(), QStringLiteral("status_details"));
    if (auto message = nonEmptyText(objectAt(details, QStringLiteral("error")), QStringLiteral("message")))
        return *message;
    if (auto reason = nonEmptyText(details, QStringLiteral("reason")))
        return *reason;
    return QStringLiteral("server did not complete the response");
}

bool OmniTurnState::hasEmptyInputTranscript() const
{
    return inputTranscriptCompleted && inputTranscriptText.trimmed().isEmpty();
}

void OmniTurnState::setResultText(const QString &text)
{
    // For example, a completed input transcript of " " turns any model text into an empty result,
    // while a transcript not yet completed leaves the text as given.
    resultText = hasEmptyInputTranscript() ? QString() : text;
}

OmniEventEffect applyOmniEvent(OmniTurnState &turn, const QJsonObject &event, OmniEventContext context)
{
    using Kind = OmniEventEffect::Kind;
    const QString type = realtimeEventType(event);

    if (type == QLatin1String("error")) {
        const QString message = realtimeErrorMessage(event).value_or(QStringLiteral("Unknown"));
        // While a commit waiter exists, every error is charged to the commit, whatever it
        // concerns.
        if (context.commitAwaited)
            return {Kind::failCommit, VelmoError::asrFailed(QStringLiteral("Qwen Omni commit error: ") + message), {}};
        // A server that rejects the override before producing anything gets one plain retry.
        if (context.stopping && turn.currentTurnUsedOverride && !turn.currentTurnHadResponseProgress
            && !turn.fallbackAttempted) {
            turn.fallbackAttempted = true;
            turn.currentTurnUsedOverride = false;
            return {Kind::startFallback, {}, {}};
        }
        return {Kind::failTurn, VelmoError::asrFailed(QStringLiteral("Qwen Omni error: ") + message), {}};
    }
    if (isResponseProgress(type)) {
        turn.currentTurnHadResponseProgress = true;
        return {};
    }
    if (type == QLatin1String("response.text.delta")) {
        turn.currentTurnHadResponseProgress = true;
        const QString delta = jsonTextOrEmpty(event, QStringLiteral("delta"));
        // deltaByteCount counts UTF-8 bytes, so the delta "é" adds 2.
        turn.deltaByteCount += delta.toUtf8().size();
        turn.resultText += delta;
        return {};
    }
    if (type == QLatin1String("response.text.done")) {
        turn.currentTurnHadResponseProgress = true;
        // The final text replaces the accumulated deltas; without a text field the deltas stay,
        // still subject to the blank-transcript rule.
        turn.setResultText(jsonText(event, QStringLiteral("text")).value_or(turn.resultText));
        return {};
    }
    if (type == QLatin1String("response.done")) {
        std::optional<QString> output;
        // Output text fills the result only when nothing arrived before it; otherwise only the
        // blank-transcript rule is applied again.
        if (turn.resultText.isEmpty() && (output = responseOutputText(event)))
            turn.setResultText(*output);
        else if (turn.hasEmptyInputTranscript())
            turn.resultText.clear();
        // A missing status reads as "unknown", which is not one of the failure statuses and so
        // counts as success.
        const QString status = responseStatus(event).value_or(QStringLiteral("unknown"));
        if (status == QLatin1String("failed") || status == QLatin1String("incomplete")
            || status == QLatin1String("cancelled")) {
            return {Kind::failTurn,
                    VelmoError::asrFailed(QStringLiteral("Qwen Omni response ") + status + QStringLiteral(": ")
                                          + responseFailureReason(event)),
                    {}};
        }
        // A response.done that arrives outside stopping updates the text but completes nothing.
        return context.stopping ? OmniEventEffect{Kind::completeTurn, {}, {}} : OmniEventEffect{};
    }
    if (type == QLatin1String("conversation.item.input_audio_transcription.completed")) {
        const QString transcript = jsonTextOrEmpty(event, QStringLiteral("transcript"));
        // The transcript is also recorded in the turn, so one that arrives before
        // waitForInputTranscript starts is not lost.
        turn.inputTranscriptCompleted = true;
        turn.inputTranscriptText = transcript;
        return {Kind::resumeTranscript, {}, transcript};
    }
    if (type == QLatin1String("conversation.item.input_audio_transcription.failed"))
        return {Kind::resumeTranscript, {}, std::nullopt};
    if (type == QLatin1String("input_audio_buffer.committed"))
        return {Kind::completeCommit, {}, {}};
    // Event types not listed here have no effect.
    return {};
}

} // namespace Velmo
