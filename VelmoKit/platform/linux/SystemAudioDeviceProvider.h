// The real device snapshots, read from the audio server through its client library. A
// device is Bluetooth when the server names it so ("bluez_input.…", "bluez_sink.…"); it
// counts as running while one of our silent streams plays on it. Made with the capture
// service and kept for its life; notices run on its own listener thread.
#pragma once

#include "foundation/Executor.h"
#include "platform/AudioRouteSnapshotProviding.h"

#include <memory>

namespace Velmo {

class PulseAudioDeviceWatcher;

class SystemAudioDeviceProvider final : public AudioRouteSnapshotProviding,
                                        public std::enable_shared_from_this<SystemAudioDeviceProvider> {
public:
    static std::shared_ptr<SystemAudioDeviceProvider> create();
    ~SystemAudioDeviceProvider() override;

    AudioRouteSnapshot snapshot() override;
    void setRouteChangeHandler(std::function<void()> handler) override;

private:
    SystemAudioDeviceProvider();
    void installListeners();

    std::shared_ptr<Executor> m_listenerQueue;
    // Touched only on the listener queue.
    std::function<void()> m_routeChangeHandler;
    PulseAudioDeviceWatcher *m_watcher = nullptr;
};

} // namespace Velmo
