// The platform's capture devices as the microphone list needs them: identifiers, names,
// what kind of device each is, the default input, and a notice when any of it changes.
// Real implementation: PulseAudioInputCatalog; tests use InMemoryAudioInputCatalog.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Velmo {

struct AudioInputDescription {
    QString uid;
    QString name;
    QString model;
    QString manufacturer;
    bool isBuiltIn = false;

    bool operator==(const AudioInputDescription &) const = default;
};

class AudioInputCatalog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Capture devices in the platform's order, unfiltered.
    virtual QList<AudioInputDescription> captureDevices() const = 0;
    virtual std::optional<AudioInputDescription> defaultInput() const = 0;

signals:
    // The device list or the default input changed; emitted on the catalogue's thread.
    void devicesChanged();
};

// A catalogue the tests fill in and change.
class InMemoryAudioInputCatalog final : public AudioInputCatalog {
    Q_OBJECT
public:
    using AudioInputCatalog::AudioInputCatalog;

    QList<AudioInputDescription> captureDevices() const override { return m_devices; }
    std::optional<AudioInputDescription> defaultInput() const override { return m_defaultInput; }

    // Each setter emits devicesChanged, as the platform does for every change.
    void setDevices(QList<AudioInputDescription> devices)
    {
        m_devices = std::move(devices);
        emit devicesChanged();
    }
    void setDefaultInput(std::optional<AudioInputDescription> device)
    {
        m_defaultInput = std::move(device);
        emit devicesChanged();
    }

private:
    QList<AudioInputDescription> m_devices;
    std::optional<AudioInputDescription> m_defaultInput;
};

} // namespace Velmo
