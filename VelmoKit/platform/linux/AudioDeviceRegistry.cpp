#include "platform/linux/AudioDeviceRegistry.h"

namespace Velmo {

AudioDeviceRegistry &AudioDeviceRegistry::instance()
{
    static auto *registry = new AudioDeviceRegistry();
    return *registry;
}

std::uint32_t AudioDeviceRegistry::idFor(const QByteArray &deviceId)
{
    std::lock_guard lock(m_mutex);
    auto it = m_ids.constFind(deviceId);
    if (it != m_ids.constEnd())
        return *it;
    // Ids start above 1, which the system object has on the original platform.
    const auto id = std::uint32_t(m_ids.size() + 2);
    m_ids.insert(deviceId, id);
    m_deviceIds.insert(id, deviceId);
    return id;
}

std::optional<QByteArray> AudioDeviceRegistry::deviceIdFor(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_deviceIds.constFind(id);
    if (it == m_deviceIds.constEnd())
        return std::nullopt;
    return *it;
}

void AudioDeviceRegistry::setRunning(const QByteArray &deviceId, bool running)
{
    std::lock_guard lock(m_mutex);
    int &count = m_running[deviceId];
    count = std::max(0, count + (running ? 1 : -1));
    if (count == 0)
        m_running.remove(deviceId);
}

bool AudioDeviceRegistry::isRunning(const QByteArray &deviceId) const
{
    std::lock_guard lock(m_mutex);
    return m_running.contains(deviceId);
}

} // namespace Velmo
