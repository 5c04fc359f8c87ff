// Benchmark entry: an application object (a headless GUI one when the benchmark links Qt
// GUI), so that Qt objects, timers and posted jobs work, then every registered benchmark.
// A benchmark that reports an error fails the run (exit status 1), so CI sees it.
#include "foundation/Localization.h"
#include "support/TestApplication.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The usual console output, remembering whether any run ended in an error.
class ErrorCountingReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs)
            m_errors += run.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    useTheApplicationsRenderer();
    TestApplication app(argc, argv);
    Velmo::installLocalization(); // texts read as users see them, as in the tests
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorCountingReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark ran\n");
        return 1;
    }
    if (reporter.errors() > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.errors());
        return 1;
    }
    return 0;
}
