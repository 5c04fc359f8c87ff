// Snapshots of the audio server's devices with the facts that decide whether a Bluetooth
// headset's route is ready, and a notice when the device list or the default input
// changes. The headset route coordinator reads it; SystemAudioDeviceProvider is the real
// one, tests script their own.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace Velmo {

namespace AudioTransportType {
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16
        | std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}
constexpr std::uint32_t bluetooth = fourCC("blue");
constexpr std::uint32_t bluetoothLE = fourCC("blea");

constexpr bool isBluetooth(std::uint32_t transport)
{
    return transport == bluetooth || transport == bluetoothLE;
}
} // namespace AudioTransportType

struct CoreAudioDeviceSnapshot {
    std::uint32_t id = 0; // stable numeric id of the device for this process
    QString uid;
    QString name;
    std::uint32_t transportType = 0; // AudioTransportType, 0 when unknown
    int inputChannels = 0;
    int outputChannels = 0;
    double nominalSampleRate = 0.0;
    bool isRunningSomewhere = false;

    bool operator==(const CoreAudioDeviceSnapshot &) const = default;
};

struct AudioRouteSnapshot {
    QList<CoreAudioDeviceSnapshot> devices;
    std::optional<QString> defaultInputUID;  // only when the default is listed
    std::optional<QString> defaultOutputUID; // likewise
};

class AudioRouteSnapshotProviding {
public:
    virtual ~AudioRouteSnapshotProviding() = default;
    // Synchronous; callable from any thread.
    virtual AudioRouteSnapshot snapshot() = 0;
    // Replaces the handler called (on the provider's own thread) after every change of the
    // device list or of the default input. Returns at once.
    virtual void setRouteChangeHandler(std::function<void()> handler) = 0;
};

} // namespace Velmo
