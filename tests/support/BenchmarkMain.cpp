// Benchmark entry: an application object (a headless GUI one when the benchmark links Qt
// GUI), so that Qt objects, timers and posted jobs work, then every registered benchmark.
#include "support/TestApplication.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    TestApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
