#include "platform/linux/PulseAudioInputCatalog.h"

namespace Velmo {

namespace {

// The audio server names a source after the card it belongs to: "alsa_input.pci-..." or
// "alsa_input.platform-..." are the machine's own; USB and Bluetooth ones are external.
bool isBuiltInSource(const QString &id)
{
    return id.startsWith(QLatin1String("alsa_input.pci-")) || id.startsWith(QLatin1String("alsa_input.platform-"));
}

AudioInputDescription describeInput(const PulseDevice &device)
{
    AudioInputDescription description;
    description.uid = QString::fromUtf8(device.name);
    description.name = device.description;
    description.isBuiltIn = isBuiltInSource(description.uid);
    return description;
}

} // namespace

PulseAudioInputCatalog::PulseAudioInputCatalog(QObject *parent)
    : AudioInputCatalog(parent)
{
    connect(&m_watcher, &PulseAudioDeviceWatcher::changed, this, &AudioInputCatalog::devicesChanged);
}

QList<AudioInputDescription> PulseAudioInputCatalog::captureDevices() const
{
    QList<AudioInputDescription> devices;
    if (const auto &server = m_watcher.devices()) {
        for (const auto &source : server->sources)
            devices << describeInput(source);
    }
    return devices;
}

std::optional<AudioInputDescription> PulseAudioInputCatalog::defaultInput() const
{
    if (const auto &server = m_watcher.devices()) {
        for (const auto &source : server->sources) {
            if (source.name == server->defaultSource)
                return describeInput(source);
        }
    }
    return std::nullopt;
}

} // namespace Velmo
