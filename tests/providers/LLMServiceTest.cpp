/*
 * Tests LLMService against a fake HTTP server, with both polish and command posting JSON to one
 * text-processing path and a bearer token from the fake token provider. Polish returns only the
 * reply's text, while command returns the whole parsed reply. Two "too long" error codes become
 * input-too-long errors only for command and only on an exact match; every other code passes
 * through as an API error. Replies in the wrong shape surface as LLM-failed or API errors.
 */
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "providers/LLMService.h"
#include "support/EventLoop.h"
#include "support/VelmoErrorTesting.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString processPath = "/api/text/process";

class LLMServiceTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    FakeAccessTokenProvider tokens;
    // The base URL is read through a lambda each time it is needed, so the fake server's address
    // is taken at request time; server and tokens must be declared before client, and client
    // before service, since members are built in declaration order.
    APIClient client{tokens, APIClientSettings{.baseURL = [this] { return server.baseUrl(); }}};
    LLMService service{client};

    QJsonObject sentBody(size_t index = 0) const
    {
        // at() throws if fewer than index + 1 requests reached the path.
        return QJsonDocument::fromJson(server.requestsTo(processPath).at(index).body).object();
    }

    Outcome<TextProcessResponse> runCommand(const QString &selected, const QString &spoken, LLMService::Context context = {})
    {
        // The lambda captures the arguments by copy so they outlive this call; start and finish
        // drive the coroutine to completion and hand back its Outcome.
        return finish(start([=, this](CancellationToken token) { return service.command(selected, spoken, context, token); }));
    }

    Outcome<QString> runPolish(const QString &text, const QString &language, LLMService::Context context = {})
    {
        return finish(start([=, this](CancellationToken token) { return service.polish(text, language, context, token); }));
    }
};

} // namespace

TEST_F(LLMServiceTest, PolishSendsItsBodyAndReturnsOnlyTheText)
{
    server.script("POST", processPath,
                  {HttpResponse::json(200, R"({"action":"no_action","text":"Hello there.","message":"m","suggestions":["s"]})")});
    // The context pairs must arrive as a nested object, and the reply's message and suggestions
    // are dropped.
    EXPECT_EQ(runPolish("hello there", "zh-Hans", {{"appName", "Mail"}, {"fieldRole", "AXTextArea"}}).take(), "Hello there.");

    const auto sent = server.requestsTo(processPath).at(0);
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sentBody(), (QJsonObject{{"task", "polish"},
                                       {"text", "hello there"},
                                       {"outputLanguage", "zh-Hans"},
                                       {"context", QJsonObject{{"appName", "Mail"}, {"fieldRole", "AXTextArea"}}}}));
}

TEST_F(LLMServiceTest, CommandSendsItsBodyAndReturnsTheWholeReply)
{
    server.script("POST", processPath,
                  {HttpResponse::json(200, R"({"action":"no_action","text":"","message":"Nothing to change","suggestions":["","Shorter"]})")});
    // The empty suggestion is removed and "Shorter" is kept, while the empty text and the message
    // are kept as they are.
    EXPECT_EQ(runCommand("Dear Sir", "make it friendlier").take(),
              (TextProcessResponse{TextProcessAction::noAction, "", QString("Nothing to change"), {"Shorter"}}));

    // An empty context still goes out as an object.
    EXPECT_EQ(server.requestsTo(processPath).at(0).body,
              R"({"command":"make it friendlier","context":{},"selectedText":"Dear Sir","task":"command"})");
}

TEST_F(LLMServiceTest, OnlyCommandMapsTheTwoTooLongCodes)
{
    const QString selectionTooLong = QString::fromUtf8("Selection is too long \xE2\x80\x94 try a shorter passage.");
    const QString commandTooLong = QString::fromUtf8("Voice command is too long \xE2\x80\x94 please simplify and retry.");
    struct Case {
        const char *errorBody;
        VelmoError commandError;
        VelmoError polishError;
    };
    // Only the exact lower-case codes map, so a change of case or a trailing space falls through
    // as an API error carrying the raw code; polish never maps either code.
    const Case cases[] = {
        {R"({"error":"selected_text_too_long"})", VelmoError::inputTooLong(selectionTooLong),
         VelmoError::apiError("selected_text_too_long")},
        {R"({"error":"command_too_long"})", VelmoError::inputTooLong(commandTooLong), VelmoError::apiError("command_too_long")},
        {R"({"error":"Command_Too_Long"})", VelmoError::apiError("Command_Too_Long"), VelmoError::apiError("Command_Too_Long")},
        {R"({"error":"command_too_long "})", VelmoError::apiError("command_too_long "), VelmoError::apiError("command_too_long ")},
        {R"({"error":"quota_exceeded"})", VelmoError::apiError("quota_exceeded"), VelmoError::apiError("quota_exceeded")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errorBody);
        server.script("POST", processPath, {HttpResponse::json(413, c.errorBody)});
        EXPECT_EQ(velmoErrorOf(runCommand("text", "shorten it")), c.commandError);
        EXPECT_EQ(velmoErrorOf(runPolish("text", "auto")), c.polishError);
    }
}

TEST_F(LLMServiceTest, ReplyFormatFailuresPassThrough)
{
    server.script("POST", processPath, {HttpResponse::json(200, R"({"action":"EDIT","text":"x"})")});
    // Action matching is case-sensitive, so "EDIT" counts as an invalid action.
    EXPECT_EQ(velmoErrorOf(runCommand("a", "b")), VelmoError::llmFailed("Unexpected response format: missing or invalid 'action'"));
    server.script("POST", processPath, {HttpResponse::json(200, R"({"action":"edit"})")});
    EXPECT_EQ(velmoErrorOf(runPolish("a", "auto")), VelmoError::llmFailed("Unexpected response format: missing 'text'"));
    server.script("POST", processPath, {HttpResponse::json(200, "[]")});
    // A top-level array is not an object, and this fails as an API error rather than an LLM
    // failure.
    EXPECT_EQ(velmoErrorOf(runPolish("a", "auto")), VelmoError::apiError("Unexpected response format"));
}
