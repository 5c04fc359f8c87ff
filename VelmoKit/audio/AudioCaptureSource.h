// What capture is to open: whatever the system default input is at that moment, or one
// device by its unique identifier. The names are for display only.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

class AudioCaptureSource {
public:
    enum class Kind { systemDefault, specificDevice };

    static AudioCaptureSource systemDefault(std::optional<QString> deviceName = std::nullopt)
    {
        AudioCaptureSource source(Kind::systemDefault);
        source.m_deviceName = std::move(deviceName);
        return source;
    }
    static AudioCaptureSource specificDevice(QString uid, QString name)
    {
        AudioCaptureSource source(Kind::specificDevice);
        source.m_uid = std::move(uid);
        source.m_name = std::move(name);
        return source;
    }

    Kind kind() const { return m_kind; }
    bool isSystemDefault() const { return m_kind == Kind::systemDefault; }
    // systemDefault: the default device's name when it was known.
    const std::optional<QString> &deviceName() const { return m_deviceName; }
    // specificDevice: the device's identifier and name.
    const QString &uid() const { return m_uid; }
    const QString &name() const { return m_name; }

    bool operator==(const AudioCaptureSource &) const = default;

private:
    explicit AudioCaptureSource(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::optional<QString> m_deviceName;
    QString m_uid;
    QString m_name;
};

} // namespace Velmo
