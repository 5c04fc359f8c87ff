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

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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

// The real desktop is missing: an error in CI, where the test services must run; a skip elsewhere.
bool desktopMissing(benchmark::State &state)
{
    const auto missing = missingWritingDesktop();
    if (!missing)
        return false;
    if (servicesRequired())
        state.SkipWithError(missing->toStdString().c_str());
    else
        for (auto _ : state) {
        }
    return true;
}

// A desktop with the target program in front; none (and the state's error set) otherwise.
struct Stage {
    std::unique_ptr<WritingDesktop> desktop = std::make_unique<WritingDesktop>(WritingDesktop::Protocol::doubao);
    TargetProgram target{{}};
    QByteArray speech = synthesizedSpeech(QStringLiteral("one two three"));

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
    // One whole dictation; the milliseconds from the release to the text in the target.
    std::optional<double> dictate(QString &expected)
    {
        WritingDesktop &d = *desktop;
        d.pressHotkey();
        if (!waitUntil([&] { return d.audio.isCapturing() && d.driver->activeAudioPump(); }, 10000))
            return std::nullopt;
        const auto pump = d.driver->activeAudioPump();
        if (!d.speak(speech) || !waitUntil([&] { return pump->acceptedBytes() >= speech.size(); }, 10000))
            return std::nullopt;
        expected += QStringLiteral(" One, two, three.");
        const auto released = std::chrono::steady_clock::now();
        d.releaseHotkey();
        if (!waitUntil([&] { return target.text(QStringLiteral("body")) == expected; }, 10000))
            return std::nullopt;
        const double elapsed = millisecondsSince(released);
        waitUntil([&] { return !d.desktop.service.isRestorePending() && !d.pipeline->isReporting(); }, 10000);
        return elapsed;
    }
};

void ReleaseUntilTheTextIsInTheTarget(benchmark::State &state)
{
    if (desktopMissing(state))
        return;
    Stage stage;
    if (!stage.ready(state))
        return;
    QString expected = QStringLiteral("The quick brown fox");
    std::vector<double> samples;
    for (auto _ : state) {
        const auto elapsed = stage.dictate(expected);
        if (!elapsed) {
            state.SkipWithError("a dictation did not reach the target");
            return;
        }
        samples.push_back(*elapsed);
    }
    reportPercentiles(state, samples, "ms");
}
BENCHMARK(ReleaseUntilTheTextIsInTheTarget)->Unit(benchmark::kMillisecond)->Iterations(20);

void ProcessorWhileRecordingAndMemoryAtRest(benchmark::State &state)
{
    if (desktopMissing(state))
        return;
    Stage stage;
    if (!stage.ready(state))
        return;
    QString expected = QStringLiteral("The quick brown fox");
    // One session first: what a session loads stays loaded while the app waits.
    if (!stage.dictate(expected)) {
        state.SkipWithError("the first dictation did not reach the target");
        return;
    }
    const QByteArray longSpeech = stage.speech.repeated(3);
    std::vector<double> shares;
    for (auto _ : state) {
        WritingDesktop &d = *stage.desktop;
        d.pressHotkey();
        if (!waitUntil([&] { return d.audio.isCapturing(); }, 10000)) {
            state.SkipWithError("the capture did not start");
            return;
        }
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = processorTime();
        d.speak(longSpeech);
        const double cpu = std::chrono::duration<double, std::milli>(processorTime() - cpuStart).count();
        shares.push_back(100.0 * cpu / millisecondsSince(wallStart));
        expected += QStringLiteral(" One, two, three.");
        d.releaseHotkey();
        if (!waitUntil([&] { return stage.target.text(QStringLiteral("body")) == expected; }, 10000)) {
            state.SkipWithError("a dictation did not reach the target");
            return;
        }
        waitUntil([&] { return !d.desktop.service.isRestorePending() && !d.pipeline->isReporting(); }, 10000);
    }
    reportPercentiles(state, shares, "cpu_percent");
    state.counters["resident_mb"] = residentMegabytes();
}
BENCHMARK(ProcessorWhileRecordingAndMemoryAtRest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
