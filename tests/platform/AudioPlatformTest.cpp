// The real audio platform (device lists, device snapshots, silent output, microphone)
// against the private PulseAudio of scripts/test-services.sh: a null sink as default
// output, a pipe source as default microphone, and null sinks the tests add at run time.
#include "audio/Pcm16.h"
#include "foundation/VelmoError.h"
#include "platform/linux/PulseAudioDeviceWatcher.h"
#include "platform/linux/PulseAudioInputCatalog.h"
#include "platform/linux/PulseMicrophoneBackend.h"
#include "platform/linux/SystemAudioDeviceProvider.h"
#include "platform/linux/SystemSilentOutputStream.h"
#include "support/EventLoop.h"
#include "support/PipeFeeder.h"
#include "support/RequiredService.h"
#include "support/TestAudioServer.h"
#include "support/TimerEventCounter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The server's change events arrive within milliseconds; this is a loaded machine's limit.
constexpr int noticeLimitMs = 3000;

#define REQUIRE_TEST_AUDIO_SERVER()                                                                                    \
    do {                                                                                                               \
        if (!TestAudioServer::isRunning())                                                                             \
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the test PulseAudio is not running (see scripts/test-services.sh)");    \
    } while (false)

// A sink name of this process's own, so parallel test processes never share one.
QString uniqueSinkName(const char *what)
{
    return QStringLiteral("velmo_%1_%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

const CoreAudioDeviceSnapshot *findDevice(const AudioRouteSnapshot &snapshot, const QString &uid)
{
    for (const auto &device : snapshot.devices) {
        if (device.uid == uid)
            return &device;
    }
    return nullptr;
}

// The server's streams (sink-inputs or source-outputs) that this process opened.
QList<QJsonObject> ownStreams(const QString &what)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QList<QJsonObject> own;
    for (const auto &value : TestAudioServer::list(what)) {
        const QJsonObject stream = value.toObject();
        if (stream.value("properties").toObject().value("application.process.id").toString() == pid)
            own << stream;
    }
    return own;
}

int serverIndexOf(const QString &what, const QString &name)
{
    for (const auto &value : TestAudioServer::list(what)) {
        if (value.toObject().value("name").toString() == name)
            return value.toObject().value("index").toInt(-1);
    }
    return -1;
}

} // namespace

TEST(AudioPlatform, TheCatalogueListsThePipeMicrophoneAsTheDefault)
{
    REQUIRE_TEST_AUDIO_SERVER();
    PulseAudioInputCatalog catalogue;
    const auto devices = catalogue.captureDevices();
    const auto pipe = std::find_if(devices.begin(), devices.end(), [](const auto &d) { return d.uid == TestAudioServer::pipeMicrophone; });
    ASSERT_NE(pipe, devices.end());
    EXPECT_FALSE(pipe->name.isEmpty());
    EXPECT_FALSE(pipe->isBuiltIn);

    const auto defaultInput = catalogue.defaultInput();
    ASSERT_TRUE(defaultInput);
    EXPECT_EQ(defaultInput->uid, TestAudioServer::pipeMicrophone);
    EXPECT_EQ(defaultInput->name, pipe->name);
}

TEST(AudioPlatform, SnapshotsReportTheNullSinkAsDefaultOutputAndThePipeAsDefaultInput)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const auto provider = SystemAudioDeviceProvider::create();
    const auto snapshot = provider->snapshot();
    EXPECT_EQ(snapshot.defaultOutputUID, TestAudioServer::defaultSink);
    EXPECT_EQ(snapshot.defaultInputUID, TestAudioServer::pipeMicrophone);

    const auto *sink = findDevice(snapshot, TestAudioServer::defaultSink);
    ASSERT_TRUE(sink);
    EXPECT_GT(sink->outputChannels, 0);
    EXPECT_EQ(sink->inputChannels, 0);
    EXPECT_EQ(sink->transportType, 0u);
    EXPECT_FALSE(sink->isRunningSomewhere);
    const auto *microphone = findDevice(snapshot, TestAudioServer::pipeMicrophone);
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->inputChannels, 1);
    EXPECT_EQ(microphone->nominalSampleRate, 16000.0);

    // Ids are stable for the process and tell the devices apart.
    const auto again = provider->snapshot();
    ASSERT_TRUE(findDevice(again, TestAudioServer::defaultSink));
    EXPECT_EQ(findDevice(again, TestAudioServer::defaultSink)->id, sink->id);
    EXPECT_NE(sink->id, microphone->id);
}

