// The X keysyms of the keys the hotkeys and key monitors know, both ways.
#pragma once

#include "platform/KeyboardEvents.h"

#include <array>
#include <utility>

namespace Velmo::X11KeySymbols {

inline constexpr std::array<std::pair<PhysicalKey, quint32>, 10> table{{
    {PhysicalKey::space, 0x0020},        // XK_space
    {PhysicalKey::escape, 0xff1b},       // XK_Escape
    {PhysicalKey::leftShift, 0xffe1},    // XK_Shift_L
    {PhysicalKey::rightShift, 0xffe2},   // XK_Shift_R
    {PhysicalKey::leftControl, 0xffe3},  // XK_Control_L
    {PhysicalKey::rightControl, 0xffe4}, // XK_Control_R
    {PhysicalKey::leftAlt, 0xffe9},      // XK_Alt_L
    {PhysicalKey::rightAlt, 0xffea},     // XK_Alt_R
    {PhysicalKey::leftSuper, 0xffeb},    // XK_Super_L
    {PhysicalKey::rightSuper, 0xffec},   // XK_Super_R
}};

constexpr quint32 keysymOf(PhysicalKey key)
{
    for (const auto &[known, keysym] : table) {
        if (known == key)
            return keysym;
    }
    return 0;
}

constexpr PhysicalKey keyOf(quint32 keysym)
{
    for (const auto &[key, known] : table) {
        if (known == keysym)
            return key;
    }
    return PhysicalKey::other;
}

} // namespace Velmo::X11KeySymbols
