// The microphones the user may choose from, kept in step with the audio server as devices
// come and go and the default input changes. The application makes one on the main thread at
// launch and keeps it for the life of the process; everything runs there.
#pragma once

#include "audio/AudioInputDevice.h"
#include "platform/AudioInputCatalog.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace Velmo {

class AudioInputManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Velmo::AudioInputDevice> availableDevices READ availableDevices NOTIFY availableDevicesChanged)
    Q_PROPERTY(QString followSystemDefaultTitle READ followSystemDefaultTitle NOTIFY defaultInputDeviceUIDChanged)

public:
    explicit AudioInputManager(std::shared_ptr<AudioInputCatalog> catalog, QObject *parent = nullptr);

    // Selectable microphones in display order: the default input first, then built-in
    // ones, then by name.
    const QList<AudioInputDevice> &availableDevices() const { return m_availableDevices; }
    const std::optional<QString> &defaultInputDeviceUID() const { return m_defaultInputDeviceUID; }

    void refreshDevices();
    // The identifier when such a device is listed; otherwise none (follow the default).
    std::optional<QString> resolvePreferredUID(const std::optional<QString> &uid) const;
    QString followSystemDefaultTitle() const;
    std::optional<AudioInputDevice> systemDefaultDevice() const;
    std::optional<AudioInputDevice> device(const std::optional<QString> &uid) const;

    // False for virtual devices: aggregates, loopbacks (the audio server's monitors of its
    // outputs among them) and conferencing apps' drivers.
    static bool isSelectableDevice(const AudioInputDescription &device);

signals:
    void availableDevicesChanged();
    void defaultInputDeviceUIDChanged();

private:
    std::shared_ptr<AudioInputCatalog> m_catalog;
    QList<AudioInputDevice> m_availableDevices;
    std::optional<QString> m_defaultInputDeviceUID;
};

} // namespace Velmo
