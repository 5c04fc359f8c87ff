/*
 * Drives AudioService against in-memory microphones, audio routes and silent outputs, with a
 * manual clock that moves only when a test advances it. ServiceFixture wires these together; a
 * test starts capture as a cancellable task, feeds buffers through the backend and reads what the
 * handler received and the meters the service publishes. Buffers reach the handler on another
 * thread, so tests wait with waitUntil and settle rather than checking at once. holdNextOpen,
 * waitUntilOpening and releaseOpen, called in that order, block the device open so a test can
 * stop, cancel or fail a start while the microphone is still opening.
 */
#include "audio/AudioService.h"
#include "audio/Pcm16.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "platform/InMemoryAudioRoute.h"
#include "platform/InMemoryMicrophoneBackend.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <future>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Alternates +value and -value, two bytes per sample, so loudChunk(160) is 320 bytes; the mean is
// zero but every sample is far from silence, which is what moves the level meter.
QByteArray loudChunk(int samples, std::int16_t value = 20000)
{
    QByteArray bytes;
    for (int i = 0; i < samples; ++i)
        appendPcm16Sample(bytes, i % 2 ? value : std::int16_t(-value));
    return bytes;
}

// Collects what a chunk handler receives, from the buffer thread. The handler shares the
// collected data: a capture may still deliver a buffer after the test's locals are gone.
struct Received {
    // Owned through a shared pointer by the collector and by every handler it gives out, so a
    // buffer arriving late from the capture thread still writes into memory that exists.
    struct Data {
        mutable std::mutex mutex;
        QList<QByteArray> chunks;
    };
    ChunkHandler handler()
    {
        return [data = data](const QByteArray &chunk) {
            std::lock_guard lock(data->mutex);
            data->chunks << chunk;
        };
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(data->mutex);
        return chunks.join();
    }
    qsizetype count() const
    {
        std::lock_guard lock(data->mutex);
        return chunks.size();
    }
    std::shared_ptr<Data> data = std::make_shared<Data>();
    // Declared after data so it binds to the Data already made; bytes() and count() still take the
    // mutex when reading through it.
    QList<QByteArray> &chunks = data->chunks;
};

using MicDevice = InMemoryMicrophoneBackend::Device;
const MicDevice micA{{"usb-a", "Mic A"}};
const MicDevice micB{{"usb-b", "Mic B"}};

// The service is the last member, so it is destroyed before the backends and clock it was handed.
struct ServiceFixture {
    ServiceFixture()
    {
        microphones->setDevices({micA, micB}, micA.device.uid);
        service = std::make_unique<AudioService>(
            AudioService::Dependencies{microphones, routes, silentOutputs, [](double) {}, &clock});
    }

    // Source and handler are copied into the coroutine's lambda, so they live as long as the start
    // task, not just this call.
    TaskHandle<void> start(AudioCaptureSource source, ChunkHandler handler)
    {
        return Testing::start([this, source, handler](CancellationToken token) -> QCoro::Task<void> {
            co_await service->startCapture(source, handler, token);
        });
    }
    // An ASSERT inside this helper returns only from the helper, so the calling test carries on
    // after a failed start.
    void startAndWait(AudioCaptureSource source, ChunkHandler handler)
    {
        auto outcome = finish(start(std::move(source), std::move(handler)));
        ASSERT_FALSE(outcome.error()) << "capture did not start";
    }
    static std::exception_ptr errorOf(const TaskHandle<void> &task) { return finish(task).error(); }

    // The next open waits inside the platform until releaseOpen().
    void holdNextOpen()
    {
        auto proceed = proceedWithOpen.get_future().share();
        // The hook clears itself, so only the next open is held and later opens go straight
        // through; each promise yields its future once, so one fixture can hold one open.
        microphones->setOpenHook([this, proceed] {
            microphones->setOpenHook({});
            // Signalling before the wait lets waitUntilOpening return while the open is still
            // blocked on proceed.
            openEntered.set_value();
            proceed.wait();
        });
    }
    void waitUntilOpening() { openEntered.get_future().wait(); }
    void releaseOpen() { proceedWithOpen.set_value(); }

    std::promise<void> openEntered;
    std::promise<void> proceedWithOpen;

    std::shared_ptr<InMemoryMicrophoneBackend> microphones = std::make_shared<InMemoryMicrophoneBackend>();
    std::shared_ptr<InMemoryAudioRouteProvider> routes = std::make_shared<InMemoryAudioRouteProvider>();
    std::shared_ptr<InMemorySilentOutputStreamFactory> silentOutputs = std::make_shared<InMemorySilentOutputStreamFactory>();
    ManualClock clock;
    std::unique_ptr<AudioService> service;
};