TEST(AudioPlatform, ASinkAddedAtRunTimeIsNoticedAndListed)
{
    REQUIRE_TEST_AUDIO_SERVER();
    PulseAudioDeviceWatcher watcher;
    int notices = 0;
    QObject::connect(&watcher, &PulseAudioDeviceWatcher::changed, [&] { ++notices; });
    PulseAudioInputCatalog catalogue;
    int catalogueNotices = 0;
    QObject::connect(&catalogue, &AudioInputCatalog::devicesChanged, [&] { ++catalogueNotices; });
    const auto provider = SystemAudioDeviceProvider::create();
    std::atomic_int routeChanges{0};
    provider->setRouteChangeHandler([&] { ++routeChanges; });

    const QString name = uniqueSinkName("added");
    {
        ScopedNullSink sink(name);
        ASSERT_TRUE(sink.isLoaded()) << "pactl could not load a null sink";
        ASSERT_TRUE(waitUntil([&] { return notices > 0 && catalogueNotices > 0 && routeChanges > 0; }, noticeLimitMs))
            << "watcher " << notices << ", catalogue " << catalogueNotices << ", route handler " << routeChanges.load();

        const auto snapshot = provider->snapshot();
        const auto *added = findDevice(snapshot, name);
        ASSERT_TRUE(added);
        EXPECT_GT(added->outputChannels, 0);
        // A new sink does not take over as the default.
        EXPECT_EQ(snapshot.defaultOutputUID, TestAudioServer::defaultSink);
        notices = 0;
    }

    // And its removal too.
    ASSERT_TRUE(waitUntil([&] { return notices > 0; }, noticeLimitMs));
    EXPECT_FALSE(findDevice(provider->snapshot(), name));
}

// Device changes come from the server as events: while the devices stay as they are, the
// device list wakes nobody.
TEST(AudioPlatform, TheDeviceListSleepsWhileTheDevicesStayAsTheyAre)
{
    REQUIRE_TEST_AUDIO_SERVER();
    PulseAudioInputCatalog catalogue;
    ASSERT_FALSE(catalogue.captureDevices().isEmpty());
    TimerEventCounter timers;
    waitUntil([] { return false; }, 1500); // longer than a once-a-second poll's period
    EXPECT_EQ(timers.count, 0);
}

TEST(AudioPlatform, ASilentOutputStreamPlaysOnASinkUntilStopped)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const QString name = uniqueSinkName("silent");
    ScopedNullSink sink(name);
    ASSERT_TRUE(sink.isLoaded()) << "pactl could not load a null sink";
    const auto provider = SystemAudioDeviceProvider::create();
    const CoreAudioDeviceSnapshot *device = nullptr;
    AudioRouteSnapshot snapshot;
    ASSERT_TRUE(waitUntil([&] {
        snapshot = provider->snapshot();
        device = findDevice(snapshot, name);
        return device != nullptr;
    }, noticeLimitMs));
    const int sinkIndex = serverIndexOf("sinks", name);
    ASSERT_GE(sinkIndex, 0);

    SystemSilentOutputStreamFactory factory;
    auto stream = factory.makeStream(device->id);
    EXPECT_EQ(stream->deviceID(), device->id);
    stream->start();
    stream->start(); // a second start changes nothing
    EXPECT_TRUE(findDevice(provider->snapshot(), name)->isRunningSomewhere);
    // The server plays it on that sink: one stream of ours there.
    const auto onSink = [&] {
        const auto streams = ownStreams("sink-inputs");
        return std::count_if(streams.begin(), streams.end(), [&](const QJsonObject &s) { return s.value("sink").toInt(-1) == sinkIndex; });
    };
    EXPECT_TRUE(waitUntil([&] { return onSink() == 1; }, noticeLimitMs)) << onSink() << " streams on the sink";
    EXPECT_FALSE(findDevice(provider->snapshot(), TestAudioServer::defaultSink)->isRunningSomewhere);

    stream->stop();
    EXPECT_FALSE(findDevice(provider->snapshot(), name)->isRunningSomewhere);
    EXPECT_TRUE(waitUntil([&] { return onSink() == 0; }, noticeLimitMs)) << onSink() << " streams left on the sink";
    stream->stop(); // stopping twice is harmless
}

