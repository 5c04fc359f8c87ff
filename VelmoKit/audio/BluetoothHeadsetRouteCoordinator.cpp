/*
 * Keeps a Bluetooth headset's output route running around captures through a small state machine:
 * idle, preconditioning, ready, cooling and back to idle. prepare runs synchronously on the serial
 * queue. It matches the capture source to a headset output, starts a silent stream there and polls
 * snapshots until that output runs. Release, route changes and cool-down expiry are posted to the
 * same queue as jobs that hold a weak pointer. m_routeFacts records the devices seen at prepare
 * time so route changes can be compared against them. tearDown is the one path back to idle: it
 * cancels the timer, stops the stream and clears the facts.
 */
#include "audio/BluetoothHeadsetRouteCoordinator.h"

#include "foundation/VelmoError.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Velmo {

namespace {

// Converts fractional seconds to the clock's duration, truncating toward zero: 0.28 becomes 280
// ms.
Clock::Duration seconds(double value)
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(value));
}

} // namespace

// The default Sleeper blocks whichever thread calls it, which during prepare is the coordinator's
// queue.
void BluetoothHeadsetRouteCoordinator::sleepForReal(double duration)
{
    std::this_thread::sleep_for(seconds(duration));
}

std::shared_ptr<BluetoothHeadsetRouteCoordinator> BluetoothHeadsetRouteCoordinator::create(
    std::shared_ptr<AudioRouteSnapshotProviding> deviceProvider, std::shared_ptr<SilentOutputStreamFactory> outputStreamFactory,
    Sleeper sleeper, Clock &clock, Settings settings)
{
    std::shared_ptr<BluetoothHeadsetRouteCoordinator> coordinator(new BluetoothHeadsetRouteCoordinator(
        std::move(deviceProvider), std::move(outputStreamFactory), std::move(sleeper), clock, settings));
    std::weak_ptr<BluetoothHeadsetRouteCoordinator> weak = coordinator;
    // Registered only once the shared_ptr exists, through a weak pointer, so the provider does not
    // keep the coordinator alive and a late callback does nothing. The handler only posts a job,
    // so it may be called from any thread.
    coordinator->m_deviceProvider->setRouteChangeHandler([weak] {
        if (auto self = weak.lock())
            self->handleRouteChange();
    });
    return coordinator;
}

BluetoothHeadsetRouteCoordinator::BluetoothHeadsetRouteCoordinator(std::shared_ptr<AudioRouteSnapshotProviding> deviceProvider,
                                                                   std::shared_ptr<SilentOutputStreamFactory> outputStreamFactory,
                                                                   Sleeper sleeper, Clock &clock, Settings settings)
    : m_deviceProvider(std::move(deviceProvider))
    , m_outputStreamFactory(std::move(outputStreamFactory))
    , m_queue(Executor::create(QStringLiteral("Velmo.Audio.BluetoothRouteCoordinator")))
    , m_settings(settings)
    , m_sleeper(std::move(sleeper))
    , m_clock(clock)
{
}

BluetoothHeadsetRouteCoordinator::~BluetoothHeadsetRouteCoordinator()
{
    // Runs directly rather than through the queue, because weak.lock() in pending jobs and timers
    // already fails at this point.
    cancelCoolDown();
    if (m_stream)
        m_stream->stop();
}

void BluetoothHeadsetRouteCoordinator::postJob(std::function<void(BluetoothHeadsetRouteCoordinator &)> job)
{
    std::weak_ptr<BluetoothHeadsetRouteCoordinator> weak = weak_from_this();
    // Jobs posted after the last owner has gone are skipped.
    m_queue->post([weak, job = std::move(job)] {
        if (auto self = weak.lock())
            job(*self);
    });
}

BluetoothHeadsetRouteCoordinator::RouteFacts BluetoothHeadsetRouteCoordinator::RouteFacts::of(const AudioRouteSnapshot &snapshot)
{
    RouteFacts facts{snapshot.devices, snapshot.defaultInputUID};
    // Our own silent output makes the headset run; that is no change of route.
    for (auto &device : facts.devices)
        device.isRunningSomewhere = false;
    return facts;
}

BluetoothRoutePreparation BluetoothHeadsetRouteCoordinator::prepare(const AudioCaptureSource &source)
{
    const BluetoothRoutePreparation headset{true, m_settings.preRollDuration};
    const AudioRouteSnapshot snapshot = m_deviceProvider->snapshot();
    const auto match = BluetoothHeadsetRouteMatch::find(source, snapshot.devices, snapshot.defaultInputUID);
    // No headset matches, so any route prepared earlier is torn down and capture proceeds as
    // non-Bluetooth.
    if (!match) {
        tearDown();
        return {false, 0.0};
    }
    // The system plays elsewhere: nothing to keep running, but the pre-roll still goes.
    if (snapshot.defaultOutputUID != match->output.uid) {
        tearDown();
        return headset;
    }

    // Cancelled before the reuse check, so a cooling route that is taken over is not stopped by
    // its pending timer.
    cancelCoolDown();
    const bool sameRoute = (m_state.kind == BluetoothRouteCoordinatorState::Kind::ready
                            || m_state.kind == BluetoothRouteCoordinatorState::Kind::cooling)
        && m_state.inputUID == match->input.uid && m_state.outputID == match->output.id;
    // Reuse needs the same input UID, the same output id and a live stream. Kind goes back to
    // ready, and the facts are refreshed so later comparisons start from this snapshot.
    if (sameRoute && m_stream) {
        m_state.kind = BluetoothRouteCoordinatorState::Kind::ready;
        m_routeFacts = RouteFacts::of(snapshot);
        return headset;
    }

    tearDown();
    // State and facts are set before the stream starts. m_stream is stored only after start
    // returns, so a failed start leaves state preconditioning with no stream, which releaseRoute
    // tears down.
    m_state = BluetoothRouteCoordinatorState::preconditioning();
    m_routeFacts = RouteFacts::of(snapshot);
    auto stream = m_outputStreamFactory->makeStream(match->output.id);
    stream->start(); // a failure goes to the caller, who releases the route
    m_stream = std::move(stream);

    // On a timeout the partly prepared route is dropped before throwing.
    if (!waitForReadiness(*match)) {
        tearDown();
        throw VelmoError::audioSetupFailed(QStringLiteral("Bluetooth headset audio route did not become ready"));
    }
    m_sleeper(m_settings.outputSettleDuration);
    m_state = BluetoothRouteCoordinatorState::ready(match->input.uid, match->output.id);
    return headset;
}

