// Prepares a Bluetooth headset's route before its microphone is captured: plays silence
// on the headset's output until the audio server reports it running, lets it settle, and
// keeps it warm for a while after capture so the next dictation starts at once. Owned by
// the capture service; every field lives on the coordinator's own serial queue.
#pragma once

#include "audio/AudioCaptureSource.h"
#include "audio/BluetoothHeadsetRouteMatch.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"
#include "platform/AudioRouteSnapshotProviding.h"
#include "platform/SilentOutputStream.h"

#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

struct BluetoothRouteCoordinatorState {
    enum class Kind { ready, cooling, idle, preconditioning };
    Kind kind = Kind::idle;
    QString inputUID;          // ready and cooling only
    std::uint32_t outputID = 0; // ready and cooling only

    static BluetoothRouteCoordinatorState ready(QString inputUID, std::uint32_t outputID) { return {Kind::ready, std::move(inputUID), outputID}; }
    static BluetoothRouteCoordinatorState cooling(QString inputUID, std::uint32_t outputID) { return {Kind::cooling, std::move(inputUID), outputID}; }
    static BluetoothRouteCoordinatorState idle() { return {}; }
    static BluetoothRouteCoordinatorState preconditioning() { return {Kind::preconditioning, {}, 0}; }
    bool operator==(const BluetoothRouteCoordinatorState &) const = default;
};

struct BluetoothRoutePreparation {
    bool isBluetoothHeadset = false;
    double preRollDuration = 0.0; // seconds of captured audio to drop

    bool operator==(const BluetoothRoutePreparation &) const = default;
};

// Timings of the route preparation, in seconds.
struct BluetoothHeadsetRouteSettings {
    double readinessPollInterval = 0.05;
    double readinessTimeout = 2.0; // so at most 40 readiness checks
    double outputSettleDuration = 0.28;
    double coolDownDuration = 6.0;
    double preRollDuration = 0.2;
};

class BluetoothHeadsetRouteCoordinator final : public std::enable_shared_from_this<BluetoothHeadsetRouteCoordinator> {
public:
    using Settings = BluetoothHeadsetRouteSettings;
    // Blocks the calling thread for the given number of seconds.
    using Sleeper = std::function<void(double)>;
    static void sleepForReal(double seconds);

    // Registers the route-change handler with the provider. The clock runs the cool-down.
    static std::shared_ptr<BluetoothHeadsetRouteCoordinator> create(std::shared_ptr<AudioRouteSnapshotProviding> deviceProvider,
                                                                     std::shared_ptr<SilentOutputStreamFactory> outputStreamFactory,
                                                                     Sleeper sleeper = &sleepForReal,
                                                                     Clock &clock = Clock::system(),
                                                                     Settings settings = {});
    ~BluetoothHeadsetRouteCoordinator();

    // The serial queue ("Velmo.Audio.BluetoothRouteCoordinator") everything runs on.
    const std::shared_ptr<Executor> &queue() const { return m_queue; }

    // Must run on queue(); blocks it for up to about 2.3 s while a headset's output comes
    // up. Throws VelmoError (audioSetupFailed).
    BluetoothRoutePreparation prepare(const AudioCaptureSource &source);
    // Post their work to queue() and return at once.
    void releaseRoute();
    void releaseRouteImmediately();
    // Drops a prepared route when the devices or the default input changed since it was
    // prepared; a new default output (or a device starting to run) leaves it alone.
    void handleRouteChange();

    // On queue() only.
    const BluetoothRouteCoordinatorState &state() const { return m_state; }

private:
    // What a prepared route rests on: the devices there are and which input is the default.
    struct RouteFacts {
        QList<CoreAudioDeviceSnapshot> devices; // without their running state
        std::optional<QString> defaultInputUID;

        static RouteFacts of(const AudioRouteSnapshot &snapshot);
        bool operator==(const RouteFacts &) const = default;
    };

    BluetoothHeadsetRouteCoordinator(std::shared_ptr<AudioRouteSnapshotProviding> deviceProvider,
                                     std::shared_ptr<SilentOutputStreamFactory> outputStreamFactory, Sleeper sleeper,
                                     Clock &clock, Settings settings);
    void postJob(std::function<void(BluetoothHeadsetRouteCoordinator &)> job);
    bool waitForReadiness(const BluetoothHeadsetRouteMatch &match);
    void scheduleCoolDown(const QString &inputUID, std::uint32_t outputID);
    void cancelCoolDown();
    void tearDown();

    std::shared_ptr<AudioRouteSnapshotProviding> m_deviceProvider;
    std::shared_ptr<SilentOutputStreamFactory> m_outputStreamFactory;
    std::shared_ptr<Executor> m_queue;
    Settings m_settings;
    Sleeper m_sleeper;
    Clock &m_clock;
    std::unique_ptr<SilentOutputStream> m_stream;
    std::optional<std::uint64_t> m_coolingWorkItem; // a timer of m_clock
    BluetoothRouteCoordinatorState m_state;
    std::optional<RouteFacts> m_routeFacts; // while a route is prepared or being prepared
};

} // namespace Velmo
