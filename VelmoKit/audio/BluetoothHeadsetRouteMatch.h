// Pairs a Bluetooth headset's microphone with the output device of the same headset, by
// name and identifier, among the devices of one snapshot. Pure; used by the route
// coordinator.
#pragma once

#include "audio/AudioCaptureSource.h"
#include "platform/AudioRouteSnapshotProviding.h"

#include <optional>

namespace Velmo {

struct BluetoothHeadsetRouteMatch {
    CoreAudioDeviceSnapshot input;
    CoreAudioDeviceSnapshot output;

    bool operator==(const BluetoothHeadsetRouteMatch &) const = default;

    static std::optional<BluetoothHeadsetRouteMatch> find(const AudioCaptureSource &source,
                                                          const QList<CoreAudioDeviceSnapshot> &devices,
                                                          const std::optional<QString> &defaultInputUID);

    // Lower case, accents removed, every run of other characters than a-z and 0-9 one space.
    static QString normalizedName(const QString &name);
    // How strongly `candidate` looks like the output of `input`'s headset; 0: not at all.
    static int score(const CoreAudioDeviceSnapshot &input, const CoreAudioDeviceSnapshot &candidate);
};

} // namespace Velmo