// Reduces an outcome to a comparable string: kind and message for a VelmoError, as in
// audioSetupFailed: No microphone is available, otherwise cancelled or other.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &e) {
        return kindName(e.kind()) + ": " + e.message();
    } catch (const CancelledError &) {
        return "cancelled";
    } catch (...) {
        return "other";
    }
}

} // namespace

TEST(AudioService, DeliversConvertedChunksAndMetersUntilStopped)
{
    ServiceFixture f;
    auto stereo = micA;
    stereo.format = {48000, 2, PcmFormat::SampleType::Int16};
    f.microphones->setDevices({stereo}, stereo.device.uid);
    Received received;
    f.startAndWait(AudioCaptureSource::systemDefault(QString("Mic A")), received.handler());
    EXPECT_TRUE(f.service->isCapturing());

    // 4,801 bytes of 48 kHz stereo: 1,200 whole frames, the odd byte waits for the next.
    QByteArray native;
    // 1,201 frames of 4 bytes make 4,804 bytes, and the second deliver's 3 bytes complete the last
    // frame. A third of the frames at two bytes each is about 800 bytes; 790 allows for what
    // conversion keeps back.
    for (int i = 0; i < 1201; ++i) {
        appendPcm16Sample(native, 20000);
        appendPcm16Sample(native, 20000);
    }
    f.microphones->deliver(native.left(4801));
    f.microphones->deliver(native.mid(4801));
    ASSERT_TRUE(waitUntil([&] { return received.bytes().size() >= 790; }));
    // No delivered chunk splits a sample, although the input was cut mid-frame.
    for (const auto &chunk : received.chunks)
        EXPECT_EQ(chunk.size() % 2, 0);
    ASSERT_TRUE(waitUntil([&] { return f.service->audioLevel() > 0.0f; }));
    EXPECT_EQ(f.service->frequencyBands().size(), 10);

    // Stop zeroes the level and all ten bands at once; the stream closes later, which is why its
    // count is awaited.
    f.service->stopCapture();
    EXPECT_FALSE(f.service->isCapturing());
    EXPECT_EQ(f.service->audioLevel(), 0.0f);
    EXPECT_EQ(f.service->frequencyBands(), QList<float>(10, 0.0f));
    ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0; }));
    const auto before = received.count();
    // Audio after the stream closed reaches neither the handler nor the meters.
    f.microphones->deliver(loudChunk(160));
    settle();
    EXPECT_EQ(received.count(), before);
    EXPECT_EQ(f.service->audioLevel(), 0.0f);
}

// What the device captured but the server had not handed on yet: a finish delivers it
// before it says so (the meters drop at once all the same); a stop, for an abandoned
// session, drops it.
TEST(AudioService, AFinishHandsOnWhatTheServerStillHeldBeforeItEndsAndAStopDoesNot)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finish" : "stop");
        ServiceFixture f;
        Received received;
        f.startAndWait(AudioCaptureSource::systemDefault(), received.handler());
        const QByteArray first = loudChunk(160, 1000), held = loudChunk(320, 2000), later = loudChunk(160, 3000);
        f.microphones->deliver(first);
        ASSERT_TRUE(waitUntil([&] { return received.bytes() == first; }));
        // The backend keeps held back, as audio the device captured but the server has not yet
        // handed on.
        f.microphones->hold(held);

        bool finished = false;
        QByteArray receivedWhenFinished;
        if (finish) {
            f.service->finishCapture([&] {
                finished = true;
                receivedWhenFinished = received.bytes();
            });
        } else {
            f.service->stopCapture();
        }
        EXPECT_FALSE(f.service->isCapturing());
        EXPECT_EQ(f.service->audioLevel(), 0.0f);
        // For a finish, also wait for its callback; a stop has none.
        ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0 && (finished || !finish); }));
        // Arrives after the stream closed, so neither path delivers it.
        f.microphones->deliver(later);
        settle();
        EXPECT_EQ(received.bytes(), finish ? first + held : first);
        if (finish)
            EXPECT_EQ(receivedWhenFinished, first + held) << "told only once all was handed on";
    }
}

TEST(AudioService, AFinishIsToldAlsoWhenTheServiceGoesFirst)
{
    ServiceFixture f;
    f.startAndWait(AudioCaptureSource::systemDefault(), Received().handler());
    bool finished = false;
    // The service goes right after the finish is asked for; the callback still runs, so a caller
    // waiting on it is not left waiting forever.
    f.service->finishCapture([&] { finished = true; });
    f.service.reset();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
}

