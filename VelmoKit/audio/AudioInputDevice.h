// One selectable microphone as the device list shows it. Value type; `uid` is what the
// user's preferred input stores.
#pragma once

#include <QMetaType>
#include <QString>

namespace Velmo {

struct AudioInputDevice {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString uid MEMBER uid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isBuiltIn MEMBER isBuiltIn CONSTANT)

public:
    QString id; // the same text as uid
    QString uid;
    QString name;
    bool isBuiltIn = false;

    bool operator==(const AudioInputDevice &) const = default;
};

} // namespace Velmo

Q_DECLARE_METATYPE(Velmo::AudioInputDevice)
