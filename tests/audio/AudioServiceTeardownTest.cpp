// The audio service going while a capture is being set up (the microphone still opening):
// the start ends with the service's release, the microphone that opened late is closed
// again, and the capture threads go with the service. The address sanitizer build reports
// anything touched after it went or left behind.
#include "audio/AudioService.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "platform/InMemoryAudioRoute.h"
#include "platform/InMemoryMicrophoneBackend.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <future>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(AudioServiceTeardown, GoingWhileTheMicrophoneOpensEndsTheStartAndClosesTheMicrophone)
{
    auto microphones = std::make_shared<InMemoryMicrophoneBackend>();
    microphones->setDevices({{{"usb-a", "Mic A"}}}, "usb-a");
    ManualClock clock;
    auto service = std::make_unique<AudioService>(AudioService::Dependencies{
        microphones, std::make_shared<InMemoryAudioRouteProvider>(), std::make_shared<InMemorySilentOutputStreamFactory>(),
        [](double) {}, &clock});

    std::promise<void> opening, proceed;
    auto proceeding = proceed.get_future().share();
    microphones->setOpenHook([&opening, proceeding] {
        opening.set_value();
        proceeding.wait();
    });
    auto chunks = std::make_shared<std::atomic<int>>(0);
    auto start = Testing::start([&service, chunks](CancellationToken token) -> QCoro::Task<void> {
        // Named before it is awaited (GCC 12 destroys a lambda built in a co_await twice).
        ChunkHandler count = [chunks](const QByteArray &) { ++*chunks; };
        co_await service->startCapture(AudioCaptureSource::systemDefault(), std::move(count), token);
    });
    settle();
    opening.get_future().wait();

    service.reset();
    microphones->setOpenHook({});
    proceed.set_value();

    const auto outcome = finish(start);
    try {
        std::rethrow_exception(outcome.error());
    } catch (const VelmoError &error) {
        EXPECT_EQ(error, VelmoError::audioSetupFailed("Audio service was released"));
    } catch (...) {
        ADD_FAILURE() << "the start did not end with the service's release";
    }
    EXPECT_TRUE(waitUntil([&] { return microphones->liveStreamCount() == 0; }));
    microphones->deliver(QByteArray(320, '\x10'));
    settle();
    EXPECT_EQ(chunks->load(), 0);
}
