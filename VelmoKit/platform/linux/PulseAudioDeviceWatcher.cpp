#include "platform/linux/PulseAudioDeviceWatcher.h"

namespace Velmo {

PulseAudioDeviceWatcher::PulseAudioDeviceWatcher(QObject *parent)
    : QObject(parent)
{
    listen();
    if (m_client)
        m_devices = m_client->devices();
}

PulseAudioDeviceWatcher::~PulseAudioDeviceWatcher()
{
    stopListening();
}

void PulseAudioDeviceWatcher::listen()
{
    m_client = PulseAudioClient::shared();
    if (!m_client)
        return;
    // The server's events arrive on the client's thread; the check runs here. A notice
    // still queued when the watcher goes is dropped with it.
    m_listenerId = m_client->addChangeListener([this] { QMetaObject::invokeMethod(this, &PulseAudioDeviceWatcher::check, Qt::QueuedConnection); });
}

void PulseAudioDeviceWatcher::stopListening()
{
    if (m_client)
        m_client->removeChangeListener(m_listenerId);
    m_client.reset();
}

void PulseAudioDeviceWatcher::check()
{
    std::optional<PulseServerDevices> devices = m_client ? m_client->devices() : std::nullopt;
    if (!devices) {
        // The server went away (or restarted): listen on a fresh connection, if one answers.
        stopListening();
        listen();
        if (m_client)
            devices = m_client->devices();
    }
    // Volume and state changes come as events too; only the devices themselves count.
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    emit changed();
}

} // namespace Velmo
