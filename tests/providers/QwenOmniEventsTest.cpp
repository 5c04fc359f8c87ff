/*
 * Checks applyOmniEvent, which takes one parsed server event, updates an OmniTurnState, and
 * returns an OmniEventEffect that tells the caller to do nothing, complete or fail the turn,
 * complete or fail the commit, start a fallback, or resume with a transcript. Each test starts
 * from a fresh state (or sets its flags directly) and applies events in order under an
 * OmniEventContext with the stopping and commitAwaited flags. It then checks the state's result
 * text, progress and transcript flags and byte count, and the last effect's kind and error
 * message. No socket or clock is involved.
 */
#include "providers/QwenOmniEvents.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using Kind = OmniEventEffect::Kind;

namespace {

QJsonObject json(const char *text)
{
    // Text that does not parse gives a null document, whose object is empty and so has no type.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

constexpr auto kDelta = R"({"type":"response.text.delta","delta":"%1"})";
// A transcript of only whitespace counts as empty input.
const char *const kBlankTranscript = R"({"type":"conversation.item.input_audio_transcription.completed","transcript":" \n\t "})";
// A completed response.done with no output, so it adds no text of its own.
const char *const kDoneCompleted = R"({"type":"response.done","response":{"status":"completed"}})";

} // namespace

TEST(QwenOmniEvents, ResultTextRules)
{
    struct Case {
        const char *name;
        std::vector<const char *> events;
        QString resultText;
        // The kind of the effect of the last event only; earlier effects are overwritten by the
        // loop.
        Kind lastEffect;
        QString error; // of the last effect
    };
    const Case cases[] = {
        {"deltas are joined",
         {R"({"type":"response.text.delta","delta":"Hello, "})", R"({"type":"response.text.delta","delta":"world"})"},
         "Hello, world", Kind::none, {}},
        {"text.done replaces the deltas and a later output does not change it",
         {R"({"type":"response.text.delta","delta":"Helo"})", R"({"type":"response.text.delta","delta":" wrld"})",
          R"({"type":"response.text.done","text":"Hello world."})",
          R"({"type":"response.done","response":{"status":"completed","output":[{"content":[{"text":"Other"}]}]}})"},
         "Hello world.", Kind::completeTurn, {}},
        {"text.done without text keeps the deltas",
         {R"({"type":"response.text.delta","delta":"kept"})", R"({"type":"response.text.done"})", kDoneCompleted},
         "kept", Kind::completeTurn, {}},
        {"response.done with only a transcript fills an empty result",
         {R"({"type":"response.done","response":{"status":"completed","output":[
              {"content":[{"text":"","transcript":""}]},{"content":[{"transcript":"From transcript"}]}]}})"},
         "From transcript", Kind::completeTurn, {}},
        {"first output text wins, nothing is joined",
         {R"({"type":"response.done","response":{"output":[{"content":[{"text":"A","transcript":"B"},{"text":"C"}]}]}})"},
         "A", Kind::completeTurn, {}},
        {"response.done without a response object completes as status unknown",
         {R"({"type":"response.text.delta","delta":"as is"})", R"({"type":"response.done"})"}, "as is", Kind::completeTurn, {}},
        {"blank input transcript empties everything after it",
         {kBlankTranscript, R"({"type":"response.text.delta","delta":"ghost"})",
          R"({"type":"response.text.done","text":"ghost text"})",
          R"({"type":"response.done","response":{"output":[{"content":[{"text":"ghost"}]}]}})"},
         "", Kind::completeTurn, {}},
        {"deltas before a blank transcript are dropped at response.done",
         {R"({"type":"response.text.delta","delta":"early"})", kBlankTranscript, kDoneCompleted}, "", Kind::completeTurn, {}},
        {"failed with an error message",
         {R"({"type":"response.done","response":{"status":"failed","status_details":{"error":{"message":"model overloaded"},"reason":"r"}}})"},
         "", Kind::failTurn, "Qwen Omni response failed: model overloaded"},
        {"incomplete with a reason only",
         {R"({"type":"response.done","response":{"status":"incomplete","status_details":{"error":{"message":""},"reason":"max_output_tokens"}}})"},
         "", Kind::failTurn, "Qwen Omni response incomplete: max_output_tokens"},
        {"incomplete without details",
         {R"({"type":"response.done","response":{"status":"incomplete"}})"}, "", Kind::failTurn,
         "Qwen Omni response incomplete: server did not complete the response"},
        {"cancelled keeps the partial result but fails",
         {R"({"type":"response.text.delta","delta":"half"})", R"({"type":"response.done","response":{"status":"cancelled","status_details":{"reason":7}}})"},
         "half", Kind::failTurn, "Qwen Omni response cancelled: server did not complete the response"},
        {"wrong shapes read as absent",
         {R"({"type":"response.text.delta","delta":42})", R"({"type":"response.text.done","text":null})",
          R"({"type":"response.done","response":{"status":5,"output":{"content":[]}}})"},
         "", Kind::completeTurn, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OmniTurnState turn;
        OmniEventEffect effect;
        for (const char *event : c.events)
            effect = applyOmniEvent(turn, json(event), {.stopping = true});
        EXPECT_EQ(turn.resultText, c.resultText);
        EXPECT_EQ(effect.kind, c.lastEffect);
        EXPECT_EQ(effect.error ? effect.error->message() : QString(), c.error);
    }
}

