// How fast a session hears the user, and what the driver adds per audio chunk.
//  - Key-down to the first chunk in the session's pump, with the real audio service on the
//    PulseAudio pipe microphone (median and p99 of several presses); only when
//    VELMO_TEST_MIC_FIFO names the pipe.
//  - The chunk handler's cost per 10 ms chunk on top of the pump's own append.
#include "SessionDriverFixture.h"

#include "audio/SystemAudio.h"
#include "support/BenchmarkPercentiles.h"
#include "support/OpenStreamCounter.h"
#include "support/PipeFeeder.h"
#include "support/ProcessFigures.h"
#include "support/SpeechFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

void KeyDownToFirstChunkInThePump(benchmark::State &state)
{
    const MicrophoneLock microphone;
    PipeFeeder feeder(micFifoPath());
    auto dependencies = systemAudioDependencies();
    const auto microphones = std::make_shared<OpenStreamCounter>(dependencies.microphones);
    dependencies.microphones = microphones;
    SessionDriverRig rig(dependencies);
    rig.driver->start();
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto pressedAt = std::chrono::steady_clock::now();
        rig.pressHotkey();
        const bool heard = waitUntil([&] {
            const auto pump = rig.driver->activeAudioPump();
            return pump && pump->acceptedBytes() > 0;
        });
        const auto latency = std::chrono::steady_clock::now() - pressedAt;
        rig.releaseHotkey();
        if (!heard) {
            state.SkipWithError("no audio reached the pump");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(latency).count());
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
        waitUntil([&] { return microphones->openStreams() == 0; }); // the next start opens it anew
        pauseToARandomPointOfTheMicrophonePeriod();
    }
    if (const auto figures = reportPercentiles(state, latencies, "ms"))
        std::printf("key-down to first chunk in the pump: median %.1f ms, p99 %.1f ms over %zu presses; load average %.1f\n",
                    figures->median, figures->p99, latencies.size(), loadAverage());
}

void ChunkHandlerOverheadPerChunk(benchmark::State &state)
{
    SessionDriverRig rig;
    const QByteArray chunk(320, '\x01'); // 10 ms
    constexpr int chunksPerPump = 1000;  // well inside the pump's capacity
    std::vector<double> perChunk;
    for (auto _ : state) {
        state.PauseTiming();
        const auto direct = AudioUploadPump::create(Orchestrator::pumpCapacityBytes, rig.clock);
        const auto viaDriver = AudioUploadPump::create(Orchestrator::pumpCapacityBytes, rig.clock);
        const ChunkHandler handler = rig.driver->chunkHandler(viaDriver, QUuid::createUuid());
        state.ResumeTiming();
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < chunksPerPump; ++i)
            benchmark::DoNotOptimize(direct->append(chunk));
        const auto b = std::chrono::steady_clock::now();
        for (int i = 0; i < chunksPerPump; ++i)
            handler(chunk);
        const auto c = std::chrono::steady_clock::now();
        perChunk.push_back(std::chrono::duration<double, std::nano>((c - b) - (b - a)).count() / chunksPerPump);
    }
    if (const auto figures = reportPercentiles(state, perChunk, "ns"))
        std::printf("driver overhead per audio chunk: median %.0f ns, p99 %.0f ns\n", figures->median, figures->p99);
}
BENCHMARK(ChunkHandlerOverheadPerChunk)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace

// The key-down latency needs the test microphone pipe; without it the run says so.
[[maybe_unused]] static const bool keyDownLatencyRegistered = [] {
    if (micFifoPath().isEmpty()) {
        std::printf("key-down to first chunk in the pump: skipped (VELMO_TEST_MIC_FIFO is not set)\n");
        return false;
    }
    benchmark::RegisterBenchmark("KeyDownToFirstChunkInThePump", KeyDownToFirstChunkInThePump)
        ->Iterations(15)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();
