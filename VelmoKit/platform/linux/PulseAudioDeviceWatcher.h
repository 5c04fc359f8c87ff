// Notices changes of the audio server's devices (either list, or the default input or
// output) from the server's own change events: nothing is polled, so nothing wakes while
// the devices stay as they are. Lives on the thread that makes it; that thread needs an
// event loop.
#pragma once

#include "platform/linux/PulseAudioClient.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Velmo {

class PulseAudioDeviceWatcher final : public QObject {
    Q_OBJECT
public:
    explicit PulseAudioDeviceWatcher(QObject *parent = nullptr);
    ~PulseAudioDeviceWatcher() override;

    // The devices as last seen; nothing while no server answers.
    const std::optional<PulseServerDevices> &devices() const { return m_devices; }

signals:
    void changed();

private:
    void listen();
    void stopListening();
    void check();

    std::shared_ptr<PulseAudioClient> m_client;
    int m_listenerId = 0;
    std::optional<PulseServerDevices> m_devices;
};

} // namespace Velmo
