// The user's clipboard at a session start, held by a slow program: 32 MiB of text sent at
// about 9 MB/s and listed under the six names GTK lists a text under, read ahead as a
// session starts and waited for as the paste waits for it. Reports the time from the start
// until the paste has it (median and p99), what the owner was asked for, and the memory
// the read takes at its peak and holds (MB beyond what was resident before).
#include "platform/linux/QtClipboard.h"
#include "session/UsersClipboard.h"
#include "support/BenchmarkPercentiles.h"
#include "support/EventLoop.h"
#include "support/ProcessFigures.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11TestClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

void SessionStartWithALargeClipboardFromASlowProgram(benchmark::State &state)
{
    if (missingService(state, missingX11Desktop()))
        return;
    const QByteArray text = numbered(24 * 1024 * 1024).toBase64();
    const QList<std::pair<QByteArray, QByteArray>> names = {
        {"UTF8_STRING", text}, {"COMPOUND_TEXT", text}, {"TEXT", text},
        {"STRING", text},      {"text/plain;charset=utf-8", text}, {"text/plain", text}};
    // One increment of 64 KiB each 7 ms: about 9 MB/s.
    const std::chrono::milliseconds pause(7);
    QtClipboard clipboard;
    std::vector<double> samples;
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        const std::uint64_t changes = clipboard.changeCount();
        std::optional<ScriptedClipboardOwner> owner;
        owner.emplace(names, ScriptedClipboardOwner::Answers::everything, pause);
        if (!owner->ownsTheClipboard() || !waitUntil([&] { return clipboard.changeCount() != changes; })) {
            state.SkipWithError("the slow program did not take the clipboard");
            return;
        }
        resetPeakResident();
        const double before = residentMegabytes();
        const auto began = std::chrono::steady_clock::now();
        UsersClipboard users(clipboard);
        users.readAhead();
        auto task = start([&users](CancellationToken) { return users.read(); });
        const ClipboardContents read = finish(task).take();
        samples.push_back(millisecondsSince(began));
        peak = std::max(peak, peakResidentMegabytes() - before);
        held = std::max(held, residentMegabytes() - before);
        if (differenceBetween({{{"text/plain", text}}}, read)) {
            state.SkipWithError("the text was not read whole");
            return;
        }
        if (owner->dataRequests() != 1) {
            state.SkipWithError("the text was read more than once");
            return;
        }
        // The owner goes with this run. The notice of its going must come before the next
        // owner takes the clipboard: coming after, on a busy machine, it would be a change
        // that overtakes the next run's read, which is then rightly read again.
        const std::uint64_t beforeGoing = clipboard.changeCount();
        owner.reset();
        if (!waitUntil([&] { return clipboard.changeCount() != beforeGoing; })) {
            state.SkipWithError("the slow program's going was not noticed");
            return;
        }
    }
    const auto figures = reportPercentiles(state, samples, "ms");
    state.counters["peak_mb"] = peak;
    state.counters["held_mb"] = held;
    std::printf("32 MiB of text at about 9 MB/s under six names: the paste has it after %.0f ms (median), %.0f ms "
                "(p99); %.1f MB more at the peak, %.1f MB held\n",
                figures ? figures->median : 0.0, figures ? figures->p99 : 0.0, peak, held);
}
// A few runs: each is the owner's seconds of sending.
BENCHMARK(SessionStartWithALargeClipboardFromASlowProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
