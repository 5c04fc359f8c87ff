/*
 * Works out the tray menu's status line, input title and input entries from a StatusMenuFacts
 * snapshot and the AudioInputManager it holds by reference, without owning any menu. TrayMenu
 * builds a fresh snapshot and calls these again each time the mode, the active input, the
 * preferred input or the device list changes.
 */
#include "shell/StatusMenuModel.h"


#include <QCoreApplication>

namespace Velmo {

QString StatusMenuModel::statusLine(VoiceMode mode)
{
    return statusTitle(mode);
}

std::optional<QString> StatusMenuModel::inputDisplayName(const StatusMenuFacts &facts) const
{
    // While a session runs, a named active input wins; a missing or empty name falls through to
    // the stored choice, so this branch never returns an empty string.
    if (facts.mode != VoiceMode::idle && facts.activeInputName && !facts.activeInputName->isEmpty())
        return facts.activeInputName;
    // A stored UID whose device is not listed yields nothing here, so an unplugged choice is named
    // by the system default instead.
    if (const auto chosen = m_inputs.device(facts.preferredInputUID))
        return chosen->name;
    if (const auto fallback = m_inputs.systemDefaultDevice())
        return fallback->name;
    return std::nullopt;
}

QString StatusMenuModel::inputTitle(const StatusMenuFacts &facts) const
{
    const std::optional<QString> name = inputDisplayName(facts);
    // A present but empty name gets the bare title, the same as no name.
    if (name && !name->isEmpty()) {
        //% "Microphone: %1"
        return qtTrId("menu.input.summary").arg(*name);
    }
    //% "Microphone"
    return qtTrId("menu.input");
}

QList<InputMenuEntry> StatusMenuModel::inputEntries(const StatusMenuFacts &facts) const
{
    // What is in use: the choice while its device is plugged in, the default otherwise.
    const std::optional<QString> inUse = m_inputs.resolvePreferredUID(facts.preferredInputUID);
    // Follow System Default is checked when no UID resolves, which covers both no stored choice
    // and a chosen device that is unplugged.
    QList<InputMenuEntry> entries{
        {InputMenuEntry::Kind::followSystemDefault, m_inputs.followSystemDefaultTitle(), !inUse.has_value(), true, {}}};
    const QList<AudioInputDevice> &devices = m_inputs.availableDevices();
    if (devices.isEmpty()) {
        //% "No microphones available"
        entries.append({InputMenuEntry::Kind::noDevices, qtTrId("menu.input.none"), false, false, {}});
        return entries;
    }
    // A device is checked only when its UID equals the resolved one, so with inUse empty no device
    // entry is checked.
    for (const AudioInputDevice &device : devices)
        entries.append({InputMenuEntry::Kind::device, device.name, inUse == device.uid, true, device.uid});
    return entries;
}

} // namespace Velmo
