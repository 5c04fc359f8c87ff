#include "platform/linux/QtAudioInputCatalog.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace Velmo {

namespace {

// The audio server names a source after the card it belongs to: "alsa_input.pci-..." or
// "alsa_input.platform-..." are the machine's own; USB and Bluetooth ones are external.
bool isBuiltInSource(const QString &id)
{
    return id.startsWith(QLatin1String("alsa_input.pci-")) || id.startsWith(QLatin1String("alsa_input.platform-"));
}

AudioInputDescription describeInput(const QAudioDevice &device)
{
    AudioInputDescription description;
    description.uid = QString::fromUtf8(device.id());
    description.name = device.description();
    description.isBuiltIn = isBuiltInSource(description.uid);
    return description;
}

} // namespace

QtAudioInputCatalog::QtAudioInputCatalog(QObject *parent)
    : AudioInputCatalog(parent)
{
    connect(&m_watcher, &QtAudioDeviceWatcher::changed, this, &AudioInputCatalog::devicesChanged);
}

QList<AudioInputDescription> QtAudioInputCatalog::captureDevices() const
{
    QList<AudioInputDescription> devices;
    for (const auto &device : QMediaDevices::audioInputs())
        devices << describeInput(device);
    return devices;
}

std::optional<AudioInputDescription> QtAudioInputCatalog::defaultInput() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return std::nullopt;
    return describeInput(device);
}

} // namespace Velmo
