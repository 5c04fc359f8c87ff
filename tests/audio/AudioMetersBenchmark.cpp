// Cost of the per-buffer audio work, and how fast capture starts on the real stack.
//  - Meters (level + 1,024-point spectrum) and format conversion per second of audio,
//    reported as percent of one core ("core%"): it must stay well under 1%.
//  - Start-to-first-chunk latency of AudioService on the PulseAudio pipe microphone
//    (median and p99 of several starts); only when VELMO_TEST_MIC_FIFO names the pipe.
#include "audio/AudioLevelMeter.h"
#include "audio/AudioService.h"
#include "audio/Pcm16.h"
#include "audio/PcmConverter.h"
#include "audio/SpectrumAnalyzer.h"
#include "audio/SystemAudio.h"
#include "foundation/Task.h"
#include "support/BenchmarkPercentiles.h"
#include "support/EventLoop.h"
#include "support/OpenStreamCounter.h"
#include "support/PipeFeeder.h"
#include "support/SpeechFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

using namespace Velmo;

namespace {

// One second of speech-like audio: a few harmonics over noise, in 10 ms buffers.
QList<QByteArray> oneSecondOfAudio(int rate = 16000, int channels = 1)
{
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.02);
    QList<QByteArray> buffers;
    const int frames = rate / 100;
    for (int b = 0; b < 100; ++b) {
        QByteArray buffer;
        for (int i = 0; i < frames; ++i) {
            const double t = double(b * frames + i) / rate;
            double value = noise(random);
            for (int h = 1; h <= 4; ++h)
                value += 0.1 / h * std::sin(2 * M_PI * 180.0 * h * t);
            for (int c = 0; c < channels; ++c)
                appendPcm16Sample(buffer, std::int16_t(std::lround(value * 32767)));
        }
        buffers << buffer;
    }
    return buffers;
}

// Each iteration handles one second of audio; the share of one core is the time it took.
class CoreShare {
public:
    void report(benchmark::State &state, const char *what)
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double percent = state.iterations() ? 100.0 * seconds / double(state.iterations()) : 0.0;
        state.counters["core_percent"] = percent;
        std::printf("%s: %.3f%% of one core per second of audio\n", what, percent);
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void MetersPerSecondOfAudio(benchmark::State &state)
{
    const auto second = oneSecondOfAudio();
    AudioLevelMeter level;
    SpectrumAnalyzer spectrum;
    CoreShare share;
    for (auto _ : state) {
        for (const auto &buffer : second) {
            benchmark::DoNotOptimize(level.process(buffer));
            benchmark::DoNotOptimize(spectrum.process(buffer));
        }
    }
    share.report(state, "meters and spectrum");
}
BENCHMARK(MetersPerSecondOfAudio)->Unit(benchmark::kMicrosecond);

void ConversionFrom48kStereoPerSecondOfAudio(benchmark::State &state)
{
    const auto second = oneSecondOfAudio(48000, 2);
    PcmConverter converter({48000, 2, PcmFormat::SampleType::Int16});
    CoreShare share;
    for (auto _ : state) {
        for (const auto &buffer : second)
            benchmark::DoNotOptimize(converter.convert(buffer));
    }
    share.report(state, "conversion from 48 kHz stereo");
}
BENCHMARK(ConversionFrom48kStereoPerSecondOfAudio)->Unit(benchmark::kMicrosecond);

void CaptureStartToFirstChunk(benchmark::State &state)
{
    const QString fifo = Testing::micFifoPath();
    const Testing::MicrophoneLock microphone;
    Testing::PipeFeeder feeder(fifo);
    auto dependencies = systemAudioDependencies();
    const auto microphones = std::make_shared<Testing::OpenStreamCounter>(dependencies.microphones);
    dependencies.microphones = microphones;
    AudioService service(dependencies);
    std::vector<double> latencies;
    for (auto _ : state) {
        std::atomic<std::int64_t> firstChunkAt{0};
        const auto startedAt = std::chrono::steady_clock::now();
        auto task = Testing::start([&](CancellationToken token) -> QCoro::Task<void> {
            co_await service.startCapture(AudioCaptureSource::systemDefault(), [&](const QByteArray &) {
                std::int64_t none = 0;
                firstChunkAt.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
            }, token);
        });
        if (!Testing::waitUntil([&] { return firstChunkAt.load() != 0; })) {
            state.SkipWithError("no audio arrived from the pipe microphone");
            break;
        }
        const auto latency = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(firstChunkAt.load())) - startedAt;
        latencies.push_back(std::chrono::duration<double, std::milli>(latency).count());
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
        Testing::finish(task);
        service.stopCapture();
        Testing::waitUntil([&] { return microphones->openStreams() == 0; }); // the next start opens it anew
        Testing::pauseToARandomPointOfTheMicrophonePeriod();
    }
    if (const auto figures = Testing::reportPercentiles(state, latencies, "ms")) {
        const auto [fastest, slowest] = std::minmax_element(latencies.begin(), latencies.end());
        std::printf("capture start-to-first-chunk latency: median %.1f ms, p99 %.1f ms over %zu starts (min %.1f, max %.1f)\n",
                    figures->median, figures->p99, latencies.size(), *fastest, *slowest);
    }
}

} // namespace

// Capture latency needs the test microphone pipe; without it the run says so.
[[maybe_unused]] static const bool captureLatencyRegistered = [] {
    if (Testing::micFifoPath().isEmpty()) {
        std::printf("capture start-to-first-chunk latency: skipped (VELMO_TEST_MIC_FIFO is not set)\n");
        return false;
    }
    benchmark::RegisterBenchmark("CaptureStartToFirstChunk", CaptureStartToFirstChunk)
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();
