/*
 * Tests the Bluetooth headset route coordinator, the scoring that pairs a headset's input with its
 * output, and the gate that drops capture pre-roll. A fixture wires the coordinator to an
 * in-memory route provider whose snapshots are scripted by call index, a fake silent-output
 * factory, a manual clock and a sleep callback that only records its argument, so no test waits in
 * real time. Every prepare and state read runs on the coordinator's own queue through runBlocking,
 * so it is ordered after the jobs the coordinator has already posted. Cool-down tests advance the
 * manual clock and then drain the queue so timer work has run before state is checked.
 */
#include "audio/AudioCaptureStartupGate.h"
#include "audio/BluetoothHeadsetRouteCoordinator.h"
#include "foundation/RunBlocking.h"
#include "foundation/VelmoError.h"
#include "platform/InMemoryAudioRoute.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <future>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A non-Bluetooth device gets transport type 0; every device reports 16000 Hz and, unless asked,
// is not running anywhere.
CoreAudioDeviceSnapshot device(std::uint32_t id, QString uid, QString name, bool bluetooth, int inputs, int outputs, bool running = false)
{
    return {id, std::move(uid), std::move(name), bluetooth ? AudioTransportType::bluetooth : 0u, inputs, outputs, 16000.0, running};
}

const auto builtInMic = device(2, "alsa_input.pci-0000_00_1f.3", "Built-in Microphone", false, 1, 0);
const auto speakers = device(3, "alsa_output.pci-0000_00_1f.3", "Speakers", false, 0, 2);
// The headset's input and output share a name and the address part of their uids, which is the
// evidence the matcher scores.
const auto headsetMic = device(4, "bluez_source.00_11_22_33_44_55.handsfree_head_unit", "Work Headset", true, 1, 0);
const auto headsetOut = device(5, "bluez_sink.00_11_22_33_44_55.handsfree_head_unit", "Work Headset", true, 0, 2);

// Only the headset output's running flag and the default output vary; the default input is always
// the headset mic, and the output stays at index 3 of the device list, which later cases rely on.
AudioRouteSnapshot route(bool headsetOutputRunning, std::optional<QString> defaultOutput = headsetOut.uid)
{
    auto output = headsetOut;
    output.isRunningSomewhere = headsetOutputRunning;
    return {{builtInMic, speakers, headsetMic, output}, headsetMic.uid, std::move(defaultOutput)};
}

const auto headsetSource = AudioCaptureSource::specificDevice(headsetMic.uid, headsetMic.name);
// Expected results of prepare for a headset route and for a route without one.
const BluetoothRoutePreparation headset{true, 0.2};
const BluetoothRoutePreparation noHeadset{false, 0.0};

struct RouteFixture {
    RouteFixture()
    {
        // The sleep callback records the requested seconds instead of pausing, and takes the mutex
        // because it may run off the test thread.
        coordinator = BluetoothHeadsetRouteCoordinator::create(
            provider, streams,
            [this](double seconds) {
                std::lock_guard lock(mutex);
                sleeps.push_back(seconds);
            },
            clock);
        // The output starts running on the third readiness check.
        provider->setSnapshots([](int index) { return route(index >= 3); });
    }

    BluetoothRoutePreparation prepare(const AudioCaptureSource &source)
    {
        // Errors thrown by prepare reach the caller, which is how the failure tests catch
        // VelmoError.
        return runBlocking(*coordinator->queue(), [&] { return coordinator->prepare(source); });
    }
    // Lets every job posted so far run, and the jobs those post.
    void drain()
    {
        // Two rounds only: the second empty job waits behind whatever the first round's jobs
        // posted, but anything those post in turn is not waited for.
        for (int i = 0; i < 2; ++i)
            runBlocking(*coordinator->queue(), [] {});
    }
    BluetoothRouteCoordinatorState state()
    {
        return runBlocking(*coordinator->queue(), [&] { return coordinator->state(); });
    }
    std::vector<double> takeSleeps()
    {
        std::lock_guard lock(mutex);
        // Empties the record so each check sees only the sleeps since the previous call.
        return std::exchange(sleeps, {});
    }

