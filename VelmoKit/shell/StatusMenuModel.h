// What the tray menu shows, worked out from the voice state, the microphone list and the
// user's choice, apart from any menu: the status line, the input item's title and the
// entries of the input submenu. TrayMenu turns it into a menu.
#pragma once

#include "audio/AudioInputManager.h"
#include "core/AppEnums.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmo {

struct InputMenuEntry {
    enum class Kind { followSystemDefault, device, noDevices };
    Kind kind = Kind::device;
    QString title;
    bool checked = false;
    bool enabled = true;
    QString uid; // the device's, for Kind::device

    bool operator==(const InputMenuEntry &) const = default;
};

struct StatusMenuFacts {
    VoiceMode mode = VoiceMode::idle;
    // The device the running session captures from.
    std::optional<QString> activeInputName;
    // The stored choice; none follows the system default.
    std::optional<QString> preferredInputUID;
};

class StatusMenuModel {
public:
    explicit StatusMenuModel(const AudioInputManager &inputs)
        : m_inputs(inputs)
    {
    }

    static QString statusLine(VoiceMode mode);
    // The microphone to name on the input item: the one in use while a session runs, else
    // the chosen one, else the system default; none when there is no name.
    std::optional<QString> inputDisplayName(const StatusMenuFacts &facts) const;
    QString inputTitle(const StatusMenuFacts &facts) const;
    // "Follow System Default", then either the disabled "No microphones available" or the
    // devices in list order. A chosen microphone that is unplugged keeps its place in the
    // preferences; until it is back, the system default is what is used and checked.
    QList<InputMenuEntry> inputEntries(const StatusMenuFacts &facts) const;

private:
    const AudioInputManager &m_inputs;
};

} // namespace Velmo
