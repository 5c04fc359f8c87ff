// The bubble on the run's X server, drawn by the application's own renderer: the CPU it
// takes while listening with the meters at 30 Hz (target below 3 % of one core, with the
// resident memory meanwhile), and the time from show to its first frame.
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"

#include "bubble/BubbleInputs.h"
#include "platform/linux/X11WindowHints.h"
#include "support/BenchmarkPercentiles.h"
#include "support/ProcessFigures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct Bubble : BubbleInputs {
    QuickBubbleWindowFactory windows{
        {&state, languages.get(), &accessibility, &Clock::system(), showOnAllWorkspaces, compositingManagerRunning}};
    BubbleWindowController controller{state, windows, Clock::system()};
};

bool hasDisplay(benchmark::State &state)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == "xcb")
        return true;
    state.SkipWithError("needs an X server (DISPLAY) and the xcb platform");
    return false;
}

// Runs the event loop for `ms` milliseconds of real time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_BubbleCpuWhileListening(benchmark::State &state)
{
    if (!hasDisplay(state))
        return;
    Bubble bubble;
    bubble.state.setCurrentMode(VoiceMode::listening);
    bubble.controller.show({400, 300});
    runFor(500); // the grow-in and fade-in end

    // The meters as the audio service publishes them: a new set of bands 30 times a second.
    int tick = 0;
    QTimer meters;
    meters.setTimerType(Qt::PreciseTimer);
    QObject::connect(&meters, &QTimer::timeout, [&] {
        QList<float> bands;
        for (int i = 0; i < 10; ++i)
            bands.append(float(0.5 + 0.5 * std::sin(0.7 * tick + i)));
        ++tick;
        bubble.state.setFrequencyBands(bands);
    });
    meters.start(33);

    std::vector<double> percentOfCore;
    for (auto _ : state)
        percentOfCore.push_back(percentOfOneCore([] { runFor(500); }));
    const double resident = residentMegabytes();
    meters.stop();
    bubble.controller.hideImmediately();
    state.counters["resident_mb"] = resident;
    state.counters["load_average"] = loadAverage();
    if (const auto cpu = reportPercentiles(state, percentOfCore, "cpu_percent"))
        std::printf("bubble listening at 30 Hz: median %.1f %%, p99 %.1f %% of one core; resident %.0f MB; load average %.1f\n",
                    cpu->median, cpu->p99, resident, loadAverage());
}
BENCHMARK(BM_BubbleCpuWhileListening)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BubbleShowToFirstFrame(benchmark::State &state)
{
    if (!hasDisplay(state))
        return;
    Bubble bubble;
    bubble.state.setCurrentMode(VoiceMode::listening);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        bubble.controller.show({400, 300});
        QQuickView *view = bubble.windows.lastView();
        QEventLoop loop;
        QObject::connect(view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a guard against a window that never draws
        loop.exec();
        milliseconds.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        bubble.controller.hideImmediately();
    }
    if (const auto figures = reportPercentiles(state, milliseconds, "ms"))
        std::printf("bubble show to first frame: median %.1f ms, p99 %.1f ms\n", figures->median, figures->p99);
}
BENCHMARK(BM_BubbleShowToFirstFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