    std::shared_ptr<InMemoryAudioRouteProvider> provider = std::make_shared<InMemoryAudioRouteProvider>();
    std::shared_ptr<InMemorySilentOutputStreamFactory> streams = std::make_shared<InMemorySilentOutputStreamFactory>();
    ManualClock clock;
    std::mutex mutex;
    std::vector<double> sleeps;
    std::shared_ptr<BluetoothHeadsetRouteCoordinator> coordinator;
};

const auto readyRoute = BluetoothRouteCoordinatorState::ready(headsetMic.uid, headsetOut.id);
const auto coolingRoute = BluetoothRouteCoordinatorState::cooling(headsetMic.uid, headsetOut.id);

} // namespace

TEST(BluetoothRouteCoordinator, PreparesAHeadsetThenKeepsItWarmForSixSeconds)
{
    RouteFixture f;
    // Snapshot 0 matches the headset; checks at snapshots 1 and 2 see a stopped output and sleep
    // 0.05 s each; snapshot 3 sees it running, followed by the final 0.28 s pause, so 4 snapshots
    // and 3 sleeps.
    EXPECT_EQ(f.prepare(headsetSource), headset);
    // One snapshot to match, then checks until the output runs on the third one.
    EXPECT_EQ(f.provider->snapshotCount(), 4);
    EXPECT_EQ(f.takeSleeps(), (std::vector<double>{0.05, 0.05, 0.28}));
    EXPECT_EQ(f.state(), readyRoute);
    ASSERT_EQ(f.streams->streams().size(), 1);
    EXPECT_EQ(f.streams->streams()[0].deviceID, headsetOut.id);

    // A second dictation 5.9 s later reuses the route at once.
    f.coordinator->releaseRoute();
    f.drain();
    // After a release the route cools rather than stopping, keeping its silent output running.
    EXPECT_EQ(f.state(), coolingRoute);
    f.clock.advanceSeconds(5.9);
    f.drain();
    EXPECT_EQ(f.prepare(headsetSource), headset);
    // Reuse costs one snapshot and no readiness checks, so the count goes from 4 to 5 with no
    // sleeps.
    EXPECT_EQ(f.provider->snapshotCount(), 5);
    EXPECT_TRUE(f.takeSleeps().empty());
    EXPECT_EQ(f.state(), readyRoute);
    EXPECT_EQ(f.streams->runningCount(), 1);

    // Six seconds after the last release the silent output stops.
    f.coordinator->releaseRoute();
    f.drain();
    f.clock.advanceSeconds(5.9);
    f.drain();
    EXPECT_EQ(f.streams->runningCount(), 1);
    // 5.9 s plus 0.2 s is 6.1 s since the last release, past the six-second cool-down; the stream
    // is stopped but kept, so the list still holds one.
    f.clock.advanceSeconds(0.2);
    f.drain();
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
    EXPECT_EQ(f.streams->runningCount(), 0);
    EXPECT_EQ(f.streams->streams().size(), 1);
}

TEST(BluetoothRouteCoordinator, ACoolDownThatFiresAsANewPrepareReusesTheRouteDoesNothing)
{
    RouteFixture f;
    f.prepare(headsetSource);
    f.coordinator->releaseRoute();
    f.drain();

    // Hold the queue so that the cool-down fires (and queues its check) before the next
    // prepare runs.
    std::promise<void> hold;
    // The blocked job keeps the queue busy, so the cool-down timer's work and the new prepare are
    // both queued before either runs; the expectations then require a ready route with its output
    // still running.
    auto held = hold.get_future().share();
    f.coordinator->queue()->post([held] { held.wait(); });
    f.clock.advanceSeconds(6.0);
    std::optional<BluetoothRoutePreparation> second;
    f.coordinator->queue()->post([&] { second = f.coordinator->prepare(headsetSource); });
    hold.set_value();
    f.drain();

    EXPECT_EQ(second, headset);
    EXPECT_EQ(f.state(), readyRoute);
    EXPECT_EQ(f.streams->runningCount(), 1);
}

