// The accessibility service against the target program on the test display:
//  - reading the selection and the focused context at the start of a session (target:
//    median under 30 ms);
//  - a paste, from insertText until the text is in the target's field;
//  - what a long day's applications leave in memory: GTK windows opened, read as a session
//    start reads them and closed, one after another (VELMO_TREE_WINDOWS of them, 20 unless
//    told; 500 for a day): the heap's growth per window (target: under 3 KB).
#include "GtkWindowsOverADay.h"
#include "TargetProgram.h"

#include "support/BenchmarkPercentiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

void SelectionAndContextAtSessionStart(benchmark::State &state)
{
    if (missingService(state, missingDesktop()))
        return;
    RealDesktop desktop;
    TargetProgram target({"--select"});
    if (!target.waitUntilFrontmost(desktop.tree)) {
        state.SkipWithError("the target program did not come to the front");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QString> selection = desktop.selectedText();
        const FocusedContext context = desktop.service.captureContext();
        samples.push_back(millisecondsSince(start));
        if (selection != QStringLiteral("quick brown") || !context.contains(QStringLiteral("field:Subject"))) {
            state.SkipWithError("the target's selection or context was not read");
            return;
        }
    }
    reportPercentiles(state, samples, "ms");
}
BENCHMARK(SelectionAndContextAtSessionStart)->Unit(benchmark::kMillisecond);

void HeapPerApplicationOverADay(benchmark::State &state)
{
    if (missingService(state, missingDesktop()) || missingService(state, missingGtk()))
        return;
    const int windows = qEnvironmentVariableIsSet("VELMO_TREE_WINDOWS")
        ? std::max(1, qEnvironmentVariableIntValue("VELMO_TREE_WINDOWS"))
        : 20;
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")));
    for (auto _ : state) {
        QString failure;
        const std::optional<double> perWindow = heapGrowthPerGtkWindow(desktop, windows, failure);
        if (!perWindow) {
            state.SkipWithError(failure.toUtf8().constData());
            return;
        }
        state.counters["windows"] = windows;
        state.counters["heap_kb_per_window"] = *perWindow / 1024;
        std::printf("%d GTK windows opened, read and closed: the heap grew by %.2f KB per window\n", windows,
                    *perWindow / 1024);
    }
}
BENCHMARK(HeapPerApplicationOverADay)->Unit(benchmark::kSecond)->Iterations(1);

void InsertUntilTheTextIsInTheTarget(benchmark::State &state)
{
    if (missingService(state, missingDesktop()))
        return;
    RealDesktop desktop;
    TargetProgram target({});
    if (!target.waitUntilFrontmost(desktop.tree)) {
        state.SkipWithError("the target program did not come to the front");
        return;
    }
    std::vector<double> samples;
    QString expected = QStringLiteral("The quick brown fox");
    int round = 0;
    for (auto _ : state) {
        const QString words = QStringLiteral(" word%1").arg(++round);
        expected += words;
        const auto start = std::chrono::steady_clock::now();
        desktop.service.insertText(words);
        if (!waitUntil([&] { return target.text(QStringLiteral("body")) == expected; })) {
            state.SkipWithError("the pasted text did not arrive");
            return;
        }
        samples.push_back(millisecondsSince(start));
        state.PauseTiming();
        desktop.userActsAgain();
        state.ResumeTiming();
    }
    reportPercentiles(state, samples, "ms");
}
BENCHMARK(InsertUntilTheTextIsInTheTarget)->Unit(benchmark::kMillisecond);

} // namespace