TEST(AudioPlatform, ASilentOutputStreamOnAnUnknownDeviceFailsToStart)
{
    REQUIRE_TEST_AUDIO_SERVER();
    SystemSilentOutputStreamFactory factory;
    auto stream = factory.makeStream(999999);
    try {
        stream->start();
        FAIL() << "started on a device that does not exist";
    } catch (const VelmoError &error) {
        EXPECT_EQ(error.kind(), VelmoError::Kind::audioSetupFailed);
    }
    EXPECT_NO_THROW(stream->stop());
}

TEST(AudioPlatform, TheMicrophoneBackendOpensThePipeIn16kHzMono16Bit)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const MicrophoneLock pipeHeld;
    PulseMicrophoneBackend backend;
    const auto microphone = backend.defaultDevice();
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->uid, TestAudioServer::pipeMicrophone);
    EXPECT_EQ(backend.device(TestAudioServer::pipeMicrophone), microphone);
    EXPECT_EQ(backend.device("velmo_no_such_source"), std::nullopt);

    auto stream = backend.open(*microphone, [](QByteArray) {});
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->format(), (PcmFormat{16000, 1, PcmFormat::SampleType::Int16}));
    // The server records from the pipe in that format, with no conversion on the way.
    const int pipeIndex = serverIndexOf("sources", TestAudioServer::pipeMicrophone);
    ASSERT_GE(pipeIndex, 0);
    QList<QJsonObject> streams;
    ASSERT_TRUE(waitUntil([&] { return (streams = ownStreams("source-outputs")).size() == 1; }, noticeLimitMs));
    EXPECT_EQ(streams[0].value("source").toInt(-1), pipeIndex);
    // pactl describes the stream's format as "pcm" with its sample format, rate, channels
    // and channel map.
    EXPECT_EQ(streams[0].value("format").toString(),
              R"(pcm, format.sample_format = "\"s16le\""  format.rate = "16000"  format.channels = "1"  )"
              R"(format.channel_map = "\"mono\"")");

    stream.reset();
    EXPECT_TRUE(waitUntil([&] { return ownStreams("source-outputs").isEmpty(); }, noticeLimitMs));

    try {
        backend.open({"velmo_no_such_source", "Gone"}, [](QByteArray) {});
        FAIL() << "opened a source that does not exist";
    } catch (const MicrophoneOpenError &error) {
        EXPECT_EQ(error.reason(), MicrophoneOpenError::Reason::cannotAccessDevice);
    }
}

// The stream asks for 20 ms fragments with the server's latency fitted to them, and its
// read period starts at its first read, so the first buffer is handed on as soon as the
// source delivers it. The test source is a pipe fed 20 ms at a time (it cannot go below
// that) from the moment the stream runs: the first buffer holds the first delivery (two at
// most on a loaded machine), where a capture that waits out a period before its first read
// would hand over a period or more at once. After that, each buffer holds what came in one
// read period: two or three deliveries, never a backlog.
TEST(AudioPlatform, TheMicrophoneStreamHandsOnEachDeliveryFromTheStart)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const MicrophoneLock microphone;
    PulseMicrophoneBackend backend;
    const auto pipe = backend.defaultDevice();
    ASSERT_TRUE(pipe);

    constexpr qsizetype deliveryBytes = 640; // 20 ms of 16 kHz mono 16-bit: what the feeder writes at a time
    // Buffers come on the audio client's thread.
    std::mutex mutex;
    QList<qsizetype> sizes;
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return sizes.size();
    };
    QElapsedTimer sinceStart;
    qint64 firstBufferAfterMs = -1;
    sinceStart.start();
    auto stream = backend.open(*pipe, [&](QByteArray buffer) {
        std::lock_guard lock(mutex);
        if (sizes.isEmpty())
            firstBufferAfterMs = sinceStart.elapsed();
        sizes << buffer.size();
    });
    // Fed once the stream runs: the server keeps no backlog for it from before.
    auto feeder = std::make_unique<PipeFeeder>(micFifoPath());
    const bool heard = waitUntil([&] { return count() >= 21; }, noticeLimitMs);
    // The feeder stops first and the stream takes in what it wrote last, so the next test
    // that holds the microphone hears none of it.
    feeder.reset();
    qsizetype lastCount = -1;
    waitUntil([&] {
        const qsizetype now = count();
        const bool quiet = now == lastCount;
        lastCount = now;
        if (!quiet)
            waitUntil([] { return false; }, 100);
        return quiet;
    }, noticeLimitMs);
    stream.reset();
    ASSERT_TRUE(heard) << sizes.size() << " buffers";

    EXPECT_GT(sizes.front(), 0);
    EXPECT_LE(sizes.front(), 2 * deliveryBytes) << "first buffer after " << firstBufferAfterMs << " ms";
    std::sort(sizes.begin(), sizes.end());
    const qsizetype perPeriod = deliveryBytes * (PulseMicrophoneBackend::readPeriod / std::chrono::milliseconds(20) + 1);
    EXPECT_LE(sizes[sizes.size() / 2], perPeriod);
}

