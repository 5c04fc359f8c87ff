// The real capture stack: input devices and a record stream through the audio server's
// client library. The stream asks for 16 kHz mono 16-bit (the server converts from whatever
// the device gives) in 20 ms fragments with the latency adjusted to them, so the first
// buffer arrives one fragment after the stream starts and is handed on at once.
//
// After each read the client's thread reads all that waits, hands it on as one buffer and
// sleeps out a read period of 50 ms before it looks again. Each wake of the thread runs the
// per-buffer work (conversion, the chunk handler, both meters with their 1,024-point FFT)
// and wakes the main thread for the meters, which redraws the waveform: so the period sets
// what the user's speech costs both threads. At 50 ms the waveform moves 20 times a second
// (the meters may publish up to 30), and both threads wake less than half as often as for
// each piece the server sends (20 ms, or less while another program records from the same
// device at a lower latency). At the release, readOut() takes what came in the last read
// period and what the server still holds, so nothing the user said is cut off.
#pragma once

#include "platform/MicrophoneBackend.h"

#include <chrono>

namespace Velmo {

class PulseMicrophoneBackend final : public MicrophoneBackend {
public:
    static constexpr int fragmentMilliseconds = 20;
    static constexpr std::chrono::milliseconds readPeriod{50};
    // How long a read-out waits for the server at most: it answers within milliseconds.
    static constexpr std::chrono::milliseconds readOutLimit{2000};

    std::optional<MicrophoneDevice> device(const QString &uid) override;
    std::optional<MicrophoneDevice> defaultDevice() override;
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override;
};

} // namespace Velmo