bool BluetoothHeadsetRouteCoordinator::waitForReadiness(const BluetoothHeadsetRouteMatch &match)
{
    // With the defaults, round(2.0 / 0.05) = 40 checks, and at least 1 even for a zero timeout. A
    // sleep follows each failed check, the last one included, so a failure blocks for about 2.0 s;
    // on success the 0.28 s settle follows.
    const int checks = std::max(1, int(std::lround(m_settings.readinessTimeout / m_settings.readinessPollInterval)));
    for (int check = 0; check < checks; ++check) {
        const AudioRouteSnapshot snapshot = m_deviceProvider->snapshot();
        const auto output = std::find_if(snapshot.devices.begin(), snapshot.devices.end(),
                                         [&](const auto &d) { return d.id == match.output.id; });
        // Ready means the chosen output is still listed under the same id, has output channels, is
        // Bluetooth and is running. The silent stream is what makes it run.
        if (output != snapshot.devices.end() && output->outputChannels > 0
            && AudioTransportType::isBluetooth(output->transportType) && output->isRunningSomewhere)
            return true;
        m_sleeper(m_settings.readinessPollInterval);
    }
    return false;
}

void BluetoothHeadsetRouteCoordinator::releaseRoute()
{
    postJob([](BluetoothHeadsetRouteCoordinator &self) {
        // Only a ready route cools down. A route still preconditioning is dropped at once. A
        // cooling or idle route is left alone, so a repeated release does not restart the timer.
        switch (self.m_state.kind) {
        case BluetoothRouteCoordinatorState::Kind::ready:
            self.m_state.kind = BluetoothRouteCoordinatorState::Kind::cooling;
            self.scheduleCoolDown(self.m_state.inputUID, self.m_state.outputID);
            break;
        case BluetoothRouteCoordinatorState::Kind::preconditioning:
            self.tearDown();
            break;
        case BluetoothRouteCoordinatorState::Kind::cooling:
        case BluetoothRouteCoordinatorState::Kind::idle:
            break;
        }
    });
}

void BluetoothHeadsetRouteCoordinator::releaseRouteImmediately()
{
    postJob([](BluetoothHeadsetRouteCoordinator &self) { self.tearDown(); });
}

void BluetoothHeadsetRouteCoordinator::handleRouteChange()
{
    postJob([](BluetoothHeadsetRouteCoordinator &self) {
        if (self.m_state.kind == BluetoothRouteCoordinatorState::Kind::idle)
            return;
        // Equal facts ignore running flags, so the headset starting to run, or a new default
        // output, keeps the route. Any other difference tears it down.
        if (self.m_routeFacts && RouteFacts::of(self.m_deviceProvider->snapshot()) == *self.m_routeFacts)
            return;
        self.tearDown();
    });
}

void BluetoothHeadsetRouteCoordinator::scheduleCoolDown(const QString &inputUID, std::uint32_t outputID)
{
    cancelCoolDown();
    std::weak_ptr<BluetoothHeadsetRouteCoordinator> weak = weak_from_this();
    // The timer fires on m_queue, and its callback posts the state check as a further job. The
    // input UID and output id are copied so the check compares against the route that began
    // cooling.
    m_coolingWorkItem = m_clock.startTimer(seconds(m_settings.coolDownDuration), m_queue, [weak, inputUID, outputID] {
        auto self = weak.lock();
        if (!self)
            return;
        // A cool-down that fired just as a new prepare took the route over must not stop it:
        // the state decides, not the timer.
        self->postJob([inputUID, outputID](BluetoothHeadsetRouteCoordinator &self) {
            if (self.m_state == BluetoothRouteCoordinatorState::cooling(inputUID, outputID))
                self.tearDown();
        });
    });
}

void BluetoothHeadsetRouteCoordinator::cancelCoolDown()
{
    if (m_coolingWorkItem)
        m_clock.cancelTimer(*m_coolingWorkItem);
    // Cleared whether or not a timer existed.
    m_coolingWorkItem.reset();
}

void BluetoothHeadsetRouteCoordinator::tearDown()
{
    // Valid from any state. Every path back to idle goes through here, so the stream, timer, state
    // and facts are always reset together.
    cancelCoolDown();
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    m_state = BluetoothRouteCoordinatorState::idle();
    m_routeFacts.reset();
}

} // namespace Velmo
