// The real capture stack: input devices and a record stream through the audio server's
// client library. The stream asks for 16 kHz mono 16-bit (the server converts from whatever
// the device gives) in 20 ms fragments with the latency adjusted to them, so the first
// buffer arrives one fragment after the stream starts. Each fragment wakes the client's
// thread and runs the per-buffer work (conversion, the chunk handler, both meters with
// their 1,024-point FFT); at 10 ms that cost twice as much while the user speaks, for
// nothing anyone sees: the meters publish at most 30 times a second either way.
#pragma once

#include "platform/MicrophoneBackend.h"

namespace Velmo {

class PulseMicrophoneBackend final : public MicrophoneBackend {
public:
    static constexpr int fragmentMilliseconds = 20;

    std::optional<MicrophoneDevice> device(const QString &uid) override;
    std::optional<MicrophoneDevice> defaultDevice() override;
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override;
};

} // namespace Velmo
