// The writing path on the real desktop with every outside service answering at once:
//  - from the hotkey's release until the polished text is in the target's field: the time
//    the client adds (target: median under 20 ms, p99 under 50 ms);
//  - the process's processor time while the user speaks, as a share of one core (target:
//    under 2 %); the local fake servers run in this process too, so this is an upper bound;
//  - resident memory once a session is over and the app waits (target: under 80 MB).
#include "WritingDesktop.h"

#include "support/BenchmarkPercentiles.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <sys/resource.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

std::chrono::microseconds processorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval &time) { return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A desktop with the target program in front.
struct Stage {
    std::unique_ptr<WritingDesktop> desktop = std::make_unique<WritingDesktop>(WritingDesktop::Protocol::doubao);
    TargetProgram target{{}};
    QByteArray speech = synthesizedSpeech(QStringLiteral("one two three"));
    QString expected = QStringLiteral("The quick brown fox");

    bool ready(benchmark::State &state)
    {
        if (!target.waitUntilFrontmost(desktop->desktop.tree) || speech.size() < 16000) {
            state.SkipWithError("the target program or the speech is missing");
            return false;
        }
        desktop->classic.transcript = QStringLiteral("one two three");
        desktop->answerPolish(QStringLiteral(" One, two, three."));
        return true;
    }

    struct Dictation {
        double releaseToTextMs;    // from the release to the text in the target
        double processorPercent;   // of one core, while the user speaks
    };
    // One whole dictation of `spoken`; none when it did not reach the target.
    std::optional<Dictation> dictate(const QByteArray &spoken)
    {
        WritingDesktop &d = *desktop;
        d.pressHotkey();
        if (!waitUntil([&] { return d.audio.isCapturing() && d.driver->activeAudioPump(); }))
            return std::nullopt;
        const auto pump = d.driver->activeAudioPump();
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = processorTime();
        const bool spokeAll = d.speak(spoken);
        const double cpuMs = std::chrono::duration<double, std::milli>(processorTime() - cpuStart).count();
        const double processorPercent = 100.0 * cpuMs / millisecondsSince(wallStart);
        if (!spokeAll || !waitUntil([&] { return pump->acceptedBytes() >= spoken.size(); }))
            return std::nullopt;
        expected += QStringLiteral(" One, two, three.");
        const auto released = std::chrono::steady_clock::now();
        d.releaseHotkey();
        if (!waitUntil([&] { return target.text(QStringLiteral("body")) == expected; }))
            return std::nullopt;
        const double releaseToTextMs = millisecondsSince(released);
        waitUntil([&] { return !d.desktop.service.isRestorePending() && !d.pipeline->isReporting(); });
        return Dictation{releaseToTextMs, processorPercent};
    }
};

void ReleaseUntilTheTextIsInTheTarget(benchmark::State &state)
{
    if (missingService(state, missingWritingDesktop()))
        return;
    Stage stage;
    if (!stage.ready(state))
        return;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto dictation = stage.dictate(stage.speech);
        if (!dictation) {
            state.SkipWithError("a dictation did not reach the target");
            return;
        }
        samples.push_back(dictation->releaseToTextMs);
    }
    reportPercentiles(state, samples, "ms");
}
BENCHMARK(ReleaseUntilTheTextIsInTheTarget)->Unit(benchmark::kMillisecond)->Iterations(20);

void ProcessorWhileRecordingAndMemoryAtRest(benchmark::State &state)
{
    if (missingService(state, missingWritingDesktop()))
        return;
    Stage stage;
    // One session first: what a session loads stays loaded while the app waits.
    if (!stage.ready(state) || !stage.dictate(stage.speech)) {
        state.SkipWithError("the first dictation did not reach the target");
        return;
    }
    const QByteArray longSpeech = stage.speech.repeated(3);
    std::vector<double> shares;
    for (auto _ : state) {
        const auto dictation = stage.dictate(longSpeech);
        if (!dictation) {
            state.SkipWithError("a dictation did not reach the target");
            return;
        }
        shares.push_back(dictation->processorPercent);
    }
    reportPercentiles(state, shares, "cpu_percent");
    state.counters["resident_mb"] = residentMegabytes();
}
BENCHMARK(ProcessorWhileRecordingAndMemoryAtRest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
