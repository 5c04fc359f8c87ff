/*
 * Tests the API client against a local scripted HTTP server, a fake token provider and a manual
 * clock, checking what each request carries, how each status and body becomes a result or an
 * error, when a token refresh and retry happen, and which failures send nothing. Each test builds
 * its client through makeClient after setting the fixture's fields, and post drives the usual
 * path: makeRequest builds the request, setJSONBody fills it, send returns the decoded object.
 * Most tests run a task to its end with finish before the client goes out of scope.
 */
#include "core/APIClient.h"
#include "core/RealtimeSession.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/VelmoErrorTesting.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

// The path most cases script on the server and post to; the error cases in
// RequestBuildingFailuresSendNothing expect it joined onto the base URL.
const QString processPath = "/api/text/process";

class APIClientTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    FakeAccessTokenProvider tokens;
    ManualClock clock;
    // Members initialise in declaration order, so server is already listening when its base URL is
    // read here.
    QString baseURL = server.baseUrl();
    QString clientVersion = "1.2.3";

    std::unique_ptr<APIClient> makeClient()
    {
        APIClientSettings settings;
        // The lambda reads the field each time it is called, so a test that assigns baseURL before
        // makeClient gets the new value.
        settings.baseURL = [this] { return baseURL; };
        settings.clientVersion = clientVersion;
        // The client's timers run on this clock, so the thirty-second timeout fires only when a
        // test advances it.
        settings.clock = &clock;
        return std::make_unique<APIClient>(tokens, settings);
    }

    // POSTs `{}` to `path` through send() on the main executor.
    TaskHandle<QJsonObject> post(APIClient &client, QString path = processPath)
    {
        // The client is captured by reference and the path by value, so the client must outlive
        // the task; every caller finishes the task before its client is destroyed.
        return start([&client, path](CancellationToken token) -> QCoro::Task<QJsonObject> {
            // A failure here ends the task before send, which is how the request-building cases
            // reach the server with nothing.
            BackendRequest request = co_await client.makeRequest(path, "POST", true, token);
            APIClient::setJSONBody(request, QJsonObject{});
            co_return co_await client.send(request, token);
        });
    }
};

// A cancellation is told apart from a VelmoError: CancellingAbortsTheTransferAsACancellation
// expects this to be true while velmoErrorOf finds nothing.
template<class T>
bool isCancelled(const Outcome<T> &outcome)
{
    return isCancellation(outcome.error());
}

} // namespace

// The query and its percent escape must reach the server byte for byte, with one token fetch and
// no refresh.
TEST_F(APIClientTest, SendsEveryHeaderOnceAndJoinsThePathAsWritten)
{
    server.script("GET", "/api/output-languages", {HttpResponse::json(200, R"({"a":1})")});
    auto client = makeClient();
    auto task = start([&](CancellationToken token) -> QCoro::Task<QJsonObject> {
        co_return co_await client->send(co_await client->makeRequest("/api/output-languages?x=1&y=a%20b", "GET", true, token), token);
    });
    EXPECT_EQ(finish(task).take(), (QJsonObject{{"a", 1}}));

    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequest &sent = server.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/output-languages?x=1&y=a%20b");
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("x-client-version"), "1.2.3");
    EXPECT_EQ(sent.header("x-client-platform"), "macOS");
    EXPECT_EQ(sent.header("cache-control"), "no-cache");
    EXPECT_EQ(sent.header("pragma"), "no-cache");
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_EQ(tokens.accessCalls, 1);
    EXPECT_EQ(tokens.refreshCalls, 0);
}

