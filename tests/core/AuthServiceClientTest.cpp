/*
 * Tests the sign-in pieces from the bottom up: PKCE verifier and challenge, user profile decoding
 * and encoding, the classing of the auth service's error answers, and then AuthServiceClient end
 * to end against a FakeHttpServer. The client tests seed an InMemorySessionStore with a serialized
 * session under the key "session", build the client over that store and a ManualClock, and drive
 * its coroutines through start and finish. Each bad answer is checked three ways: the error the
 * refresh reports, the stored bytes, and the session the client reads back afterwards.
 */
#include "core/AuthServiceClient.h"
#include "core/AuthServiceError.h"
#include "core/AuthSession.h"
#include "core/Pkce.h"
#include "core/UserProfile.h"
#include "fakes/FakeHttpServer.h"
#include "platform/SessionStore.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

// The fixed pair checks the encoding against an outside reference; the generated verifier is
// random, so only its shape and its difference from a second one are checked.
TEST(Pkce, ChallengeIsTheBase64UrlSha256OfTheVerifier)
{
    // Reference value from `openssl dgst -sha256 -binary | base64`, made URL-safe.
    EXPECT_EQ(Pkce::codeChallenge("dBjftJeZ4CVP-mJ92K9ahSu5sYk3ZuB0lD6sTL5P0B4"), "FWLxJ-EYEqhlqHKxSe49RqNQ3m9X5A7cqDfdXB5LZlA");

    const QString verifier = Pkce::makeCodeVerifier();
    // Length and alphabet are exact: 43 characters of letters, digits, '-' and '_' only, so no '='
    // padding and no '+' or '/' may appear.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(verifier).hasMatch());
    EXPECT_NE(verifier, Pkce::makeCodeVerifier());
}

