// What the binary-protocol recogniser adds to a turn on the client side: building and
// compressing the frame of one 4,096-byte audio packet, and the time from stop to the
// returned text when the server answers at once (in-memory socket). Reports median and
// p99 in microseconds; both must stay well under 5 ms.
#include "fakes/DoubaoServerFrames.h"
#include "platform/InMemoryWebSocket.h"
#include "providers/DoubaoASR.h"
#include "providers/DoubaoFrame.h"
#include "support/BenchmarkPercentiles.h"

#include <QThread>
#include <QtMath>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace Velmo;
using WallTime = std::chrono::steady_clock;

namespace {

// 128 ms of a voiced-sounding signal with some noise: compresses like speech, not silence.
QByteArray speechLikePacket()
{
    QByteArray packet(4096, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(packet.data());
    quint32 noise = 12345;
    for (int i = 0; i < 2048; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double voice = 6000 * qSin(2 * M_PI * 180 * i / 16000.0) + 2500 * qSin(2 * M_PI * 720 * i / 16000.0);
        samples[i] = qint16(voice + int(noise >> 20) - 2048);
    }
    return packet;
}

// An in-memory server that accepts the handshake and answers the final frame at once.
class AnsweringSocket final : public WebSocket {
public:
    void send(WebSocketMessage message, SendCompletion completion) override
    {
        const QByteArray frame = message.data;
        m_inner.send(std::move(message), std::move(completion));
        if (Testing::DoubaoServer::messageType(frame) == 0x1)
            m_inner.pushToClient(WebSocketMessage::makeBinary(Testing::DoubaoServer::handshakeAccepted()));
        else if (Testing::DoubaoServer::isFinalFrame(frame))
            m_inner.pushToClient(WebSocketMessage::makeBinary(Testing::DoubaoServer::result("hello world", true)));
    }
    void receive(ReceiveCompletion completion) override { m_inner.receive(std::move(completion)); }
    void close(int code) override { m_inner.close(code); }
    bool isClosed() const override { return m_inner.isClosed(); }

private:
    InMemoryWebSocket m_inner;
};

struct AnsweringFactory final : WebSocketFactory {
    std::shared_ptr<WebSocket> open(const WebSocketRequest &) override { return std::make_shared<AnsweringSocket>(); }
};

template<class T>
T runToEnd(const TaskHandle<T> &task)
{
    while (!task.isFinished())
        QThread::yieldCurrentThread();
    return task.outcome().take();
}

} // namespace

static void BM_AudioFramePerPacket(benchmark::State &state)
{
    const QByteArray packet = speechLikePacket();
    std::vector<double> micros;
    for (auto _ : state) {
        const auto started = WallTime::now();
        benchmark::DoNotOptimize(DoubaoFrame::audio(packet, false));
        micros.push_back(std::chrono::duration<double, std::micro>(WallTime::now() - started).count());
    }
    Testing::reportPercentiles(state, std::move(micros), "us");
}
BENCHMARK(BM_AudioFramePerPacket)->Unit(benchmark::kMicrosecond);

static void BM_StopToText(benchmark::State &state)
{
    auto client = DoubaoASR::create(std::make_shared<AnsweringFactory>(), [](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> {
        co_return RealtimeSessionResponse{QStringLiteral("wss://asr.test/ws/asr/doubao?token=a&t=1"),
                                          QDateTime::currentSecsSinceEpoch() + 3600, QStringLiteral("doubao"), {}};
    });
    // The caller sits on its own executor, as the session driver's task would, so the
    // measured time is the client's, not a polling loop's.
    auto driver = Executor::create(QStringLiteral("Velmo.Benchmark.Driver"));
    const QByteArray packet = speechLikePacket();
    std::vector<double> micros;
    for (auto _ : state) {
        auto turn = spawnTask(driver, [client, packet](CancellationToken token) -> QCoro::Task<double> {
            co_await client->connect({}, token);
            co_await client->sendAudio(packet, token);
            const auto started = WallTime::now();
            const QString text = co_await client->stop(token);
            const double elapsed = std::chrono::duration<double, std::micro>(WallTime::now() - started).count();
            if (text != QLatin1String("hello world"))
                throw std::runtime_error("unexpected transcript");
            co_return elapsed;
        });
        micros.push_back(runToEnd(turn));
    }
    Testing::reportPercentiles(state, std::move(micros), "us");
}
BENCHMARK(BM_StopToText)->Unit(benchmark::kMillisecond)->UseRealTime();
