// The accessibility service against the target program on the test display:
//  - reading the selection and the focused context at the start of a session (target:
//    median under 30 ms);
//  - a paste, from insertText until the text is in the target's field.
#include "TargetProgram.h"

#include "support/BenchmarkPercentiles.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
        waitUntil([&] { return !desktop.service.isRestorePending(); });
        state.ResumeTiming();
    }
    reportPercentiles(state, samples, "ms");
}
BENCHMARK(InsertUntilTheTextIsInTheTarget)->Unit(benchmark::kMillisecond);

} // namespace