TEST(UserProfile, DecodesOptionalColumnsAndRejectsWrongTypes)
{
    // Parsing through QJsonDocument lets each case read as the text the service would send.
    const auto decode = [](const char *json) { return UserProfile::fromJson(QJsonDocument::fromJson(json).object()); };

    const UserProfile full = decode(R"({"id":"u1","display_name":"Ada","avatar_url":"https://a/b.png",)"
                                    R"("native_language":"en","country":"GB","updated_at":"2026-01-01T00:00:00Z"})");
    // updated_at is accepted and ignored: the expected profile has no place for it and still
    // compares equal.
    EXPECT_EQ(full, (UserProfile{"u1", "Ada", "https://a/b.png", "en", "GB"}));
    // A JSON null counts the same as an absent column; both leave the optional field empty.
    EXPECT_EQ(decode(R"({"id":"u1","display_name":null,"country":null})"), (UserProfile{"u1", {}, {}, {}, {}}));

    // Each rejected case breaks one rule: no id, an id that is not a string, a number in an
    // optional column, an object in an optional column. A wrong type is an error, never an empty
    // field.
    for (const char *bad : {R"({"display_name":"Ada"})", R"({"id":7})", R"({"id":"u1","country":49})",
                            R"({"id":"u1","display_name":{"first":"Ada"}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decode(bad), VelmoError);
    }

    // Encoding writes only what has a value.
    EXPECT_EQ(QJsonDocument(UserProfile{"u1", "Ada", {}, {}, "GB"}.toJson()).toJson(QJsonDocument::Compact),
              R"({"country":"GB","display_name":"Ada","id":"u1"})");
}

// Per the table, a refusal needs status 400 or 401 and a JSON body; a plain-text 400 is not one.
// The message comes from error_description, msg or message when the body has one, otherwise it is
// a fixed sentence naming the status.
TEST(AuthServiceError, OnlyAnErrorAnswerOf400Or401IsARefusal)
{
    struct Case {
        int status;
        QByteArray body;
        bool refusal;
        QString message;
    };
    const Case cases[] = {
        {400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Revoked"})", true,
         "Invalid Refresh Token: Revoked"},
        {401, R"({"code":401,"error_code":"bad_jwt","msg":"invalid JWT"})", true, "invalid JWT"},
        {400, "Bad Request", false, "The authentication service answered with status 400"},
        {500, R"({"msg":"Internal Server Error"})", false, "Internal Server Error"},
        {503, "", false, "The authentication service answered with status 503"},
        {429, R"({"message":"rate limited"})", false, "rate limited"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const auto error = AuthServiceError::fromResponse(c.status, c.body);
        EXPECT_EQ(error.isRefusal(), c.refusal);
        // Refusal or not, every answer here is of kind apiError; only isRefusal tells them apart.
        EXPECT_EQ(error.kind(), VelmoError::Kind::apiError);
        EXPECT_EQ(error.message(), c.message);
    }
}

// Answers that are not a usable session leave the stored one exactly as it was.
TEST(AuthServiceClient, BadTokenAnswersAreClearErrorsAndChangeNothing)
{
    FakeHttpServer server;
    InMemorySessionStore store;
    ManualClock clock;
    // A valid user object spliced into the stored session and into the answers whose fault lies
    // elsewhere, so each case fails for one reason only.
    const QByteArray user = R"("user":{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","email":"a@b.c"})";
    const AuthSession stored = AuthSession::fromTokenResponse(
        QJsonDocument::fromJson(R"({"access_token":"a1","refresh_token":"r1","expires_in":10,)" + user + "}").object(),
        clock.now());
    // These toStorage bytes are what every case compares the store against afterwards.
    store.setValue("session", stored.toStorage());
    auto client = AuthServiceClient::create({server.baseUrl(), "key", "velmo"}, store, clock);
    // create can yield an empty result, so the dereferences below need this guard.
    ASSERT_TRUE(client);

    struct Case {
        const char *name;
        HttpResponse answer;
        VelmoError expected;
    };
    // Errors are compared whole, kind and message, so these texts must match the client's exactly.
    const VelmoError invalid = VelmoError::apiError("The authentication service sent an invalid session");
    const VelmoError notJson = VelmoError::apiError("The authentication service sent a reply that is not a JSON object");
    HttpResponse redirect{302, {}, {{"Location", "http://127.0.0.1:1/elsewhere"}}};
    HttpResponse dropped;
    dropped.dropConnection = true;
    // Each answer is well formed but for one thing: a string token holding CR LF, no expires_in, a
    // user id that is not a UUID, an e-mail that is an array. The 2 MiB body is over the size
    // limit and has its own message, as does a redirect, which is reported rather than followed.
    const Case cases[] = {
        {"malformed JSON", HttpResponse::json(200, R"({"access_token":"a2",)"), notJson},
        {"not an object", HttpResponse::json(200, "[1,2]"), notJson},
        {"token of the wrong type", HttpResponse::json(200, R"({"access_token":42,"refresh_token":"r2","expires_in":3600,)" + user + "}"), invalid},
        {"token with a line break", HttpResponse::json(200, R"({"access_token":"a2\r\nX-Injected: 1","refresh_token":"r2","expires_in":3600,)" + user + "}"), invalid},
        {"no expiry", HttpResponse::json(200, R"({"access_token":"a2","refresh_token":"r2",)" + user + "}"), invalid},
        {"user id not a UUID", HttpResponse::json(200, R"({"access_token":"a2","refresh_token":"r2","expires_in":3600,"user":{"id":"1 or 1=1"}})"), invalid},
        {"e-mail of the wrong type", HttpResponse::json(200, R"({"access_token":"a2","refresh_token":"r2","expires_in":3600,"user":{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","email":[]}})"), invalid},
        {"huge body", HttpResponse::json(200, "{\"pad\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}"),
         VelmoError::apiError("The authentication service sent a reply that is too large")},
        {"redirect", redirect, VelmoError::apiError("The authentication service answered with an unexpected redirect")},
        {"server error page", HttpResponse{502, "<html>Bad gateway</html>", {{"Content-Type", "text/html"}}},
         VelmoError::apiError("The authentication service answered with status 502")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The route is replaced per case, so each refresh gets only that case's answer.
        server.route("POST", "/auth/v1/token", [answer = c.answer](const HttpRequest &) { return answer; });
        const auto outcome = finish(start([&](CancellationToken t) { return client->refreshSession(t); }));
        EXPECT_EQ(velmoErrorOf(outcome), c.expected);
        // A failed refresh may neither write the store nor keep a partial session in memory, so
        // both the stored bytes and currentSession must still give the original.
        EXPECT_EQ(store.values().value("session"), stored.toStorage());
        EXPECT_EQ(finish(start([&](CancellationToken t) { return client->currentSession(t); })).take(), stored);
    }

    // The dropped connection sits outside the table because its message has a variable tail; only
    // the kind and the prefix are fixed.
    server.route("POST", "/auth/v1/token", [dropped](const HttpRequest &) { return dropped; });
    const auto failure = velmoErrorOf(finish(start([&](CancellationToken t) { return client->refreshSession(t); })));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), VelmoError::Kind::networkError);
    EXPECT_TRUE(failure->message().startsWith("Could not reach the authentication service"));
    EXPECT_EQ(store.values().value("session"), stored.toStorage());
}

TEST(AuthServiceClient, CorruptStoredSessionReadsAsNone)
{
    // Bytes that are not JSON, JSON without the needed fields, and no bytes at all must each read
    // as not signed in, with configMissing rather than a parse error.
    for (const QByteArray &corrupt : {QByteArray("not json"), QByteArray(R"({"access_token":"a"})"), QByteArray()}) {
        InMemorySessionStore store;
        ManualClock clock;
        store.setValue("session", corrupt);
        // Nothing serves this URL, so getting configMissing shows currentSession answered from the
        // store alone.
        auto client = AuthServiceClient::create({"https://auth.example", "key", "velmo"}, store, clock);
        const auto outcome = finish(start([&](CancellationToken t) { return client->currentSession(t); }));
        EXPECT_EQ(velmoErrorOf(outcome), VelmoError::configMissing("Not signed in"));
    }
}
