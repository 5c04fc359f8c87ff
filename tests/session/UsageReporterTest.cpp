/*
 * Checks how UsageReporter counts words and what it sends and accepts. A table fixes which
 * characters form words in each script. The JSON of a report body and of the server's reply is
 * checked next. Last, a fake HTTP server behind a real APIClient shows that report posts the
 * count, mode and task only when the text holds at least one word.
 */
#include "session/UsageReporter.h"

#include "core/APIClient.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(CountWords, Table)
{
    struct Case {
        QString text;
        int words;
    };
    // A run of letters or ASCII digits is one word, and an apostrophe, hyphen, dot, combining mark
    // or non-ASCII digit ends the run, so "don't" and "3.14" each count 2. Each ideograph in the
    // tested ranges counts alone, while a kana run counts once, so three ideographs followed by
    // two kana give 3 + 1 = 4.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"!?, ...", 0},
        {"\U0001F600 \U0001F44D\U0001F3FD", 0},
        {"Hello world", 2},
        {"Hello, world!", 2},
        {"Hello world ", 2},
        {"don't", 2},
        {"well-known", 2},
        {"3.14", 2},
        {"2024", 1},
        {"\u4F60\u597D\u5417", 3},                  // three ideographs
        {"abc\u4F60", 2},                           // a run, then an ideograph
        {"\u4F60abc", 2},                           // an ideograph, then a run
        {"\u4F60\u597D\u5417\u3042\u3044", 4},      // three ideographs and a kana run
        {"\u3400\u4DBF\uF900\uFAFF", 4},            // the range ends
        {"\u33FF", 0},                              // just below Extension A: a symbol
        {"\U00020000\U00020001", 1},                // Extension B: alphabetic, forms a run
        {"a\U00020000b", 1},
        {"\u041F\u0440\u0438\u0432\u0435\u0442 \uD55C\uAD6D\uC5B4", 2}, // Cyrillic, Hangul
        {"\u0663\u0664", 0},                        // Arabic-Indic digits: not ASCII
        {"a\u0663b", 2},                            // ... and they split a word
        {"e\u0301t\u00E9", 2},                      // a combining accent is not alphabetic: it splits
        {"na\u0308ive", 2},
        {"t\u00E9", 1},                            // the precomposed letter is one
        {"\u0915\u093F", 1},                        // Devanagari vowel sign: alphabetic
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UsageReporter::countWords(c.text), c.words);
    }
}

TEST(UsageReport, BodyAndReply)
{
    const UsageReporter::ReportBody body{12, "classic", "dictation"};
    // The keys come out in alphabetical order because QJsonObject sorts them, not in the order the
    // body was built.
    EXPECT_EQ(QJsonDocument(body.toJson()).toJson(QJsonDocument::Compact),
              R"({"mode":"classic","task":"dictation","words":12})");

    struct Case {
        const char *json;
        std::optional<UsageReporter::ReportResponse> expected;
    };
    // A missing or null wordsUsed gives an empty response. A string or a fraction makes the whole
    // reply fail as nullopt.
    const Case cases[] = {
        {R"({"wordsUsed":340})", UsageReporter::ReportResponse{340}},
        {R"({})", UsageReporter::ReportResponse{}},
        {R"({"wordsUsed":null,"other":1})", UsageReporter::ReportResponse{}},
        {R"({"wordsUsed":"340"})", std::nullopt},
        {R"({"wordsUsed":3.5})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(UsageReporter::ReportResponse::fromJson(QJsonDocument::fromJson(c.json).object()), c.expected);
    }
}

TEST(UsageReport, PostsTheCountOnlyWhenThereIsAWord)
{
    FakeHttpServer server;
    server.route("POST", "/api/usage/report",
                 [](const HttpRequest &) { return HttpResponse::json(200, R"({"wordsUsed":7})"); });
    FakeAccessTokenProvider tokens;
    ManualClock clock;
    APIClientSettings settings;
    settings.baseURL = [&server] { return server.baseUrl(); };
    settings.clock = &clock;
    APIClient client(tokens, settings);

    // Runs report to its end and drops the result, so the test checks only the requests the server
    // received.
    auto report = [&](QString text, QString mode, QString task) {
        auto handle = start([&, text, mode, task](CancellationToken token) {
            return UsageReporter::report(client, text, mode, task, token);
        });
        finish(handle).take();
    };
    // A smiley and punctuation hold no word, so no request may go out.
    report(" \U0001F600 ...", "classic", "dictation");
    EXPECT_TRUE(server.requests().empty());

    // Three Latin words plus two ideographs, each counted on its own, make the 5 expected in the
    // body.
    report("Make it formal, \u4F60\u597D", "dira", "dictation");
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequest &request = server.requests().front();
    // The token from the fake provider must travel as a Bearer credential.
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{"words", 5}, {"mode", "dira"}, {"task", "dictation"}}));
}