TEST(AudioService, StopDuringSetUpCancelsTheStartAndPublishesNoMeters)
{
    ServiceFixture f;
    f.holdNextOpen();
    QSignalSpy levels(f.service.get(), &AudioService::audioLevelChanged);
    Received received;
    auto task = f.start(AudioCaptureSource::systemDefault(), received.handler());
    settle();
    f.waitUntilOpening();
    // The stop lands while the open is blocked; releasing the open afterwards lets the device
    // really open.
    f.service->stopCapture();
    f.releaseOpen();
    // A buffer right after the device opens, before the stop's tear-down runs.
    ASSERT_TRUE(waitUntil([&] { return f.microphones->openCount() == 1; }));
    f.microphones->deliver(loudChunk(1600));

    EXPECT_EQ(messageOf(ServiceFixture::errorOf(task)), "cancelled");
    ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0; }));
    settle();
    EXPECT_FALSE(f.service->isCapturing());
    // The buffer delivered between open and tear-down published no level, not even zero.
    EXPECT_EQ(levels.count(), 0);
    EXPECT_EQ(f.service->audioLevel(), 0.0f);
}

TEST(AudioService, CancellingTheCallerStopsTheStart)
{
    ServiceFixture f;
    f.holdNextOpen();
    Received received;
    auto task = f.start(AudioCaptureSource::systemDefault(), received.handler());
    settle();
    f.waitUntilOpening();
    // Settling after the cancel lets it be handled while the open is still blocked, so the
    // released open finds the start already cancelled.
    task.cancel();
    settle();
    f.releaseOpen();
    EXPECT_EQ(messageOf(ServiceFixture::errorOf(task)), "cancelled");
    ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0; }));
    EXPECT_FALSE(f.service->isCapturing());
}

TEST(AudioService, TwoStopsInARowAreHarmless)
{
    ServiceFixture f;
    Received received;
    f.startAndWait(AudioCaptureSource::systemDefault(), received.handler());
    f.service->stopCapture();
    // The second stop finds nothing running and does nothing.
    f.service->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0; }));
    EXPECT_FALSE(f.service->isCapturing());
    // And capture starts again afterwards.
    f.startAndWait(AudioCaptureSource::systemDefault(), received.handler());
    EXPECT_EQ(f.microphones->liveStreamCount(), 1);
}

TEST(AudioService, AStartWhileCapturingHandsTheRunningCaptureTheNewHandler)
{
    ServiceFixture f;
    Received first;
    Received second;
    f.startAndWait(AudioCaptureSource::systemDefault(), first.handler());
    f.microphones->deliver(loudChunk(100));
    ASSERT_TRUE(waitUntil([&] { return first.count() == 1; }));

    // The second start reuses the open stream, one open in all, and swaps the handler: the next
    // buffer goes only to second.
    f.startAndWait(AudioCaptureSource::systemDefault(), second.handler());
    f.microphones->deliver(loudChunk(100));
    ASSERT_TRUE(waitUntil([&] { return second.count() == 1; }));
    settle();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(f.microphones->openCount(), 1);
    EXPECT_TRUE(f.service->isCapturing());
}

TEST(AudioService, AVanishedDeviceFallsBackToTheDefaultAndAVanishingOneGoesQuiet)
{
    ServiceFixture f;
    Received received;
    // No device has uid usb-gone, so the start opens the default, usb-a.
    f.startAndWait(AudioCaptureSource::specificDevice("usb-gone", "Old Mic"), received.handler());
    EXPECT_EQ(f.microphones->lastOpenedUID(), "usb-a");

    // Unplugged while capturing: no more audio, no error, and a clean stop.
    f.microphones->vanish("usb-a");
    f.microphones->deliver(loudChunk(100));
    settle();
    EXPECT_EQ(received.count(), 0);
    f.service->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return f.microphones->liveStreamCount() == 0; }));
    // The next start, with no default left, finds the chosen device.
    f.startAndWait(AudioCaptureSource::specificDevice("usb-b", "Mic B"), received.handler());
    EXPECT_EQ(f.microphones->lastOpenedUID(), "usb-b");
}

