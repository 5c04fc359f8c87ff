// The writing path on the real desktop with every outside service answering at once:
//  - from the hotkey's release until the polished text is in the target's field: the time
//    the client adds (target: median under 20 ms, p99 under 50 ms);
//  - the app's processor time while the user speaks with the bubble shown, from a second
//    after the press until the speech ends, as a share of one core (target: under 3 %):
//    the process's, less the thread the local fake servers run on there and the thread
//    that feeds the pipe microphone (the whole process's share is reported too); the
//    first second, the session's start (the bubble's window and entrance, the read of the
//    focused program), is reported apart as processor milliseconds;
//    it is measured with Qt's accessibility active and a screen reader listening on the
//    accessibility bus, as on a desktop with a screen reader or the accessibility bus on,
//    and with Qt's accessibility off; with it on, the events the app sends are counted;
//  - resident memory before the first session (target: under 80 MB) and once sessions are
//    over and the app waits (target: under 100 MB).
// The machine's load average goes with the figures: timing on a busy machine says little.
#include "WritingDesktop.h"

#include "support/AccessibilityProbe.h"
#include "support/BenchmarkPercentiles.h"
#include "support/ProcessFigures.h"

#include <QAccessible>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A desktop with the target program in front.
struct Stage {
    std::unique_ptr<WritingDesktop> desktop =
        std::make_unique<WritingDesktop>(WritingDesktop::Protocol::doubao, WritingDesktop::Bubble::shown);
    TargetProgram target{{}};
    QByteArray speech = synthesizedSpeech(QStringLiteral("one two three"));
    QString expected = QStringLiteral("The quick brown fox");

    enum class Fakes { onTheMainThread, apart };
    bool ready(benchmark::State &state, Fakes fakes = Fakes::onTheMainThread)
    {
        if (!target.waitUntilFrontmost(desktop->desktop.tree) || speech.size() < 16000) {
            state.SkipWithError("the target program or the speech is missing");
            return false;
        }
        desktop->classic.transcript = QStringLiteral("one two three");
        desktop->answerPolish(QStringLiteral(" One, two, three."));
        if (fakes == Fakes::apart)
            desktop->runFakesOnTheirOwnThread();
        return true;
    }

