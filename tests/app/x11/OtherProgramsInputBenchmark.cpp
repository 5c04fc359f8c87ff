// What another program's input costs the idle app: the app composed as it runs (see
// AppWithTheDesktopsKeyboard.h), signed in, no session, while the user types into another
// program at 10 and at 80 keys a second, or moves the pointer over it; with the main
// window open (the test X server has no tray, so start-up opens it) and closed; and with
// no input at all, for comparison. With the main window closed, the typing also with a
// paste offered to a third program, as a session leaves it (its watch on the user's keys
// on): target, within 1.5 times the cost with none. Each case runs about three seconds of that input from
// xdotool; per quarter second, the app's processor time as a share of one core and its
// wake-ups per second (the context switches of all its threads, and of the main thread
// alone), reported as median and p99, and the frames its windows drew meanwhile. Targets:
// under 0.5 % of a core at 10 keys a second and for pointer moves, under 1 % at 80, no
// frame, and the main thread never woken.
#include "AppWithTheDesktopsKeyboard.h"

#include "support/BenchmarkPercentiles.h"
#include "support/ProcessFigures.h"
#include "support/x11/QtConnectionRawInput.h"
#include "support/x11/X11TestClient.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

double contextSwitchesIn(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return total;
}

// Voluntary and involuntary context switches of every thread of this process.
double contextSwitches()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += contextSwitchesIn(tasks.filePath(task + QStringLiteral("/status")));
    return total;
}

// The same of the calling thread alone.
double threadContextSwitches()
{
    return contextSwitchesIn(QStringLiteral("/proc/thread-self/status"));
}

enum Input { nothing, tenKeys, eightyKeys, pointerMoves };
constexpr double runSeconds = 3.0;

// xdotool's arguments for about three seconds of that input into the window at (0, 0).
QStringList xdotoolInput(Input input)
{
    const QString sentence = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    switch (input) {
    case nothing:
        return {"sleep", QString::number(runSeconds)};
    case tenKeys:
        // xdotool waits half its delay after each press and half after each release.
        return {"type", "--delay", "200", sentence.left(int(runSeconds * 10))};
    case eightyKeys:
        return {"type", "--delay", "25", sentence.repeated(6).left(int(runSeconds * 80))};
    case pointerMoves: {
        // 50 moves a second inside the other program's window, (0, 0) to (200, 100), in a
        // corner that ours, centred on the screen, leaves free.
        QStringList moves;
        for (int i = 0; i < int(runSeconds * 50); ++i)
            moves << "mousemove" << QString::number(10 + (i * 7) % 110) << QString::number(10 + (i * 3) % 30)
                  << "sleep" << "0.02";
        return moves;
    }
    }
    return {};
}

// The app, composed for each case.
struct Stage {
    AppModels models;
    PlatformServices platform = withTheDesktopsKeyboard(models.models());
    Clipboard *clipboard = platform.clipboard.get();
    AppComposition app{std::move(platform), models.config()};
    X11TestClient otherProgram;
    // The program a paste is offered to, where the benchmark asks for one.
    X11TestClient offeredTo;
    FramesDrawn frames;
    QtConnectionRawInput rawInput;
    Stage()
    {
        models.storeAlicesSession();
        models.startUp(app);
    }
};