TEST(AudioService, SetUpFailuresEndWithTheirMessages)
{
    // Whatever the platform throws, the caller sees a VelmoError.
    const auto openThrowsForeignError = [](ServiceFixture &f) {
        f.microphones->setOpenHook([] { throw std::runtime_error("audio server went away"); });
    };
    const auto routeSnapshotThrowsForeignError = [](ServiceFixture &f) {
        f.routes->setSnapshots([](int) -> AudioRouteSnapshot { throw std::runtime_error("audio server went away"); });
    };
    struct Case {
        std::optional<MicrophoneOpenError::Reason> failure;
        bool noDevices;
        QString message;
        std::function<void(ServiceFixture &)> arrange = {};
    };
    // Each reason the backend gives for a failed open maps to its own message; an empty device
    // list fails before any open.
    const Case cases[] = {
        {std::nullopt, true, "audioSetupFailed: No microphone is available"},
        {MicrophoneOpenError::Reason::cannotAccessDevice, false, "audioSetupFailed: Cannot access input device: Mic A"},
        {MicrophoneOpenError::Reason::noUsableFormat, false, "audioSetupFailed: Cannot add audio output to capture session"},
        {MicrophoneOpenError::Reason::failedToStart, false, "audioSetupFailed: Capture session failed to start"},
        {std::nullopt, false, "audioSetupFailed: Capture session failed to start", openThrowsForeignError},
        {std::nullopt, false, "audioSetupFailed: Capture session failed to start", routeSnapshotThrowsForeignError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ServiceFixture f;
        auto device = micA;
        device.openFailure = c.failure;
        // With no devices the default uid still names micA, yet there is nothing to open.
        f.microphones->setDevices(c.noDevices ? QList<MicDevice>{} : QList<MicDevice>{device}, device.device.uid);
        if (c.arrange)
            c.arrange(f);
        Received received;
        EXPECT_EQ(messageOf(ServiceFixture::errorOf(f.start(AudioCaptureSource::systemDefault(), received.handler()))), c.message);
        // A failed start leaves no capture and no open stream behind.
        EXPECT_FALSE(f.service->isCapturing());
        EXPECT_EQ(f.microphones->liveStreamCount(), 0);
    }
}

TEST(AudioService, MetersReachTheMainThreadAtMostThirtyTimesASecond)
{
    ServiceFixture f;
    Received received;
    f.startAndWait(AudioCaptureSource::systemDefault(), received.handler());
    // This first buffer publishes at once; the next publication waits 1/30 s on the manual clock,
    // which stands still until advanced.
    f.microphones->deliver(loudChunk(160, 3000));
    ASSERT_TRUE(waitUntil([&] { return f.service->audioLevel() > 0.0f; }));
    const float first = f.service->audioLevel();

    // Louder buffers within the same 1/30 s are not published.
    for (int i = 0; i < 5; ++i)
        f.microphones->deliver(loudChunk(160, 30000));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 6; }));
    settle();
    EXPECT_EQ(f.service->audioLevel(), first);

    // The extra millisecond puts the clock past the interval rather than on its edge.
    f.clock.advanceSeconds(1.0 / 30.0 + 0.001);
    f.microphones->deliver(loudChunk(160, 30000));
    ASSERT_TRUE(waitUntil([&] { return f.service->audioLevel() > first; }));
}

TEST(AudioService, AHeadsetCaptureDropsThePreRollAndShowsZeroMetersMeanwhile)
{
    ServiceFixture f;
    // The route snapshot lists a Bluetooth headset input, which the backend also offers as its
    // only and default microphone, so the capture runs through a headset.
    const CoreAudioDeviceSnapshot headsetIn{4, "bluez_source.00_11.hfp", "Headset", AudioTransportType::bluetooth, 1, 0, 16000, false};
    const CoreAudioDeviceSnapshot headsetOut{5, "bluez_sink.00_11.hfp", "Headset", AudioTransportType::bluetooth, 0, 2, 16000, false};
    const CoreAudioDeviceSnapshot speakers{6, "alsa_output.pci", "Speakers", 0, 0, 2, 48000, false};
    f.routes->setSnapshot({{headsetIn, headsetOut, speakers}, headsetIn.uid, speakers.uid});
    f.microphones->setDevices({MicDevice{{headsetIn.uid, "Headset"}}}, headsetIn.uid);
    Received received;
    f.startAndWait(AudioCaptureSource::systemDefault(QString("Headset")), received.handler());

    // 4,000-byte buffers: the first is dropped whole, the second loses its first 2,400
    // bytes. The meters meanwhile read zero (only the first buffer publishes: the clock
    // stands still).
    const QByteArray chunk = loudChunk(2000);
    // Dropped bytes come to all 4,000 of the first buffer plus 2,400 of the second, 6,400 bytes or
    // 3,200 samples in all; the third passes whole.
    for (int i = 0; i < 3; ++i)
        f.microphones->deliver(chunk);
    ASSERT_TRUE(waitUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(received.chunks[0], chunk.right(1600));
    EXPECT_EQ(received.chunks[1], chunk);
    settle();
    EXPECT_EQ(f.service->audioLevel(), 0.0f);

    // Past the pre-roll and with 0.1 s on the clock, the next buffer publishes a real level.
    f.clock.advanceSeconds(0.1);
    f.microphones->deliver(chunk);
    ASSERT_TRUE(waitUntil([&] { return f.service->audioLevel() > 0.0f; }));
}

TEST(AudioService, PermissionComesFromThePlatform)
{
    // A refusing permission object: the service returns its answer and opens settings through it,
    // counted by settingsOpened.
    InMemoryMicrophonePermission denied;
    denied.granted = false;
    auto task = Testing::start([&](CancellationToken) -> QCoro::Task<bool> { co_return co_await AudioService::requestPermission(denied); });
    EXPECT_FALSE(finish(task).take());
    AudioService::openMicrophoneSettings(denied);
    EXPECT_EQ(denied.settingsOpened, 1);
}
