// The real capture stack: input devices and a record stream through the audio server's
// client library. The stream asks for 16 kHz mono 16-bit (the server converts from whatever
// the device gives) in 10 ms fragments with the latency adjusted to them, so the first
// buffer arrives one fragment after the stream starts.
#pragma once

#include "platform/MicrophoneBackend.h"

namespace Velmo {

class PulseMicrophoneBackend final : public MicrophoneBackend {
public:
    static constexpr int fragmentMilliseconds = 10;

    std::optional<MicrophoneDevice> device(const QString &uid) override;
    std::optional<MicrophoneDevice> defaultDevice() override;
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override;
};

} // namespace Velmo
