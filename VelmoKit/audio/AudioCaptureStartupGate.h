// Drops the first captured bytes of a Bluetooth headset capture (its pre-roll), which
// still carry the noise of the route switching over. One gate per capture, used on the
// capture's buffer thread only.
#pragma once

#include <QByteArray>

#include <optional>

namespace Velmo {

class AudioCaptureStartupGate final {
public:
    // 0.2 s of the capture format is 6,400 bytes; nothing to drop for 0 or less.
    explicit AudioCaptureStartupGate(double preRollDuration);

    // The chunk, the tail of it after the remaining pre-roll, or nothing.
    std::optional<QByteArray> filter(const QByteArray &chunk);
    qint64 remainingPreRollBytes() const { return m_remainingPreRollBytes; }

private:
    qint64 m_remainingPreRollBytes;
};

} // namespace Velmo
