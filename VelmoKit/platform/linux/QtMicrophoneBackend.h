// The real capture stack: input devices from QMediaDevices, capture through QAudioSource in
// push mode. Asks the device for 16 kHz mono 16-bit (the audio server converts when it
// can); when the device refuses, opens it in its preferred format and leaves the
// conversion to the caller.
#pragma once

#include "platform/MicrophoneBackend.h"

namespace Velmo {

class QtMicrophoneBackend final : public MicrophoneBackend {
public:
    std::optional<MicrophoneDevice> device(const QString &uid) override;
    std::optional<MicrophoneDevice> defaultDevice() override;
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override;
};

} // namespace Velmo
