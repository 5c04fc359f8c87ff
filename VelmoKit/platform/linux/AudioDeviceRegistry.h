// Process-wide facts about the audio server's devices that the server does not keep for us:
// a stable numeric id per device identifier, and which output devices our own silent
// streams are currently playing on. Shared by the device provider and the silent streams;
// thread-safe.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <cstdint>
#include <mutex>
#include <optional>

namespace Velmo {

class AudioDeviceRegistry final {
public:
    static AudioDeviceRegistry &instance();

    std::uint32_t idFor(const QByteArray &deviceId);
    std::optional<QByteArray> deviceIdFor(std::uint32_t id) const;

    void setRunning(const QByteArray &deviceId, bool running);
    bool isRunning(const QByteArray &deviceId) const;

private:
    mutable std::mutex m_mutex;
    QHash<QByteArray, std::uint32_t> m_ids;
    QHash<std::uint32_t, QByteArray> m_deviceIds;
    QHash<QByteArray, int> m_running; // number of running streams per device
};

} // namespace Velmo
