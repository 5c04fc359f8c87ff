#include "core/AuthHttpTransport.h"
#include "core/HttpTransport.h"
#include "fakes/FakeHttpServer.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// `bytes` as a gzip member: the deflate stream of qCompress between a gzip header and trailer.
QByteArray gzip(const QByteArray &bytes)
{
    const QByteArray zlib = qCompress(bytes, 9); // 4-byte length, 2-byte header, deflate, adler32
    QByteArray out = QByteArray::fromHex("1f8b0800000000000003") + zlib.mid(6, zlib.size() - 10);
    quint32 trailer[2] = {qToLittleEndian(crc32(bytes)), qToLittleEndian(quint32(bytes.size()))};
    out.append(reinterpret_cast<const char *>(trailer), sizeof trailer);
    return out;
}

enum class Client { backend, auth };

// Both HTTP clients against one local server: the backend's HttpTransport and the sign-in
// service's AuthHttpTransport, each asked for the body of GET /data.
class HttpTransports : public ::testing::TestWithParam<Client> {
protected:
    FakeHttpServer server;
    ManualClock clock;
    std::unique_ptr<HttpTransport> backend = std::make_unique<HttpTransport>(clock);
    std::unique_ptr<AuthHttpTransport> auth =
        std::make_unique<AuthHttpTransport>(QUrl(server.baseUrl()), QStringLiteral("key"), clock);

    TaskHandle<QByteArray> get()
    {
        if (GetParam() == Client::backend) {
            BackendRequest request;
            request.url = QUrl(server.baseUrl() + "/data");
            return start([transport = backend.get(), request](CancellationToken token) -> QCoro::Task<QByteArray> {
                co_return (co_await transport->perform(request, token)).body;
            });
        }
        return start([transport = auth.get()](CancellationToken token) -> QCoro::Task<QByteArray> {
            AuthHttpRequest request{"GET", "/data"};
            co_return co_await transport->send(request, token);
        });
    }
    void destroyTransport()
    {
        backend.reset();
        auth.reset();
    }
};

std::string clientName(const ::testing::TestParamInfo<Client> &info)
{
    return info.param == Client::backend ? "Backend" : "Auth";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(, HttpTransports, ::testing::Values(Client::backend, Client::auth), clientName);

// A server that keeps the transfer alive with a byte now and then cannot hold it open
// past the total deadline: 60 s for both clients, whose silence timeout is 30 s.
TEST_P(HttpTransports, DrippingServerFailsAtTheDeadline)
{
    server.script("GET", "/data", {HttpResponse{.status = 200, .body = QByteArray(100, 'x'), .drip = true}});
    auto task = get();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    for (int second = 20; second < 60; second += 20) {
        clock.advance(20s);
        const int timers = clock.timersStarted();
        server.dripByte();
        // The backend's idle timer starts over once the byte is in (a timer started anew is
        // the real sign that the byte reached the client); the sign-in service's silence
        // timeout is Qt's own and runs in real time.
        if (GetParam() == Client::backend)
            ASSERT_TRUE(waitUntil([&] { return clock.timersStarted() > timers; }));
    }
    clock.advance(19s);
    settle();
    EXPECT_FALSE(task.isFinished());

    clock.advance(1s);
    const auto error = velmoErrorOf(finish(task));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), VelmoError::Kind::networkError);
    EXPECT_EQ(error->message(), GetParam() == Client::backend
                                    ? "Network error: The request did not finish within 60 s."
                                    : "Could not reach the authentication service: The request did not finish "
                                      "within 60 s.");
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// Qt reports a body it cannot decode as an error under the 200 it had already seen; the
// caller must get a failure, never the part that was decoded.
TEST_P(HttpTransports, UndecodableBodyUnderA200IsANetworkError)
{
    struct Case {
        const char *name;
        QByteArray body;
    };
    const QByteArray valid = gzip(R"({"text":"hello"})");
    const Case cases[] = {
        // A deflate block of the reserved type 3.
        {"damaged deflate stream", valid.left(10) + QByteArray(64, '\x07')},
        // 64 MiB of zeros in about 64 KiB: Qt's guard against decompression bombs stops it.
        {"decompression bomb", gzip(QByteArray(64 * 1024 * 1024, '\0'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.script("GET", "/data", {HttpResponse{.status = 200, .body = c.body, .headers = {{"Content-Encoding", "gzip"}}}});
        const auto outcome = finish(get());
        const auto error = velmoErrorOf(outcome);
        if (!error) {
            ADD_FAILURE() << "no VelmoError; bytes delivered: " << (outcome.isSuccess() ? outcome.get().size() : -1);
            continue;
        }
        EXPECT_EQ(error->kind(), VelmoError::Kind::networkError) << error->message().toStdString();
    }

    // A sound gzip body still decodes.
    server.script("GET", "/data", {HttpResponse{.status = 200, .body = valid, .headers = {{"Content-Encoding", "gzip"}}}});
    EXPECT_EQ(finish(get()).take(), R"({"text":"hello"})");
}

// Qt deletes the replies of a network access manager that goes away without finishing
// them: the caller still hears of it, as a cancellation.
TEST_P(HttpTransports, DestroyingTheTransportMidTransferCancelsTheCaller)
{
    server.script("GET", "/data", {HttpResponse{.status = 200, .body = "{}", .hold = true}});
    auto task = get();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

    destroyTransport();
    const auto outcome = finish(task);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_TRUE(isCancellation(outcome.error()));
    EXPECT_EQ(clock.pendingTimers(), 0);
}
