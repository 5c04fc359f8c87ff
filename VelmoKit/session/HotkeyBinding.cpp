#include "session/HotkeyBinding.h"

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
    return {PhysicalKey::rightControl, 0};
}

QString hotkeyKeyName(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::fn: return QStringLiteral("Right Ctrl");
    case HotkeyMode::rightCommand: return QStringLiteral("Right Super");
    case HotkeyMode::rightOption: return QStringLiteral("Right Alt");
    case HotkeyMode::optionSpace: return QStringLiteral("Alt + Space");
    case HotkeyMode::controlSpace: return QStringLiteral("Ctrl + Space");
    case HotkeyMode::commandSpace: return QStringLiteral("Super + Space");
    }
    return {};
}

} // namespace Velmo
