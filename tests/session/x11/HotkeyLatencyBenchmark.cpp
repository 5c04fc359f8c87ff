// How soon a press of the hotkey on the X server reaches onActivate: the key goes down
// through XTest (as from a keyboard) and the clock stops in the callback. Median and p99
// over 200 presses of the right Ctrl key ("fn" here), the tap path with its posted
// callback. Target: p99 under 5 ms.
#include "platform/linux/SystemHotkeyPlatform.h"
#include "session/HotkeyService.h"
#include "support/BenchmarkPercentiles.h"
#include "support/EventLoop.h"
#include "support/x11/X11TestClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Velmo;

namespace {

constexpr quint32 rightControl = 0xffe4;

void KeyDownToActivate(benchmark::State &state)
{
    Testing::X11TestClient keyboard;
    HotkeyService service(systemHotkeyPlatform());
    std::chrono::steady_clock::time_point activatedAt;
    int activations = 0;
    int deactivations = 0;
    service.onActivate = [&] {
        activatedAt = std::chrono::steady_clock::now();
        ++activations;
    };
    service.onDeactivate = [&] { ++deactivations; };
    if (!service.registerMode(HotkeyMode::fn)) {
        state.SkipWithError("the hotkey could not be registered");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto pressedAt = std::chrono::steady_clock::now();
        keyboard.fakeKey(rightControl, true);
        if (!Testing::waitUntil([&] { return activations == int(latencies.size()) + 1; })) {
            state.SkipWithError("a press never reached onActivate");
            break;
        }
        const auto latency = activatedAt - pressedAt;
        latencies.push_back(std::chrono::duration<double, std::milli>(latency).count());
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
        keyboard.fakeKey(rightControl, false);
        if (!Testing::waitUntil([&] { return deactivations == activations; })) {
            state.SkipWithError("a release never reached onDeactivate");
            break;
        }
    }
    service.unregister();
    if (const auto figures = Testing::reportPercentiles(state, latencies, "ms"))
        std::printf("hotkey key-down to onActivate: median %.2f ms, p99 %.2f ms over %zu presses (target: p99 < 5 ms)\n",
                    figures->median, figures->p99, latencies.size());
}

} // namespace

[[maybe_unused]] static const bool registered = [] {
    if (const auto missing = Testing::missingX11Desktop()) {
        std::printf("hotkey latency: skipped (%s)\n", qPrintable(*missing));
        return false;
    }
    benchmark::RegisterBenchmark("HotkeyKeyDownToActivate", KeyDownToActivate)
        ->Iterations(200)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();