TEST(BluetoothRouteCoordinator, BuiltInMicrophoneDoesNothingAndDropsAWarmRoute)
{
    RouteFixture f;
    f.prepare(headsetSource);
    f.coordinator->releaseRoute();
    const int snapshots = f.provider->snapshotCount();
    f.takeSleeps();

    EXPECT_EQ(f.prepare(AudioCaptureSource::specificDevice(builtInMic.uid, builtInMic.name)), noHeadset);
    // A non-headset source costs one snapshot, no checks, and clears the cooling route.
    EXPECT_EQ(f.provider->snapshotCount(), snapshots + 1);
    EXPECT_TRUE(f.takeSleeps().empty());
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
    EXPECT_EQ(f.streams->runningCount(), 0);
}

TEST(BluetoothRouteCoordinator, HeadsetWhileTheSystemPlaysThroughTheSpeakers)
{
    RouteFixture f;
    f.provider->setSnapshot(route(false, speakers.uid));
    // With the system default source the default input is the headset mic, so the result names a
    // headset, yet no silent output is started, nothing sleeps and the state stays idle while the
    // system plays through the speakers.
    EXPECT_EQ(f.prepare(AudioCaptureSource::systemDefault()), headset);
    EXPECT_TRUE(f.streams->streams().isEmpty());
    EXPECT_TRUE(f.takeSleeps().empty());
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
}

TEST(BluetoothRouteCoordinator, FailsWhenTheOutputNeverRunsWithinFortyChecks)
{
    RouteFixture f;
    f.provider->setSnapshot(route(false));
    try {
        f.prepare(headsetSource);
        FAIL() << "prepare succeeded";
    } catch (const VelmoError &error) {
        EXPECT_EQ(error, VelmoError::audioSetupFailed("Bluetooth headset audio route did not become ready"));
    }
    // One matching snapshot plus 40 readiness checks, each followed by a 0.05 s sleep, before the
    // error is thrown.
    EXPECT_EQ(f.provider->snapshotCount(), 41);
    EXPECT_EQ(f.takeSleeps(), std::vector<double>(40, 0.05));
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
    EXPECT_EQ(f.streams->runningCount(), 0);
}

TEST(BluetoothRouteCoordinator, AFailedSilentOutputGoesToTheCallerAndAnImmediateReleaseClearsIt)
{
    RouteFixture f;
    const auto failure = VelmoError::audioSetupFailed("Bluetooth route preconditioner failed at CurrentDevice (1)");
    f.streams->failNextStart(failure);
    try {
        f.prepare(headsetSource);
        FAIL() << "prepare succeeded";
    } catch (const VelmoError &error) {
        // The factory's error reaches the caller unchanged, and the coordinator stays in
        // preconditioning until an immediate release clears it.
        EXPECT_EQ(error, failure);
    }
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::preconditioning());
    f.coordinator->releaseRouteImmediately();
    f.drain();
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
}

TEST(BluetoothRouteCoordinator, ARouteChangeDropsAPreparedRoute)
{
    RouteFixture f;
    f.prepare(headsetSource);
    // The speakers go away.
    auto changed = route(true);
    // Removing a device changes the device list, which is enough to drop the prepared route.
    changed.devices.removeOne(speakers);
    f.provider->setSnapshot(changed);
    f.provider->raiseRouteChange();
    f.drain();
    EXPECT_EQ(f.state(), BluetoothRouteCoordinatorState::idle());
    EXPECT_EQ(f.streams->runningCount(), 0);
    // The next prepare starts over with a new silent output.
    f.takeSleeps();
    f.provider->setSnapshots([](int index) { return route(index >= 3); });
    EXPECT_EQ(f.prepare(headsetSource), headset);
    // A second stream in the list shows the route was built anew rather than the old output
    // restarted.
    EXPECT_EQ(f.streams->streams().size(), 2);
    EXPECT_FALSE(f.takeSleeps().empty());
}

