// The keyboard as the hotkey code sees it, whatever the event source: physical keys
// (left and right modifiers apart), modifier flags and the three kinds of key event.
#pragma once

#include <QtGlobal>

namespace Velmo {

enum class PhysicalKey : quint8 {
    other,
    space,
    escape,
    leftShift,
    rightShift,
    leftControl,
    rightControl,
    leftAlt,
    rightAlt,
    leftSuper,
    rightSuper,
};

// Modifier flags. Option is Alt here and Command is Super; function has no key on this
// platform and is never set by a real event source.
namespace ModifierFlag {
inline constexpr quint32 shift = 0x20000;
inline constexpr quint32 control = 0x40000;
inline constexpr quint32 option = 0x80000;
inline constexpr quint32 command = 0x100000;
inline constexpr quint32 function = 0x800000;
// The modifiers a hotkey comparison looks at: Caps Lock and Num Lock are left out.
inline constexpr quint32 comparisonMask = shift | control | option | command | function;
} // namespace ModifierFlag

// The flag a modifier key sets while it is down; 0 for other keys.
constexpr quint32 modifierFlagOf(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::leftShift:
    case PhysicalKey::rightShift: return ModifierFlag::shift;
    case PhysicalKey::leftControl:
    case PhysicalKey::rightControl: return ModifierFlag::control;
    case PhysicalKey::leftAlt:
    case PhysicalKey::rightAlt: return ModifierFlag::option;
    case PhysicalKey::leftSuper:
    case PhysicalKey::rightSuper: return ModifierFlag::command;
    default: return 0;
    }
}

struct KeyEvent {
    // A modifier key going down or up is reported as flagsChanged by the monitors, with the
    // flags as they are after the change; the key tap reports its key's own down and up.
    enum class Kind : quint8 { keyDown, keyUp, flagsChanged };

    Kind kind = Kind::keyDown;
    PhysicalKey key = PhysicalKey::other;
    quint32 modifierFlags = 0;

    friend bool operator==(const KeyEvent &, const KeyEvent &) = default;
};

// What a consuming observer (the key tap, a local monitor) does with an event.
enum class EventDisposition : quint8 { pass, consume };

// Event masks for the monitors.
namespace KeyEventMask {
inline constexpr quint32 keyDown = 0x400;
inline constexpr quint32 keyUp = 0x800;
inline constexpr quint32 flagsChanged = 0x1000;
} // namespace KeyEventMask

constexpr quint32 maskOf(KeyEvent::Kind kind)
{
    switch (kind) {
    case KeyEvent::Kind::keyDown: return KeyEventMask::keyDown;
    case KeyEvent::Kind::keyUp: return KeyEventMask::keyUp;
    case KeyEvent::Kind::flagsChanged: return KeyEventMask::flagsChanged;
    }
    return 0;
}

} // namespace Velmo
