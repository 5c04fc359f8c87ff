// Cost of the upload pump on the capture path: 20 ms chunks appended, 4,096-byte packets
// consumed by the consumer task. Reports time per packet and the share of one core that one
// second of 16 kHz mono 16-bit audio costs.
#include "audio/AudioUploadPump.h"

#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

using namespace Velmo;

static void BM_PumpOneSecondOfAudio(benchmark::State &state)
{
    constexpr int chunkBytes = 640;        // 20 ms
    constexpr int chunksPerSecond = 50;
    const QByteArray chunk(chunkBytes, 'x');
    qint64 packets = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto pump = AudioUploadPump::create(524288);
        std::atomic<qint64> received = 0;
        pump->bind([&received](QByteArray, CancellationToken) -> QCoro::Task<void> {
            received.fetch_add(1, std::memory_order_relaxed);
            co_return;
        },
                   [](std::exception_ptr) -> QCoro::Task<void> { co_return; });
        for (int i = 0; i < chunksPerSecond; ++i)
            pump->append(chunk);
        pump->finishInput();
        const qint64 expected = (chunkBytes * chunksPerSecond + 4095) / 4096;
        while (received.load() < expected)
            QThread::yieldCurrentThread();
        packets += expected;
    }
    const double elapsedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
    state.counters["ns_per_packet"] = elapsedNs / double(packets);
    // One iteration is one second of audio: its wall time over one second is the share of a
    // core the pump costs (an upper bound: it includes the hand-over between threads).
    state.counters["core_percent_per_audio_second"] = elapsedNs / double(state.iterations()) / 1e9 * 100.0;
}
BENCHMARK(BM_PumpOneSecondOfAudio)->Unit(benchmark::kMicrosecond);
