// The capture devices of the audio server, read through QMediaDevices. Lives on the main
// thread (the microphone list's thread).
#pragma once

#include "platform/AudioInputCatalog.h"
#include "platform/linux/QtAudioDeviceWatcher.h"

namespace Velmo {

class QtAudioInputCatalog final : public AudioInputCatalog {
    Q_OBJECT
public:
    explicit QtAudioInputCatalog(QObject *parent = nullptr);

    QList<AudioInputDescription> captureDevices() const override;
    std::optional<AudioInputDescription> defaultInput() const override;

private:
    QtAudioDeviceWatcher m_watcher;
};

} // namespace Velmo
