/*
 * Turns a HotkeyMode into the physical key and the modifier flag held with it, and builds the
 * names the user sees from that same binding. keyCapLabel passes modifier keys through
 * modifierFlagOf to modifierKeyCapLabel, so a left and a right key print the same word.
 * hotkeyKeyName puts "Right" before a single key, or joins the modifier and the key with " + ".
 */
#include "core/HotkeyBinding.h"

namespace Velmo {

HotkeyBinding hotkeyBinding(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::fn: return {PhysicalKey::rightControl, 0};
    case HotkeyMode::rightCommand: return {PhysicalKey::rightSuper, 0};
    case HotkeyMode::rightOption: return {PhysicalKey::rightAlt, 0};
    case HotkeyMode::optionSpace: return {PhysicalKey::space, ModifierFlag::option};
    case HotkeyMode::controlSpace: return {PhysicalKey::space, ModifierFlag::control};
    case HotkeyMode::commandSpace: return {PhysicalKey::space, ModifierFlag::command};
    }
    // Reached only by a value outside the listed modes; it falls back to the same binding as fn.
    return {PhysicalKey::rightControl, 0};
}

bool HotkeyBinding::isRightHandKey() const
{
    switch (key) {
    case PhysicalKey::rightShift:
    case PhysicalKey::rightControl:
    case PhysicalKey::rightAlt:
    // A right-hand modifier counts only when it is bound alone; every binding that hotkeyBinding
    // returns for these keys has modifier flag 0.
    case PhysicalKey::rightSuper: return isSingleKey();
    default: return false;
    }
}

QString keyCapLabel(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::space: return QStringLiteral("Space");
    case PhysicalKey::escape: return QStringLiteral("Esc");
    case PhysicalKey::other: return {};
    // Modifier keys are named through their flag, so left and right keys share a label; a flag
    // that modifierKeyCapLabel does not list gives an empty string.
    default: return modifierKeyCapLabel(modifierFlagOf(key));
    }
}

QString modifierKeyCapLabel(quint32 modifierFlag)
{
    switch (modifierFlag) {
    case ModifierFlag::shift: return QStringLiteral("Shift");
    case ModifierFlag::control: return QStringLiteral("Ctrl");
    case ModifierFlag::option: return QStringLiteral("Alt");
    case ModifierFlag::command: return QStringLiteral("Super");
    default: return {};
    }
}

QString hotkeyKeyName(HotkeyMode mode)
{
    const HotkeyBinding binding = hotkeyBinding(mode);
    // For example, rightOption gives {rightAlt, 0} and so "Right Alt", while optionSpace gives
    // {space, option} and so "Alt + Space".
    if (binding.isSingleKey())
        return QStringLiteral("Right %1").arg(keyCapLabel(binding.key));
    return QStringLiteral("%1 + %2").arg(modifierKeyCapLabel(binding.modifierFlag), keyCapLabel(binding.key));
}

} // namespace Velmo