void OtherProgramsInput(benchmark::State &state)
{
    if (missingService(state, missingX11Desktop()))
        return;
    const auto stage = std::make_unique<Stage>();
    const bool windowOpen = state.range(0) == 1;
    const auto input = Input(state.range(1));
    const bool offerPending = state.range(2) == 1;
    // The test X server has no tray: start-up opens the main window.
    QQuickView *main = stage->app.windows().view(ShellWindow::main);
    if (!main || !main->isVisible()) {
        state.SkipWithError("the main window did not open");
        return;
    }
    if (!waitUntil([&] { return stage->frames.count() > 0; })) {
        state.SkipWithError("the main window did not draw");
        return;
    }
    if (!windowOpen)
        main->close(); // as its close button does
    if (offerPending) {
        stage->offeredTo.focus();
        settle();
        if (!stage->clipboard->offerToFocusedProgram(QStringLiteral("dictation"),
                                                     ClipboardContents::plainText(QStringLiteral("USERCLIP")))) {
            state.SkipWithError("no offer made");
            return;
        }
    }
    stage->otherProgram.focus();
    // Once the app has heard of the focus change, the window draws what it shows now.
    stage->rawInput.heard();
    stage->frames.waitUntilStill();
    const int rawInputBefore = stage->rawInput.heard();

    std::vector<double> percents;
    std::vector<double> wakeUps;
    std::vector<double> mainThreadWakeUps;
    int frames = 0;
    for (auto _ : state) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), xdotoolInput(input));
        if (!xdotool.waitForStarted()) {
            state.SkipWithError("xdotool did not start");
            return;
        }
        const int framesBefore = stage->frames.count();
        // Quarter seconds while the input runs; the first, with xdotool's start, is left out.
        struct Mark {
            double cpu;
            double switches;
            double mainThreadSwitches;
            std::chrono::steady_clock::time_point wall;
        };
        std::optional<Mark> last;
        QTimer sampler;
        // The sampling's own processor time and its timer's wake-up are left out.
        double samplingCpu = 0;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const double samplingStart = threadCpuSeconds();
            const Mark now{processCpuSeconds(), contextSwitches(), threadContextSwitches(),
                           std::chrono::steady_clock::now()};
            if (last) {
                const double wall = std::chrono::duration<double>(now.wall - last->wall).count();
                percents.push_back(100.0 * (now.cpu - last->cpu - samplingCpu) / wall);
                wakeUps.push_back((now.switches - last->switches - 1) / wall);
                mainThreadWakeUps.push_back((now.mainThreadSwitches - last->mainThreadSwitches - 1) / wall);
            }
            last = now;
            samplingCpu = threadCpuSeconds() - samplingStart;
        });
        QTimer::singleShot(250, &sampler, [&] { sampler.start(250); });
        // The event loop alone: nothing of the benchmark's own wakes the app meanwhile.
        QEventLoop running;
        QObject::connect(&xdotool, &QProcess::finished, &running, &QEventLoop::quit);
        if (xdotool.state() != QProcess::NotRunning)
            running.exec();
        sampler.stop();
        frames += stage->frames.count() - framesBefore;
        if (xdotool.exitCode() != 0) {
            state.SkipWithError("xdotool failed");
            return;
        }
    }
    const auto cpu = reportPercentiles(state, percents, "cpu_percent");
    const auto wakes = reportPercentiles(state, wakeUps, "wakeups_per_s");
    const auto mainWakes = reportPercentiles(state, mainThreadWakeUps, "main_thread_wakeups_per_s");
    state.counters["frames"] = frames;
    state.counters["raw_input_events_on_the_qt_connection"] = stage->rawInput.heard() - rawInputBefore;
    static const char *const inputs[] = {"no input", "10 keys/s", "80 keys/s", "pointer moves"};
    if (cpu && wakes && mainWakes)
        std::printf("main window %s%s, %s in another program: %.2f %% of a core (p99 %.2f), %.0f wake-ups/s (p99 "
                    "%.0f; main thread %.0f), %d frames; load average %.1f\n",
                    windowOpen ? "open" : "closed", offerPending ? ", a paste offered" : "", inputs[input],
                    cpu->median, cpu->p99, wakes->median, wakes->p99, mainWakes->median, frames, loadAverage());
}
BENCHMARK(OtherProgramsInput)
    ->ArgNames({"window_open", "input", "offer"})
    ->ArgsProduct({{1, 0}, {nothing, tenKeys, eightyKeys, pointerMoves}, {0}})
    ->ArgsProduct({{0}, {tenKeys, eightyKeys}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
