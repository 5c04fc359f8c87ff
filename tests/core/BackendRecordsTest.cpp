/*
 * Table tests for two backend records: the realtime session request and grant, and the
 * text-processing reply read by parseTextProcessResponse. Each row pairs a JSON text or URL with
 * either the expected value or the exact error, so a failing row names the VelmoError kind and
 * message it must raise. JSON goes through the local object helper, which flags a malformed row
 * instead of letting it pass as an empty object, and thrown errors are caught as values by
 * errorOf.
 */
#include "core/RealtimeSession.h"
#include "core/TextProcessResponse.h"
#include "foundation/VelmoError.h"
#include "support/VelmoErrorTesting.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

QJsonObject object(const char *json)
{
    // A typo in a table row fails the test here; the (empty) object is still returned so the row
    // runs to its own check.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// Runs `fn` and returns the VelmoError it throws (fails the test when it throws none).
template<class Fn>
std::optional<VelmoError> errorOf(Fn fn)
{
    // Only VelmoError is turned into a value; other exception types pass through. No throw gives
    // an empty result, which the callers assert on.
    try {
        fn();
    } catch (const VelmoError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(RealtimeSessionRequest, EncodesPurposeAndSupportsInOrder)
{
    const RealtimeSessionRequest request{"classic_asr", {"doubao-binary-v1", "qwen-realtime-v1"}};
    // supports keeps its given order, while keys come out sorted because QJsonObject keeps its
    // keys in order.
    EXPECT_EQ(QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact),
              R"({"purpose":"classic_asr","supports":["doubao-binary-v1","qwen-realtime-v1"]})");
}

TEST(RealtimeSessionResponse, DecodeTable)
{
    struct Case {
        const char *json;
        std::optional<RealtimeSessionResponse> expected;
    };
    // Decoding rows show that unknown fields such as extra are ignored, model may be absent or
    // null, and expiresAt may be negative. Failing rows show expiresAt must be an integer that is
    // a JSON number and in range (not a string, 5.5, 1e30 or null), and url and provider are
    // required strings.
    const Case cases[] = {
        {R"({"url":"wss://a/ws","expiresAt":1767225600,"provider":"doubao","model":"m1","extra":[1]})",
         RealtimeSessionResponse{"wss://a/ws", 1767225600, "doubao", QString("m1")}},
        {R"({"url":"u","expiresAt":5,"provider":"qwen"})", RealtimeSessionResponse{"u", 5, "qwen", std::nullopt}},
        {R"({"url":"u","expiresAt":5,"provider":"qwen","model":null})", RealtimeSessionResponse{"u", 5, "qwen", std::nullopt}},
        {R"({"url":"u","expiresAt":-5,"provider":"qwen"})", RealtimeSessionResponse{"u", -5, "qwen", std::nullopt}},
        {R"({"url":"u","expiresAt":"5","provider":"qwen"})", std::nullopt},
        {R"({"url":"u","expiresAt":5.5,"provider":"qwen"})", std::nullopt},
        {R"({"url":"u","expiresAt":1e30,"provider":"qwen"})", std::nullopt},
        {R"({"url":"u","expiresAt":null,"provider":"qwen"})", std::nullopt},
        {R"({"expiresAt":5,"provider":"qwen"})", std::nullopt},
        {R"({"url":null,"expiresAt":5,"provider":"qwen"})", std::nullopt},
        {R"({"url":"u","expiresAt":5})", std::nullopt},
        {R"({"url":"u","expiresAt":5,"provider":7})", std::nullopt},
        {R"({"url":"u","expiresAt":5,"provider":"qwen","model":3})", std::nullopt},
        {R"({})", std::nullopt},
    };
    // The nullopt rows pass only if fromJson returns an empty result, so bad input is reported by
    // emptiness, not by throwing.
    for (const Case &c : cases)
        EXPECT_EQ(RealtimeSessionResponse::fromJson(object(c.json)), c.expected) << c.json;
}

TEST(RealtimeSessionResponse, ValidatedWebSocketURLTable)
{
    const QString badProvider = "Unexpected realtime provider";
    const QString badURL = "Invalid realtime session URL";
    const QString badToken = "Invalid realtime session token";
    struct Case {
        const char *provider;
        const char *url;
        const char *expectedProvider;
        const char *expectedPath;
        QString error; // empty: valid
    };
    // Accepted URLs use wss, have a host and the exact path with no trailing slash, prefix or case
    // change, and carry non-empty token and t parameters; other parameters may surround them, and
    // a repeated token passes when a later one has a value, as in the third row. Rejected tokens
    // cover a missing or empty t, an empty or bare token, capitalised names and no query at all.
    const Case cases[] = {
        {"doubao", "wss://asr.example.com/ws/asr/doubao?token=abc&t=123", "doubao", "/ws/asr/doubao", {}},
        {"qwen", "wss://asr.example.com/ws/asr/qwen?a=1&token=abc&t=123&z=2", "qwen", "/ws/asr/qwen", {}},
        {"qwen", "wss://asr.example.com/ws/omni?token=&token=abc&t=1", "qwen", "/ws/omni", {}},
        // The provider is checked before the URL is looked at.
        {"qwen", "not a url", "doubao", "/ws/asr/doubao", badProvider},
        {"Doubao", "wss://h/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badProvider},
        {"doubao", "ws://h/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "https://h/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss://h/ws/asr/doubao/?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss://h/v1/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss://h/WS/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss:///ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss://h:99999/ws/asr/doubao?token=a&t=1", "doubao", "/ws/asr/doubao", badURL},
        {"doubao", "wss://h/ws/asr/doubao?token=a", "doubao", "/ws/asr/doubao", badToken},
        {"doubao", "wss://h/ws/asr/doubao?token=a&t=", "doubao", "/ws/asr/doubao", badToken},
        {"doubao", "wss://h/ws/asr/doubao?token=&t=1", "doubao", "/ws/asr/doubao", badToken},
        {"doubao", "wss://h/ws/asr/doubao?token&t=1", "doubao", "/ws/asr/doubao", badToken},
        {"doubao", "wss://h/ws/asr/doubao?Token=a&T=1", "doubao", "/ws/asr/doubao", badToken},
        {"doubao", "wss://h/ws/asr/doubao", "doubao", "/ws/asr/doubao", badToken},
    };
    for (const Case &c : cases) {
        // Expiry is fixed at 0 and model is absent; only url and provider come from the row.
        const RealtimeSessionResponse grant{c.url, 0, c.provider, std::nullopt};
        if (c.error.isEmpty()) {
            // On success the returned URL equals QUrl of the input, unchanged by the checks.
            EXPECT_EQ(grant.validatedWebSocketURL(c.expectedProvider, c.expectedPath), QUrl(c.url)) << c.url;
            continue;
        }
        const auto error = errorOf([&] { grant.validatedWebSocketURL(c.expectedProvider, c.expectedPath); });
        ASSERT_TRUE(error) << c.url;
        // Every failure here is asrFailed with one of the three messages above.
        EXPECT_EQ(*error, VelmoError::asrFailed(c.error)) << c.url;
    }
}

TEST(TextProcessResponse, ParseTable)
{
    const QString missingText = "Unexpected response format: missing 'text'";
    const QString badAction = "Unexpected response format: missing or invalid 'action'";
    using A = TextProcessAction;
    struct Case {
        const char *json;
        std::optional<TextProcessResponse> expected;
        QString error;
    };
    // Required are text as a string, empty allowed, and action spelled exactly edit or no_action.
    // message is kept only as a non-empty string; suggestions keep non-empty strings in order, but
    // one non-string entry drops the whole list, and a non-array is ignored. The bogus action
    // reports missing text, so text is checked before action.
    const Case cases[] = {
        {R"({"action":"edit","text":"Hello."})", TextProcessResponse{A::edit, "Hello.", {}, {}}, {}},
        {R"({"action":"edit","text":""})", TextProcessResponse{A::edit, "", {}, {}}, {}},
        {R"({"action":"no_action","text":"t","message":"Nothing to do","suggestions":["","Try this",""]})",
         TextProcessResponse{A::noAction, "t", QString("Nothing to do"), {"Try this"}}, {}},
        {R"({"action":"edit","text":"t","message":"","suggestions":["a",1,"b"]})",
         TextProcessResponse{A::edit, "t", {}, {}}, {}},
        {R"({"action":"edit","text":"t","message":5,"suggestions":"a"})", TextProcessResponse{A::edit, "t", {}, {}}, {}},
        {R"({"action":"edit","text":"t","suggestions":["b","a"]})", TextProcessResponse{A::edit, "t", {}, {"b", "a"}}, {}},
        {R"({})", {}, missingText},
        {R"({"action":"bogus"})", {}, missingText},
        {R"({"action":"edit","text":3})", {}, missingText},
        {R"({"action":"edit","text":null})", {}, missingText},
        {R"({"text":"t"})", {}, badAction},
        {R"({"text":"t","action":"EDIT"})", {}, badAction},
        {R"({"text":"t","action":"noAction"})", {}, badAction},
        {R"({"text":"t","action":1})", {}, badAction},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(parseTextProcessResponse(object(c.json)), *c.expected) << c.json;
            continue;
        }
        const auto error = errorOf([&] { parseTextProcessResponse(object(c.json)); });
        ASSERT_TRUE(error) << c.json;
        // Parse failures are of kind llmFailed.
        EXPECT_EQ(*error, VelmoError::llmFailed(c.error)) << c.json;
    }
}