// Only the devices and the default input decide whether a prepared route still holds.
TEST(BluetoothRouteCoordinator, WhichRouteChangesDropAPreparedRoute)
{
    const auto usbMic = device(6, "alsa_input.usb-Mic", "USB Microphone", false, 1, 0);
    struct Case {
        const char *change;
        AudioRouteSnapshot after;
        bool dropsTheRoute;
    };
    auto withDevice = route(true);
    withDevice.devices << usbMic;
    auto otherDefaultInput = route(true);
    otherDefaultInput.defaultInputUID = builtInMic.uid;
    auto renamedOutput = route(true);
    // Index 3 is the headset output in route()'s device list.
    renamedOutput.devices[3].name = "Work Headset (A2DP)";
    const Case cases[] = {
        {"a device is added", withDevice, true},
        {"the default input changes", otherDefaultInput, true},
        {"the headset's output is described anew", renamedOutput, true},
        {"the default output changes", route(true, speakers.uid), false},
        {"the default output goes away", route(true, std::nullopt), false},
        {"the headset's output runs", route(true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        RouteFixture f;
        f.prepare(headsetSource);
        f.provider->setSnapshot(c.after);
        f.provider->raiseRouteChange();
        f.drain();
        // Changes to the device list, the default input or the output's description drop the
        // route; changes to the default output or the running flag keep it.
        EXPECT_EQ(f.state(), c.dropsTheRoute ? BluetoothRouteCoordinatorState::idle() : readyRoute);
        EXPECT_EQ(f.streams->runningCount(), c.dropsTheRoute ? 0 : 1);
    }

    // A route reused after a change rests on the devices it was reused with.
    RouteFixture f;
    f.prepare(headsetSource);
    // The release is not drained, but prepare is posted behind it on the same queue, so it runs
    // after the release.
    f.coordinator->releaseRoute();
    f.provider->setSnapshot(withDevice);
    EXPECT_EQ(f.prepare(headsetSource), headset);
    f.provider->raiseRouteChange();
    f.drain();
    // The reused route now rests on the list that includes the USB mic, so raising a change with
    // that same snapshot keeps it, and no second stream is made.
    EXPECT_EQ(f.state(), readyRoute);
    EXPECT_EQ(f.streams->streams().size(), 1);
}

TEST(BluetoothHeadsetRouteMatch, Scores)
{
    // Default uids carry different addresses, so only the cases that pass a uid earn the
    // same-address points.
    auto mic = [](QString name, QString uid = "bluez_source.aa_bb_cc.hfp") { return device(10, std::move(uid), std::move(name), true, 1, 0); };
    auto out = [](QString name, QString uid = "bluez_sink.dd_ee_ff.a2dp") { return device(11, std::move(uid), std::move(name), true, 0, 2); };
    struct Case {
        CoreAudioDeviceSnapshot input;
        CoreAudioDeviceSnapshot candidate;
        int score;
    };
    const Case cases[] = {
        // work + headset; "2" is too short and "mic" a stop word; plus the prefix rule.
        {mic("Work Headset 2 Mic"), out("Work Headset 2"), 4},
        // ... and 2 more for the same headset address.
        {mic("Work Headset 2 Mic"), out("Work Headset 2", "bluez_sink.aa_bb_cc.a2dp"), 6},
        {mic("The Audio Buds"), out("Buds by the Sea"), 1},
        {mic("Jabra"), out("Sony"), 0},
        // Names in other scripts normalise to nothing: no evidence from the name.
        {mic("耳机"), out("蓝牙音箱"), 0},
        {mic("耳机"), out("耳机", "bluez_sink.aa_bb_cc.a2dp"), 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BluetoothHeadsetRouteMatch::score(c.input, c.candidate), c.score)
            << c.input.name.toStdString() << " / " << c.candidate.name.toStdString();
    // Normalisation lowercases, removes accents, turns the dash into a space, and collapses and
    // trims whitespace.
    EXPECT_EQ(BluetoothHeadsetRouteMatch::normalizedName("  Écouteurs—Bose  QC35 "), "ecouteurs bose qc35");
}

TEST(BluetoothHeadsetRouteMatch, PicksTheOutputOfTheSameHeadset)
{
    auto bt = [](std::uint32_t id, QString uid, QString name, int in, int out) { return device(id, std::move(uid), std::move(name), true, in, out); };
    const auto input = bt(1, "bluez_source.11_22.hfp", "Work Headset 2", 1, 0);
    const auto wanted = bt(3, "bluez_sink.99_88.a2dp", "work headset 2", 0, 2);
    const auto source = AudioCaptureSource::specificDevice(input.uid, input.name);

    // Exact pass, whatever the list order.
    auto match = BluetoothHeadsetRouteMatch::find(source, {input, bt(2, "bluez_sink.x", "Work Headset 2 Extra", 0, 2), wanted}, std::nullopt);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->output, wanted);

    // Equal scores: the name that sorts first case-insensitively.
    const auto studio = bt(5, "bluez_source.55", "Studio Buds Mic", 1, 0);
    const auto b = bt(6, "bluez_sink.66", "studio buds b", 0, 2);
    const auto a = bt(7, "bluez_sink.77", "Studio Buds A", 0, 2);
    // b and a score the same against the default input; "Studio Buds A" sorts before "studio buds
    // b" when case is ignored.
    match = BluetoothHeadsetRouteMatch::find(AudioCaptureSource::systemDefault(), {studio, b, a}, studio.uid);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->output, a);

    // A Bluetooth output without output channels is no candidate.
    EXPECT_FALSE(BluetoothHeadsetRouteMatch::find(source, {input, bt(3, "bluez_sink.x", "Work Headset 2", 0, 0)}, std::nullopt));
    // No default input: the default source has no input to match.
    EXPECT_FALSE(BluetoothHeadsetRouteMatch::find(AudioCaptureSource::systemDefault(), {input, wanted}, std::nullopt));

    // Several headsets named only in another script: none is taken for the other's output.
    const auto chinese = bt(8, "bluez_source.aa_bb.hfp", "耳机", 1, 0);
    const auto otherHeadset = bt(9, "bluez_sink.cc_dd.a2dp", "耳机", 0, 2);
    const auto sameHeadset = bt(10, "bluez_sink.aa_bb.a2dp", "耳机", 0, 2);
    // Names in another script give no evidence, and the two uids carry different addresses, so
    // there is no match; adding the output with the input's address yields it.
    EXPECT_FALSE(BluetoothHeadsetRouteMatch::find(AudioCaptureSource::specificDevice(chinese.uid, chinese.name), {chinese, otherHeadset}, std::nullopt));
    match = BluetoothHeadsetRouteMatch::find(AudioCaptureSource::specificDevice(chinese.uid, chinese.name), {chinese, otherHeadset, sameHeadset}, std::nullopt);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->output, sameHeadset);
}

TEST(AudioCaptureStartupGate, DropsExactlyThePreRollBytes)
{
    AudioCaptureStartupGate gate(0.2);
    // 0.2 s of pre-roll is 6400 bytes, 32000 bytes per second.
    EXPECT_EQ(gate.remainingPreRollBytes(), 6400);
    QByteArray chunk(4000, 0);
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i % 251);
    // An empty chunk yields nothing and consumes no pre-roll.
    EXPECT_EQ(gate.filter(QByteArray()), std::nullopt);
    // The first 4000 bytes are all dropped, leaving 2400; the second chunk loses 2400 and returns
    // its last 1600; the third passes whole.
    EXPECT_EQ(gate.filter(chunk), std::nullopt);
    EXPECT_EQ(gate.filter(chunk), chunk.right(1600));
    EXPECT_EQ(gate.filter(chunk), chunk);

    AudioCaptureStartupGate open(0.0);
    EXPECT_EQ(open.remainingPreRollBytes(), 0);
    EXPECT_EQ(open.filter(chunk), chunk);
    // With no pre-roll, chunks pass as they are, but an empty one still yields nothing.
    EXPECT_EQ(open.filter(QByteArray()), std::nullopt);
}
