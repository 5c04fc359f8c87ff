/*
 * Checks the shared realtime event helpers against fixed JSON: how an incoming WebSocket frame
 * becomes a JSON object or an asrFailed error, how fields of the wrong JSON type read as absent,
 * what the client events look like when sent, and how both clients read the session handshake. It
 * also checks how Qwen ASR stream events build a transcript and the exact wording of the omni
 * output-language override. Most tests are tables of cases run in a loop under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "foundation/VelmoError.h"
#include "providers/OmniLanguageOverride.h"
#include "providers/QwenOmniEvents.h"
#include "providers/QwenRealtimeEvents.h"
#include "providers/RealtimeEventMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// QJsonDocument::fromJson gives a null document on bad input, and object() on it is an empty
// object, so a mistyped fixture shows up as an empty event rather than a crash.
QJsonObject messageJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The expectations fail the test but still return whatever parsed. Compact Qt JSON output has no
// newlines, so one newline means the event was written indented.
QJsonObject sentObject(const WebSocketMessage &message)
{
    EXPECT_TRUE(message.isText());
    EXPECT_FALSE(message.text.contains(QLatin1Char('\n'))) << "events are written compactly";
    return QJsonDocument::fromJson(message.text.toUtf8()).object();
}

// Returns the error's message, after checking that every refusal is of kind asrFailed. It returns
// the sentinel "<parsed>" when nothing was thrown; the parsed object itself is discarded.
QString parseError(const WebSocketMessage &message)
{
    try {
        parseRealtimeEventMessage(message);
    } catch (const VelmoError &error) {
        EXPECT_EQ(error.kind(), VelmoError::Kind::asrFailed);
        return error.message();
    }
    return QStringLiteral("<parsed>");
}

} // namespace

TEST(RealtimeEventMessage, ReadsObjectsFromTextAndUtf8BinaryFramesAndRefusesEverythingElse)
{
    // 100,000 opening and 100,000 closing brackets, sent as a binary frame. The case only expects
    // the usual invalid-JSON refusal, not a crash or a hang.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    struct Case {
        const char *name;
        WebSocketMessage message;
        const char *error; // nullptr: parses
    };
    // Binary frames must hold valid UTF-8 before any JSON is read. A top-level array or string,
    // empty input or trailing data after the object all count as invalid JSON.
    const Case cases[] = {
        {"text object", WebSocketMessage::makeText(R"({"type":"session.created"})"), nullptr},
        {"binary UTF-8 object", WebSocketMessage::makeBinary(R"({"type":"x","t":"é"})"), nullptr},
        {"binary invalid UTF-8", WebSocketMessage::makeBinary("{\"type\":\"\xff\xfe\"}"), "Non-UTF8 WebSocket message"},
        {"binary truncated UTF-8 sequence", WebSocketMessage::makeBinary("{\"t\":\"\xe4\xb8\"}"), "Non-UTF8 WebSocket message"},
        {"not JSON", WebSocketMessage::makeText("hello"), "Invalid JSON in WebSocket message"},
        {"truncated JSON", WebSocketMessage::makeText(R"({"type":"respo)"), "Invalid JSON in WebSocket message"},
        {"array at the top", WebSocketMessage::makeText(R"([{"type":"x"}])"), "Invalid JSON in WebSocket message"},
        {"string at the top", WebSocketMessage::makeText(R"("session.created")"), "Invalid JSON in WebSocket message"},
        {"empty text", WebSocketMessage::makeText(""), "Invalid JSON in WebSocket message"},
        {"empty binary", WebSocketMessage::makeBinary(""), "Invalid JSON in WebSocket message"},
        {"garbage after object", WebSocketMessage::makeText(R"({"type":"x"} {})"), "Invalid JSON in WebSocket message"},
        {"deeply nested", WebSocketMessage::makeBinary(deep), "Invalid JSON in WebSocket message"},
        {"unknown frame kind", WebSocketMessage{WebSocketMessage::Type(7), {}, {}}, "Unknown WebSocket message type"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null expected error stands for the "<parsed>" sentinel that parseError returns on
        // success.
        EXPECT_EQ(parseError(c.message), c.error ? QString::fromUtf8(c.error) : QStringLiteral("<parsed>"));
    }
}

TEST(RealtimeEventMessage, FieldsOfAnotherTypeReadAsAbsent)
{
    // A numeric type, an array text and a numeric error.message must each read as absent. The type
    // becomes an empty string; the other two become nullopt.
    const auto event = messageJson(R"({"type":5,"text":["a"],"error":{"message":7}})");
    EXPECT_EQ(realtimeEventType(event), QString());
    EXPECT_EQ(jsonText(event, "text"), std::nullopt);
    EXPECT_EQ(realtimeErrorMessage(event), std::nullopt);
    // Only an error object whose message is a string yields a message; a bare error string does
    // not.
    EXPECT_EQ(realtimeErrorMessage(messageJson(R"({"error":"boom"})")), std::nullopt);
    EXPECT_EQ(realtimeErrorMessage(messageJson(R"({"error":{"message":"boom"}})")), QStringLiteral("boom"));
}

TEST(RealtimeEventMessage, ClientEventsCarryAFreshUpperCaseIdAndAreCompact)
{
    // The id is "event_" followed by upper-case hex in 8-4-4-4-12 groups.
    const QRegularExpression idPattern(QStringLiteral("^event_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const auto first = sentObject(realtimeEvent(QStringLiteral("input_audio_buffer.commit")));
    const auto second = sentObject(realtimeEvent(QStringLiteral("input_audio_buffer.commit")));
    // QJsonObject keeps its keys sorted, so this checks that the event has exactly these two keys.
    EXPECT_EQ(first.keys(), (QStringList{"event_id", "type"}));
    EXPECT_EQ(first.value("type"), QStringLiteral("input_audio_buffer.commit"));
    EXPECT_TRUE(idPattern.match(first.value("event_id").toString()).hasMatch()) << first.value("event_id").toString().toStdString();
    // Two events of the same type must still get different ids.
    EXPECT_NE(first.value("event_id"), second.value("event_id"));

    const QByteArray audio("\x00\x01\xfe\xff\x10", 5);
    const auto append = sentObject(audioAppendEvent(audio));
    EXPECT_EQ(append.value("type"), QStringLiteral("input_audio_buffer.append"));
    EXPECT_TRUE(idPattern.match(append.value("event_id").toString()).hasMatch());
    // The audio goes out base64-encoded: the five bytes above become eight characters ending in
    // one '='.
    EXPECT_EQ(append.value("audio").toString(), QStringLiteral("AAH+/xA="));
    // Empty audio still carries the "audio" key, as an empty string.
    EXPECT_EQ(sentObject(audioAppendEvent({})).value("audio"), QString(""));
}

TEST(RealtimeEventMessage, SessionUpdatesOfBothProtocols)
{
    // The ASR update uses the fixed id "event_session_update", so the whole object can be compared
    // as it stands.
    const auto asr = sentObject(qwenSessionUpdateEvent());
    EXPECT_EQ(asr, messageJson(R"({"event_id":"event_session_update","type":"session.update","session":
        {"modalities":["text"],"input_audio_format":"pcm","sample_rate":16000,"turn_detection":null}})"));

    auto omni = sentObject(omniSessionUpdateEvent(QStringLiteral("Write \"well\".\nBe brief.")));
    // The omni id is fresh each time, so take() removes it before comparison. The quote and
    // newline in the instructions must survive escaping.
    EXPECT_TRUE(omni.take("event_id").toString().startsWith("event_"));
    EXPECT_EQ(omni, messageJson(R"({"type":"session.update","session":{"modalities":["text"],"input_audio_format":"pcm",
        "instructions":"Write \"well\".\nBe brief.","turn_detection":null,"temperature":0}})"));

    // Without an override, response.create has no "response" member. With one, the override goes
    // in response.instructions, together with text-only modalities.
    auto plain = sentObject(omniResponseCreateEvent(std::nullopt));
    plain.remove("event_id");
    EXPECT_EQ(plain, messageJson(R"({"type":"response.create"})"));
    auto withOverride = sentObject(omniResponseCreateEvent(QStringLiteral("X")));
    withOverride.remove("event_id");
    EXPECT_EQ(withOverride, messageJson(R"({"type":"response.create","response":{"modalities":["text"],"instructions":"X"}})"));
}

TEST(RealtimeEventMessage, HandshakeReadsOfBothClients)
{
    // Each event is read by both checks on its own, so one row records the outcome of both.
    struct Case {
        const char *event;
        const char *client;
        const char *createdError; // nullptr: accepted
        const char *updatedError; // nullptr: no error; then `updated` tells done or skip
        bool updated;
    };
    // A missing type reads as empty, which leaves "got: " with nothing after it. An error without
    // a string message reports "Unknown error".
    const Case cases[] = {
        {R"({"type":"session.created"})", "Qwen ASR", nullptr, nullptr, false},
        {R"({"type":"session.updated"})", "Qwen Omni", "Expected session.created, got: session.updated", nullptr, true},
        {R"({"type":"error","error":{"message":"bad key"}})", "Qwen ASR", "Qwen ASR error: bad key",
         "Qwen ASR session update error: bad key", false},
        {R"({"type":"error"})", "Qwen Omni", "Qwen Omni error: Unknown error", "Qwen Omni session update error: Unknown error", false},
        {R"({"type":"error","error":{"message":3}})", "Qwen Omni", "Qwen Omni error: Unknown error",
         "Qwen Omni session update error: Unknown error", false},
        {R"({"no":"type"})", "Qwen ASR", "Expected session.created, got: ", nullptr, false},
        {R"({"type":"input_audio_buffer.speech_started"})", "Qwen ASR",
         "Expected session.created, got: input_audio_buffer.speech_started", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event);
        const auto event = messageJson(c.event);
        // The strings stay empty when a check does not throw. checkSessionUpdated returns true
        // only for session.updated; the other events that are not errors return false.
        QString created, updatedError;
        bool updated = false;
        try {
            checkSessionCreated(event, c.client);
        } catch (const VelmoError &e) {
            created = e.message();
        }
        try {
            updated = checkSessionUpdated(event, c.client);
        } catch (const VelmoError &e) {
            updatedError = e.message();
        }
        EXPECT_EQ(created, QString::fromUtf8(c.createdError ? c.createdError : ""));
        EXPECT_EQ(updatedError, QString::fromUtf8(c.updatedError ? c.updatedError : ""));
        EXPECT_EQ(updated, c.updated);
    }
}

// The final text is the completed segments, joined with nothing between, followed by the current
// partial, then trimmed at the ends. For example "  One. " + "Two." + "Three\n" gives "One.
// Two.Three".
TEST(QwenRealtimeEvents, StreamEventsBuildTheTranscript)
{
    struct Case {
        const char *name;
        std::vector<const char *> events;
        QString finalText;
        QString lastError; // of the last event
        bool finished;     // the last event finished the utterance
    };
    // In the stream, an error without a message reads "Unknown", not the handshake's "Unknown
    // error". A wrongly typed text or transcript counts as empty.
    const Case cases[] = {
        {"partial is text then stash, replaced by the next",
         {R"({"type":"conversation.item.input_audio_transcription.text","text":"Hel","stash":"lo"})",
          R"({"type":"conversation.item.input_audio_transcription.text","text":"Hello ","stash":"wor"})"},
         "Hello wor", {}, false},
        {"segments join with nothing between, partial appended, trimmed at the ends only",
         {R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"  One. "})",
          R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Two."})",
          R"({"type":"conversation.item.input_audio_transcription.text","text":"Thr","stash":"ee\n"})"},
         "One. Two.Three", {}, false},
        {"empty completed transcript appends nothing but clears the partial",
         {R"({"type":"conversation.item.input_audio_transcription.text","text":"lost"})",
          R"({"type":"conversation.item.input_audio_transcription.completed","transcript":""})"},
         "", {}, false},
        {"fields of the wrong type count as empty",
         {R"({"type":"conversation.item.input_audio_transcription.text","text":1,"stash":"ok"})",
          R"({"type":"conversation.item.input_audio_transcription.completed","transcript":{"a":1}})"},
         "", {}, false},
        {"session.finished finishes", {R"({"type":"session.finished"})"}, "", {}, true},
        {"error with message", {R"({"type":"error","error":{"message":"quota"}})"}, "", "Qwen ASR error: quota", false},
        {"error without message", {R"({"type":"error","error":{}})"}, "", "Qwen ASR error: Unknown", false},
        {"ignored types",
         {R"({"type":"input_audio_buffer.speech_started"})", R"({"type":"input_audio_buffer.speech_stopped"})",
          R"({"type":"something.new","text":"x"})", R"({})"},
         "", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QwenTranscript transcript;
        QwenStreamEventEffect effect;
        // Only the effect of the last event in a row is kept and checked.
        for (const char *event : c.events)
            effect = applyQwenStreamEvent(transcript, messageJson(event));
        EXPECT_EQ(transcript.finalText(), c.finalText);
        EXPECT_EQ(effect.kind == QwenStreamEventEffect::Kind::failed ? effect.errorMessage : QString(), c.lastError);
        EXPECT_EQ(effect.kind == QwenStreamEventEffect::Kind::finished, c.finished);
    }
}

TEST(OmniLanguageOverride, InstructionTextIsExact)
{
    const QString expected = QStringLiteral(
        "TARGET_OUTPUT_LANGUAGE: English\n"
        "Requirements: Natural modern English.\n\n"
        "This overrides all default/input-language behavior. Translate and polish the current speech into English. "
        "Output only the final polished text in English; no labels, comments, explanations, or meta-text. "
        "Do not keep source-language wording unless it is a proper noun, technical term, or natural in English.");
    EXPECT_EQ(languageOverrideInstruction(QStringLiteral("English"), QStringLiteral("Natural modern English.")), expected);
    // With empty requirements, the language name still appears four times in the instruction.
    EXPECT_EQ(languageOverrideInstruction(QStringLiteral("日本語"), QString()).count(QStringLiteral("日本語")), 4);
}
