// The capture devices of the audio server, read through its client library and kept up to
// date by its change events. Lives on the main thread (the microphone list's thread).
#pragma once

#include "platform/AudioInputCatalog.h"
#include "platform/linux/PulseAudioDeviceWatcher.h"

namespace Velmo {

class PulseAudioInputCatalog final : public AudioInputCatalog {
    Q_OBJECT
public:
    explicit PulseAudioInputCatalog(QObject *parent = nullptr);

    QList<AudioInputDescription> captureDevices() const override;
    std::optional<AudioInputDescription> defaultInput() const override;

private:
    PulseAudioDeviceWatcher m_watcher;
};

} // namespace Velmo
