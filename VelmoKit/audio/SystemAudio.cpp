/*
 * Assembles the audio service's dependencies: a new PulseAudio microphone backend, the system
 * device provider, a silent output factory, real Bluetooth-route sleeps and the system clock.
 */
#include "audio/SystemAudio.h"

#include "platform/linux/PulseMicrophoneBackend.h"
#include "platform/linux/SystemAudioDeviceProvider.h"
#include "platform/linux/SystemSilentOutputStream.h"

namespace Velmo {

AudioService::Dependencies systemAudioDependencies()
{
    return {std::make_shared<PulseMicrophoneBackend>(), SystemAudioDeviceProvider::create(),
            std::make_shared<SystemSilentOutputStreamFactory>(), &BluetoothHeadsetRouteCoordinator::sleepForReal,
            &Clock::system()};
}

} // namespace Velmo