    struct Dictation {
        double releaseToTextMs;       // from the release to the text in the target
        double processPercent;        // of one core, while the user speaks: the whole process
        double appPercent;            // the same less the fakes' thread and the speaker
        double startMs;               // the app's processor time before the steady part
    };
    // One whole dictation of `spoken`; none when it did not reach the target or the
    // recogniser did not get every sample of it. The processor time counts from
    // `steadyAfter` after the capture runs until the speech ends.
    std::optional<Dictation> dictate(const QByteArray &spoken, std::chrono::milliseconds steadyAfter = {})
    {
        WritingDesktop &d = *desktop;
        d.pressHotkey();
        if (!waitUntil([&] { return d.audio.isCapturing() && d.driver->activeAudioPump(); }))
            return std::nullopt;
        const qsizetype heardBefore = d.classicAudio().size();
        const auto speechStart = std::chrono::steady_clock::now();
        const double fakesAtStart = d.fakesCpuSeconds();
        const double processAtStart = processCpuSeconds();
        struct Mark {
            double fakes;
            double process;
            std::chrono::steady_clock::time_point wall;
        };
        std::optional<Mark> before;
        QTimer steady;
        steady.setSingleShot(true);
        QObject::connect(&steady, &QTimer::timeout, [&] {
            before = Mark{d.fakesCpuSeconds(), processCpuSeconds(), std::chrono::steady_clock::now()};
        });
        steady.start(steadyAfter);
        const bool spokeAll = d.speak(spoken);
        const auto speechEnd = std::chrono::steady_clock::now();
        if (!before)
            return std::nullopt;
        const auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
        const double wall = seconds(speechEnd - before->wall);
        const double process = processCpuSeconds() - before->process;
        // The speaker's thread, for the part of its time that falls in each part.
        const double speakerShare = d.speakerCpuSeconds() / seconds(speechEnd - speechStart);
        const double app = process - (d.fakesCpuSeconds() - before->fakes) - speakerShare * wall;
        const double start = before->process - processAtStart - (before->fakes - fakesAtStart)
                             - speakerShare * seconds(before->wall - speechStart);
        if (!spokeAll)
            return std::nullopt;
        expected += QStringLiteral(" One, two, three.");
        // Let go as the user does, at once after the last word.
        const auto released = std::chrono::steady_clock::now();
        d.releaseHotkey();
        if (!waitUntil([&] { return target.text(QStringLiteral("body")) == expected; }))
            return std::nullopt;
        const double releaseToTextMs = millisecondsSince(released);
        // The session ends a moment after the target has read the text; a press before
        // that belongs to it and starts nothing.
        if (!d.waitForOutcome())
            return std::nullopt;
        // The figures count only with every sample said delivered, the last ones too.
        if (d.classicAudio().mid(heardBefore) != spoken) {
            qWarning() << "the recogniser received" << d.classicAudio().size() - heardBefore << "bytes of" << spoken.size();
            return std::nullopt;
        }
        d.desktop.userActsAgain();
        waitUntil([&] { return !d.pipeline->isReporting(); });
        return Dictation{releaseToTextMs, 100.0 * process / wall, 100.0 * app / wall, 1000.0 * start};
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
    if (const auto figures = reportPercentiles(state, samples, "ms"))
        std::printf("release to text in the target: median %.1f ms, p99 %.1f ms; load average %.1f\n", figures->median,
                    figures->p99, loadAverage());
}
BENCHMARK(ReleaseUntilTheTextIsInTheTarget)->Unit(benchmark::kMillisecond)->Iterations(20);

// Whether Qt's accessibility is on. Its bridge to the bus turns it on a moment after the
// application starts when the bus says an assistive technology is enabled, or when
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set, as the test services set it; it cannot be
// turned off from within the process.
bool accessibilityTurnsOn()
{
    return waitUntil([] { return QAccessible::isActive(); }, 3000);
}

// Measured as the desktop has it: with Qt's accessibility on (as the test services have it),
// a screen reader listens on the bus meanwhile, and the events the app sends it are counted;
// run without QT_LINUX_ACCESSIBILITY_ALWAYS_ON on a bus with no assistive technology
// enabled, it measures with accessibility off.
void ProcessorWhileRecordingAndMemoryAtRest(benchmark::State &state)
{
    // What the first second after the press costs (the bubble's window and its entrance,
    // the read of the focused program) is the session's start, not its recording: the
    // share counts from then until the speech ends, over five seconds of speech.
    constexpr std::chrono::milliseconds sessionStart{1000};
    if (missingService(state, missingWritingDesktop()))
        return;
    const bool screenReader = accessibilityTurnsOn();
    if (!screenReader && qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        state.SkipWithError("Qt's accessibility did not turn on: is the accessibility bus running?");
        return;
    }
    // With it off here, the target program still joins the bus, as a GTK program does, so
    // the app can read it.
    if (!screenReader)
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    Stage stage;
    if (!stage.ready(state, Stage::Fakes::apart))
        return;
    settle();
    const double residentBeforeSession = residentMegabytes();
    // One session first: what a session loads stays loaded while the app waits.
    if (!stage.dictate(stage.speech)) {
        state.SkipWithError("the first dictation did not reach the target");
        return;
    }
    const QByteArray longSpeech = stage.speech.repeated(6);
    std::vector<double> appShares;
    std::vector<double> processShares;
    std::vector<double> startMilliseconds;
    bool failed = false;
    const auto measure = [&] {
        for (auto _ : state) {
            const auto dictation = stage.dictate(longSpeech, sessionStart);
            if (!dictation) {
                failed = true;
                return;
            }
            appShares.push_back(dictation->appPercent);
            processShares.push_back(dictation->processPercent);
            startMilliseconds.push_back(dictation->startMs);
        }
    };
    const auto started = std::chrono::steady_clock::now();
    AccessibilityProbe::Result events;
    if (screenReader)
        events = AccessibilityProbe().eventsDuring(measure);
    else
        measure();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (failed) {
        state.SkipWithError("a dictation did not reach the target");
        return;
    }
    if (screenReader && (!events.ok() || appShares.empty())) {
        state.SkipWithError(qPrintable(QStringLiteral("the screen reader did not listen: ") + events.errors));
        return;
    }
    const auto process = reportPercentiles(state, processShares, "process_cpu_percent");
    const auto cpu = reportPercentiles(state, appShares, "cpu_percent");
    const auto start = reportPercentiles(state, startMilliseconds, "session_start_cpu_ms");
    const double residentAfterSessions = residentMegabytes();
    state.counters["resident_mb_before_session"] = residentBeforeSession;
    state.counters["resident_mb_after_sessions"] = residentAfterSessions;
    state.counters["load_average"] = loadAverage();
    state.counters["accessibility_on"] = screenReader ? 1 : 0;
    int eventTotal = 0;
    for (const QString &line : events.output.split(u'\n', Qt::SkipEmptyParts))
        eventTotal += line.section(u' ', -1).toInt();
    if (screenReader)
        state.counters["accessibility_events_per_second"] = eventTotal / seconds;
    if (cpu && process)
        std::printf("while recording with the bubble shown, %s: the app median %.1f %%, p99 %.1f %% of one core (the "
                    "whole process with the fakes and the speaker: median %.1f %%, p99 %.1f %%); resident %.0f MB "
                    "before the first session, %.0f MB after; load average %.1f\n",
                    screenReader ? "a screen reader listening" : "accessibility off", cpu->median, cpu->p99,
                    process->median, process->p99, residentBeforeSession, residentAfterSessions, loadAverage());
    if (start)
        std::printf("the session's first second, before that: the app used a median %.0f ms, p99 %.0f ms of "
                    "processor time\n",
                    start->median, start->p99);
    if (screenReader)
        std::printf("accessibility events sent over %.1f s of dictations:\n%s", seconds, qPrintable(events.output));
}
BENCHMARK(ProcessorWhileRecordingAndMemoryAtRest)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