// Audio written into the pipe while nothing records stays there for the next stream that
// opens: left by the previous holder of the microphone after its stream closed (a feeder's
// last blocks), or by a writer that never took the lock. Whoever holds the microphone next
// hears only what it writes itself.
TEST(AudioPlatform, EachHolderOfTheMicrophoneHearsOnlyItsOwnAudio)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const QString fifo = micFifoPath();
    const auto samples = [](std::int16_t value) {
        QByteArray block;
        for (int i = 0; i < 1600; ++i) // 100 ms
            appendPcm16Sample(block, value);
        return block;
    };
    const QByteArray stale = samples(-300);
    const QByteArray own = samples(1234);
    for (const bool leftByTheLastHolder : {true, false}) {
        SCOPED_TRACE(leftByTheLastHolder ? "left by the last holder" : "written outside the lock");
        if (leftByTheLastHolder) {
            const MicrophoneLock previous;
            ASSERT_TRUE(writeToFifo(fifo, stale));
        } else {
            ASSERT_TRUE(writeToFifo(fifo, stale));
        }

        const MicrophoneLock microphone;
        PulseMicrophoneBackend backend;
        const auto pipe = backend.defaultDevice();
        ASSERT_TRUE(pipe);
        std::mutex mutex;
        QByteArray heard;
        const auto heardSoFar = [&] {
            std::lock_guard lock(mutex);
            return heard;
        };
        auto stream = backend.open(*pipe, [&](QByteArray buffer) {
            std::lock_guard lock(mutex);
            heard += buffer;
        });
        ASSERT_TRUE(writeToFifo(fifo, own));
        ASSERT_TRUE(waitUntil([&] { return heardSoFar().size() >= own.size(); }, noticeLimitMs));
        stream.reset();
        EXPECT_EQ(heardSoFar().left(own.size()), own) << "the first samples heard are another writer's";
    }
}

// Buffers are handed on on the audio client's own thread while the microphone is heard, and
// none once the stream is destroyed: what the handler feeds may go right after.
TEST(AudioPlatform, NoBufferIsHandedOnOnceTheMicrophoneStreamIsDestroyed)
{
    REQUIRE_TEST_AUDIO_SERVER();
    const MicrophoneLock microphone;
    PulseMicrophoneBackend backend;
    const auto pipe = backend.defaultDevice();
    ASSERT_TRUE(pipe);

    struct Heard {
        std::atomic_int buffers{0};
        std::atomic_bool onTheOpeningThread{false};
    };
    const auto heard = std::make_shared<Heard>();
    const Qt::HANDLE opener = QThread::currentThreadId();
    auto stream = backend.open(*pipe, [heard, opener](QByteArray) {
        if (QThread::currentThreadId() == opener)
            heard->onTheOpeningThread = true;
        ++heard->buffers;
    });
    PipeFeeder feeder(micFifoPath());
    ASSERT_TRUE(waitUntil([&] { return heard->buffers >= 5; }, noticeLimitMs));
    // Destroyed while the microphone is still fed: the stream has let go of its handler by
    // the time it is gone, and the handler is never called again.
    stream.reset();
    EXPECT_EQ(heard.use_count(), 1);
    const int buffers = heard->buffers;
    waitUntil([] { return false; }, 100); // several of the feeder's deliveries
    EXPECT_EQ(heard->buffers, buffers);
    EXPECT_FALSE(heard->onTheOpeningThread);
}
