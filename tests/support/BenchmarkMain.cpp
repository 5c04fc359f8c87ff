// Benchmark entry: an application object (a headless GUI one when the benchmark links Qt
// GUI), so that Qt objects, timers and posted jobs work, then every registered benchmark.
#include <benchmark/benchmark.h>

#ifdef QT_GUI_LIB
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