TEST(QwenOmniEvents, ResponseDoneCompletesOnlyWhileStopping)
{
    OmniTurnState turn;
    // While not stopping, a completed response.done does nothing, but a failed one still fails the
    // turn.
    EXPECT_EQ(applyOmniEvent(turn, json(kDoneCompleted), {}).kind, Kind::none);
    EXPECT_EQ(applyOmniEvent(turn, json(R"({"type":"response.done","response":{"status":"failed"}})"), {}).kind, Kind::failTurn);
}

TEST(QwenOmniEvents, DeltaBytesAreCountedInUtf8AndProgressIsTracked)
{
    OmniTurnState turn;
    applyOmniEvent(turn, json(R"({"type":"response.text.delta","delta":"日本"})"), {});
    // Each of the two characters takes 3 bytes in UTF-8, giving 6.
    EXPECT_EQ(turn.deltaByteCount, 6);
    EXPECT_TRUE(turn.currentTurnHadResponseProgress);

    // Each of these events counts as progress even though it carries no text.
    for (const char *type : {"response.created", "response.output_item.added", "response.content_part.added",
                             "response.text.done"}) {
        OmniTurnState t;
        applyOmniEvent(t, json(QStringLiteral(R"({"type":"%1"})").arg(type).toUtf8()), {});
        EXPECT_TRUE(t.currentTurnHadResponseProgress) << type;
    }
    OmniTurnState t;
    applyOmniEvent(t, json(kDoneCompleted), {.stopping = true});
    EXPECT_FALSE(t.currentTurnHadResponseProgress) << "response.done is not progress";
}

TEST(QwenOmniEvents, ErrorEventsFailTheCommitRetryOnceWithoutOverrideOrFailTheTurn)
{
    struct Case {
        const char *name;
        OmniEventContext context;
        // These three values are set on the turn before the event is applied, to model where in
        // the turn the error arrives.
        bool usedOverride, hadProgress, fallbackAttempted;
        const char *event;
        Kind effect;
        QString error;
    };
    const char *withMessage = R"({"type":"error","error":{"message":"bad instructions"}})";
    const Case cases[] = {
        {"commit awaited", {.stopping = true, .commitAwaited = true}, true, false, false, withMessage, Kind::failCommit,
         "Qwen Omni commit error: bad instructions"},
        {"commit awaited, no message", {.stopping = true, .commitAwaited = true}, false, false, false, R"({"type":"error"})",
         Kind::failCommit, "Qwen Omni commit error: Unknown"},
        {"override rejected before progress", {.stopping = true}, true, false, false, withMessage, Kind::startFallback, {}},
        {"override rejected after progress", {.stopping = true}, true, true, false, withMessage, Kind::failTurn,
         "Qwen Omni error: bad instructions"},
        {"second error after the fallback", {.stopping = true}, false, false, true, withMessage, Kind::failTurn,
         "Qwen Omni error: bad instructions"},
        {"no override", {.stopping = true}, false, false, false, withMessage, Kind::failTurn, "Qwen Omni error: bad instructions"},
        {"while streaming", {}, true, false, false, R"({"type":"error","error":[]})", Kind::failTurn, "Qwen Omni error: Unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OmniTurnState turn;
        turn.currentTurnUsedOverride = c.usedOverride;
        turn.currentTurnHadResponseProgress = c.hadProgress;
        turn.fallbackAttempted = c.fallbackAttempted;
        const auto effect = applyOmniEvent(turn, json(c.event), c.context);
        EXPECT_EQ(effect.kind, c.effect);
        EXPECT_EQ(effect.error ? effect.error->message() : QString(), c.error);
        if (c.effect == Kind::startFallback) {
            // Starting the fallback records the attempt and clears the override, so a second error
            // fails the turn instead of retrying again.
            EXPECT_TRUE(turn.fallbackAttempted);
            EXPECT_FALSE(turn.currentTurnUsedOverride);
        }
    }
}

TEST(QwenOmniEvents, CommitAndTranscriptEvents)
{
    OmniTurnState turn;
    // committed completes the commit even when no commit is flagged as awaited in the context.
    EXPECT_EQ(applyOmniEvent(turn, json(R"({"type":"input_audio_buffer.committed"})"), {}).kind, Kind::completeCommit);
    auto failed = applyOmniEvent(turn, json(R"({"type":"conversation.item.input_audio_transcription.failed"})"), {});
    // A failed transcription resumes with no transcript and leaves the input marked as not
    // completed.
    EXPECT_EQ(failed.kind, Kind::resumeTranscript);
    EXPECT_EQ(failed.transcript, std::nullopt);
    EXPECT_FALSE(turn.inputTranscriptCompleted);
    auto completed = applyOmniEvent(turn, json(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"hi there"})"), {});
    EXPECT_EQ(completed.transcript, QStringLiteral("hi there"));
    EXPECT_TRUE(turn.inputTranscriptCompleted);
    // "hi there" is not blank, so the input transcript does not count as empty.
    EXPECT_FALSE(turn.hasEmptyInputTranscript());
    // Session events and an object with no type change nothing, even while stopping.
    for (const char *ignored : {R"({"type":"session.created"})", R"({"type":"session.updated"})", R"({})"})
        EXPECT_EQ(applyOmniEvent(turn, json(ignored), {.stopping = true}).kind, Kind::none) << ignored;
}