// Only a 200 whose body is a JSON object succeeds. Any other status fails with the body's string
// "error" field when there is one, else "Server error (status)"; a 401 brings one refresh and one
// retry.
TEST_F(APIClientTest, StatusTable)
{
    const QString expired = QString::fromUtf8("Authentication expired \xE2\x80\x94 please sign in again");
    struct Case {
        const char *name;
        std::vector<HttpResponse> responses;
        bool refreshYieldsToken;
        std::optional<QJsonObject> result;
        QString error; // apiError message when no result
        // The count of entries is the count of requests sent: "401 twice: no third try" scripts
        // three responses but expects two, so the final 200 is never fetched.
        std::vector<QByteArray> authorizations; // of each request sent, in order
    };
    const std::vector<Case> cases = {
        {"200", {HttpResponse::json(200, R"({"text":"ok"})")}, true, QJsonObject{{"text", "ok"}}, {}, {"Bearer token-1"}},
        {"201 is a failure", {HttpResponse::json(201, R"({"text":"ok"})")}, true, {}, "Server error (201)", {"Bearer token-1"}},
        {"204 is a failure", {HttpResponse::json(204, "")}, true, {}, "Server error (204)", {"Bearer token-1"}},
        {"401 then 200 after refresh",
         {HttpResponse::json(401, R"({"error":"expired"})"), HttpResponse::json(200, R"({"n":2})")}, true,
         QJsonObject{{"n", 2}}, {}, {"Bearer token-1", "Bearer token-2"}},
        {"401 twice: no third try",
         {HttpResponse::json(401, ""), HttpResponse::json(401, R"({"error":"still expired"})"), HttpResponse::json(200, "{}")}, true,
         {}, "still expired", {"Bearer token-1", "Bearer token-2"}},
        {"401 twice without error text", {HttpResponse::json(401, ""), HttpResponse::json(401, "")}, true, {}, "Server error (401)",
         {"Bearer token-1", "Bearer token-2"}},
        {"401 and the refresh fails", {HttpResponse::json(401, ""), HttpResponse::json(200, "{}")}, false, {}, expired, {"Bearer token-1"}},
        {"error text", {HttpResponse::json(413, R"({"error":"command_too_long"})")}, true, {}, "command_too_long", {"Bearer token-1"}},
        {"empty error text stays empty", {HttpResponse::json(400, R"({"error":""})")}, true, {}, "", {"Bearer token-1"}},
        {"error that is an object", {HttpResponse::json(500, R"({"error":{"code":1}})")}, true, {}, "Server error (500)", {"Bearer token-1"}},
        {"failure body not JSON", {HttpResponse::json(502, "<html>bad gateway</html>")}, true, {}, "Server error (502)", {"Bearer token-1"}},
        {"200 with an array", {HttpResponse::json(200, "[1,2]")}, true, {}, "Unexpected response format", {"Bearer token-1"}},
        {"200 with a string", {HttpResponse::json(200, R"("text")")}, true, {}, "Unexpected response format", {"Bearer token-1"}},
        {"200 with malformed JSON", {HttpResponse::json(200, R"({"text":)")}, true, {}, "Unexpected response format", {"Bearer token-1"}},
        {"redirect is not followed",
         {HttpResponse{302, "", {{"Location", "/elsewhere"}}}}, true, {}, "Server error (302)", {"Bearer token-1"}},
        {"huge body", {HttpResponse::json(200, QByteArray(HttpTransport::maxBodyBytes + 1, ' '))}, true, {}, "Response too large",
         {"Bearer token-1"}},
        {"huge body without a length", {HttpResponse{.status = 200, .body = QByteArray(HttpTransport::maxBodyBytes + 1, ' '), .closeDelimited = true}},
         true, {}, "Response too large", {"Bearer token-1"}},
        {"body without a length", {HttpResponse{.status = 200, .body = R"({"n":1})", .closeDelimited = true}}, true,
         QJsonObject{{"n", 1}}, {}, {"Bearer token-1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.script("POST", processPath, c.responses);
        // A followed redirect would land on this 200 and succeed, so the "Server error (302)"
        // expectation shows that redirects are not followed.
        server.script("", "/elsewhere", {HttpResponse::json(200, "{}")});
        tokens.current = "token-1";
        // With no refreshed token the refresh fails: that case expects the expired message and
        // only the first request.
        tokens.refreshed = c.refreshYieldsToken ? std::optional<QString>("token-2") : std::nullopt;
        tokens.refreshCalls = 0;
        // A fresh client per case, so no state carries over from the previous case.
        auto client = makeClient();

        auto outcome = finish(post(*client));
        if (c.result) {
            ASSERT_TRUE(outcome.isSuccess());
            EXPECT_EQ(outcome.take(), *c.result);
        } else {
            EXPECT_EQ(velmoErrorOf(outcome), VelmoError::apiError(c.error));
        }
        std::vector<QByteArray> authorizations;
        for (const HttpRequest &sent : server.requests())
            authorizations.push_back(sent.header("authorization"));
        EXPECT_EQ(authorizations, c.authorizations);
        // One refresh whenever a second request went out or the refresh failed with the expired
        // message, else none: "401 then 200" sends two requests and refreshes once, while "200"
        // refreshes zero times.
        EXPECT_EQ(tokens.refreshCalls, c.authorizations.size() > 1 || c.error == expired ? 1 : 0);
    }
}

// Each case fails while the request is built, before anything is sent.
TEST_F(APIClientTest, RequestBuildingFailuresSendNothing)
{
    struct Case {
        const char *name;
        QString base;
        std::optional<QString> token;
        QString path;
        VelmoError expected;
    };
    const Case cases[] = {
        {"signed out", server.baseUrl(), std::nullopt, processPath, VelmoError::configMissing("Not authenticated")},
        {"no base URL", "", "t", processPath, VelmoError::configMissing("API base URL not configured")},
        {"unparsable URL", "http://127.0.0.1:1:2", "t", processPath,
         VelmoError::configMissing("Invalid API URL: http://127.0.0.1:1:2" + processPath)},
        {"scheme that is not HTTP", "file://" + QCoreApplication::applicationDirPath(), "t", processPath,
         VelmoError::networkError("Network error: unsupported URL")},
        {"ftp", "ftp://127.0.0.1", "t", processPath, VelmoError::networkError("Network error: unsupported URL")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        baseURL = c.base;
        tokens.current = c.token;
        auto client = makeClient();
        EXPECT_EQ(velmoErrorOf(finish(post(*client))), c.expected);
    }
    // Checked once after the loop, so it covers all five cases together.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(APIClientTest, MissingClientVersionIsSentAsZero)
{
    // An empty version is sent as "0.0.0" rather than as an empty header.
    clientVersion.clear();
    server.script("POST", processPath, {HttpResponse::json(200, "{}")});
    auto client = makeClient();
    ASSERT_TRUE(finish(post(*client)).isSuccess());
    EXPECT_EQ(server.requests().at(0).header("x-client-version"), "0.0.0");
}

TEST_F(APIClientTest, TransportFailuresAreNetworkErrors)
{
    // The server closes the connection without replying; the client reports this as a network
    // error, not as an API error.
    server.script("POST", processPath, {HttpResponse{.dropConnection = true}});
    auto client = makeClient();
    auto dropped = velmoErrorOf(finish(post(*client)));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->kind(), VelmoError::Kind::networkError);
    EXPECT_TRUE(dropped->message().startsWith("Network error: ")) << dropped->message().toStdString();

    // Nothing listens on a port that was just freed.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the listener right after leaves nothing
    // there, so the connection is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    baseURL = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    auto refusedClient = makeClient();
    auto refused = velmoErrorOf(finish(post(*refusedClient)));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), VelmoError::Kind::networkError);
    EXPECT_TRUE(refused->message().startsWith("Network error: "));
}

TEST_F(APIClientTest, SilenceForThirtySecondsIsANetworkErrorNotACancellation)
{
    // The held response keeps the request open until the timeout or a cancellation ends it.
    server.script("POST", processPath, {HttpResponse{.status = 200, .body = "{}", .hold = true}});
    auto client = makeClient();
    auto task = post(*client);
    // Waiting until the server has the request makes sure the client is waiting on it before the
    // clock moves.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    // At 29 seconds the task is still waiting; the next second reaches 30 and ends it with the
    // timeout message as a network error.
    clock.advance(29s);
    settle();
    EXPECT_FALSE(task.isFinished());
    clock.advance(1s);
    EXPECT_EQ(velmoErrorOf(finish(task)), VelmoError::networkError("Network error: The request timed out."));
}

TEST_F(APIClientTest, CancellingAbortsTheTransferAsACancellation)
{
    server.script("POST", processPath, {HttpResponse{.status = 200, .body = "{}", .hold = true}});
    auto client = makeClient();
    auto task = post(*client);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // After the cancel, the outcome must be a cancellation, not a VelmoError, and no timer may
    // remain on the manual clock.
    task.cancel();
    auto outcome = finish(task);
    EXPECT_TRUE(isCancelled(outcome));
    EXPECT_FALSE(velmoErrorOf(outcome));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(APIClientTest, CallerOnAnotherExecutorResumesThereWhileTokensAreReadOnTheMainThread)
{
    // The 401 forces a token refresh while the caller runs on the worker, so the provider is
    // called from this task.
    server.script("POST", processPath, {HttpResponse::json(401, ""), HttpResponse::json(200, R"({"ok":true})")});
    auto client = makeClient();
    auto worker = Executor::create("Velmo.Test.APIClient");
    // Atomic because the worker thread writes it and the test thread reads it.
    std::atomic<QThread *> resumedOn = nullptr;
    auto task = spawnTask(worker, [&](CancellationToken token) -> QCoro::Task<QJsonObject> {
        BackendRequest request = co_await client->makeRequest(processPath, "POST", true, token);
        QJsonObject reply = co_await client->send(request, token);
        resumedOn = QThread::currentThread();
        co_return reply;
    });
    EXPECT_EQ(finish(task).take(), (QJsonObject{{"ok", true}}));
    // After send, the coroutine continues on the worker's thread, while the token provider saw
    // only the main thread.
    EXPECT_EQ(resumedOn, worker->thread());
    EXPECT_EQ(tokens.calledOn, QCoreApplication::instance()->thread());
}

TEST_F(APIClientTest, PostJSONEncodesTheRecordAndDecodesTheReply)
{
    QByteArray received;
    // A route handler rather than a script, so the test can record the body and check its content
    // type.
    server.route("POST", "/api/realtime/session", [&](const HttpRequest &request) {
        received = request.body;
        EXPECT_EQ(request.header("content-type"), "application/json");
        return HttpResponse::json(200, R"({"url":"wss://h/ws/omni?token=a&t=1","expiresAt":100,"provider":"qwen"})");
    });
    auto client = makeClient();
    const RealtimeSessionRequest omniRequest{"dira_mode", {"qwen-omni-realtime-v1"}};
    auto task = start([&](CancellationToken token) -> QCoro::Task<RealtimeSessionResponse> {
        co_return co_await client->postJSON<RealtimeSessionResponse>("/api/realtime/session", omniRequest, true, token);
    });
    // The reply has no fourth key, so the fourth field decodes to nothing.
    EXPECT_EQ(finish(task).take(), (RealtimeSessionResponse{"wss://h/ws/omni?token=a&t=1", 100, "qwen", std::nullopt}));
    // The request record is encoded as an object with "purpose" and "supports" keys, byte for byte
    // as shown.
    EXPECT_EQ(received, R"({"purpose":"dira_mode","supports":["qwen-omni-realtime-v1"]})");

    // expiresAt as the string "100" does not decode, which gives the same error as a 200 that is
    // not an object in StatusTable.
    server.route("POST", "/api/realtime/session", [](const HttpRequest &) {
        return HttpResponse::json(200, R"({"url":"wss://h/ws/omni?token=a&t=1","expiresAt":"100","provider":"qwen"})");
    });
    auto undecodable = start([&](CancellationToken token) -> QCoro::Task<RealtimeSessionResponse> {
        co_return co_await client->postJSON<RealtimeSessionResponse>("/api/realtime/session", omniRequest, true, token);
    });
    EXPECT_EQ(velmoErrorOf(finish(undecodable)), VelmoError::apiError("Unexpected response format"));
}
