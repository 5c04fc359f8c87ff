// The whole app's resident memory (VmRSS from /proc), built by the composition root over
// in-process models of the platform and local fakes of the outside services, its real
// views drawn on the run's X server by the app's own renderer:
//  - right after start-up, before any session (target: under 80 MB in the tray). The test
//    X server has no tray, so start-up opens the main window: this figure includes it;
//  - after the main window was closed, once per iteration, which is where the app waits
//    in the tray (target: under 100 MB; a figure that grows each round would be a leak).
#include "app/AppModels.h"

#include "support/BenchmarkPercentiles.h"
#include "support/ProcessFigures.h"
#include "support/x11/X11TestClient.h"

#include <QEventLoop>
#include <QQuickView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Until the window has drawn a frame (or a guard of five seconds has passed).
bool waitForFrame(QQuickView &view)
{
    bool drawn = false;
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return drawn;
}

void ResidentMemoryInTheTrayAndAfterTheMainWindow(benchmark::State &state)
{
    if (missingService(state, missingX11Desktop()))
        return;
    AppModels models;
    AppComposition app(models.models(), models.config());
    models.storeAlicesSession();
    models.startUp(app);
    settle();
    const double afterStartUp = residentMegabytes();

    std::vector<double> afterClosing;
    for (auto _ : state) {
        app.delegate().openMainWindow();
        QQuickView *main = app.windows().view(ShellWindow::main);
        if (!main || !waitForFrame(*main)) {
            state.SkipWithError("the main window did not draw");
            return;
        }
        main->close(); // as its close button does
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        afterClosing.push_back(residentMegabytes());
    }
    state.counters["resident_mb_after_start_up"] = afterStartUp;
    state.counters["resident_mb_after_main_window"] = afterClosing.empty() ? 0.0 : afterClosing.back();
    if (!afterClosing.empty())
        std::printf("resident memory: %.0f MB after start-up with the main window open; %.0f MB in the tray after it "
                    "was closed, %.0f MB after %zu times; load average %.1f\n",
                    afterStartUp, afterClosing.front(), afterClosing.back(), afterClosing.size(), loadAverage());
}
BENCHMARK(ResidentMemoryInTheTrayAndAfterTheMainWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
