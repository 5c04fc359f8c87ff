/*
 * Checks, mode by mode, the physical key, modifier flag, handedness and display name that
 * hotkeyBinding and hotkeyKeyName give each HotkeyMode, then a few key-cap labels. Mode names and
 * keys differ on this keyboard: fn maps to Right Ctrl, rightCommand to Right Super and rightOption
 * to Right Alt, while each space mode carries its modifier in modifierFlag and is not a right-hand
 * key.
 */
#include "core/HotkeyBinding.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(HotkeyBinding, EachModeIsAKeyOfThisKeyboardWithTheNameOnItsCap)
{
    const struct {
        HotkeyMode mode;
        PhysicalKey key;
        quint32 modifier;
        bool rightHand;
        const char *name;
    } cases[] = {
        {HotkeyMode::fn, PhysicalKey::rightControl, 0, true, "Right Ctrl"},
        {HotkeyMode::rightCommand, PhysicalKey::rightSuper, 0, true, "Right Super"},
        {HotkeyMode::rightOption, PhysicalKey::rightAlt, 0, true, "Right Alt"},
        {HotkeyMode::optionSpace, PhysicalKey::space, ModifierFlag::option, false, "Alt + Space"},
        {HotkeyMode::controlSpace, PhysicalKey::space, ModifierFlag::control, false, "Ctrl + Space"},
        {HotkeyMode::commandSpace, PhysicalKey::space, ModifierFlag::command, false, "Super + Space"},
    };
    for (const auto &c : cases) {
        const HotkeyBinding binding = hotkeyBinding(c.mode);
        EXPECT_EQ(binding.key, c.key) << c.name;
        EXPECT_EQ(binding.modifierFlag, c.modifier) << c.name;
        EXPECT_EQ(binding.isRightHandKey(), c.rightHand) << c.name;
        EXPECT_EQ(hotkeyKeyName(c.mode), c.name);
    }
    EXPECT_EQ(keyCapLabel(PhysicalKey::leftControl), "Ctrl");
    EXPECT_EQ(keyCapLabel(PhysicalKey::escape), "Esc");
    EXPECT_EQ(modifierKeyCapLabel(ModifierFlag::shift), "Shift");
    EXPECT_TRUE(modifierKeyCapLabel(ModifierFlag::function).isEmpty()) << "no key sets it here";
}
