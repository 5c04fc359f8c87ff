#include "ui/kit/HotkeyPresets.h"

namespace Velmo::HotkeyPresets {

// The ids name the modes by their case names; the English texts name the keys of this
// platform's keyboard (the default mode is the right Ctrl key).
QString title(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::fn:
        //% "Right Ctrl"
        return qtTrId("onboarding.hotkey.option.fn.title");
    case HotkeyMode::rightCommand:
        //% "Right Super"
        return qtTrId("onboarding.hotkey.option.rightCommand.title");
    case HotkeyMode::rightOption:
        //% "Right Alt"
        return qtTrId("onboarding.hotkey.option.rightOption.title");
    case HotkeyMode::optionSpace:
        //% "Alt + Space"
        return qtTrId("onboarding.hotkey.option.optionSpace.title");
    case HotkeyMode::controlSpace:
        //% "Ctrl + Space"
        return qtTrId("onboarding.hotkey.option.controlSpace.title");
    case HotkeyMode::commandSpace:
        //% "Super + Space"
        return qtTrId("onboarding.hotkey.option.commandSpace.title");
    }
    return {};
}

QString subtitle(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::fn:
        //% "Best for most people. Hold to speak."
        return qtTrId("onboarding.hotkey.option.fn.subtitle");
    case HotkeyMode::rightCommand:
        //% "Hold the right Super key to speak."
        return qtTrId("onboarding.hotkey.option.rightCommand.subtitle");
    case HotkeyMode::rightOption:
        //% "Hold the right Alt key to speak."
        return qtTrId("onboarding.hotkey.option.rightOption.subtitle");
    case HotkeyMode::optionSpace:
        //% "Hold Alt and Space together."
        return qtTrId("onboarding.hotkey.option.optionSpace.subtitle");
    case HotkeyMode::controlSpace:
        //% "Hold Ctrl and Space together."
        return qtTrId("onboarding.hotkey.option.controlSpace.subtitle");
    case HotkeyMode::commandSpace:
        //% "Hold Super and Space together."
        return qtTrId("onboarding.hotkey.option.commandSpace.subtitle");
    }
    return {};
}

QString recommendedBadge()
{
    //% "Recommended"
    return qtTrId("onboarding.hotkey.recommended");
}

bool showsRecommendedBadge(HotkeyMode mode)
{
    return mode == HotkeyMode::fn;
}

bool keycapsBreathe(HotkeyMode mode, HotkeyMode selectedMode, bool isBreathingWhenSelected)
{
    return mode == selectedMode && isBreathingWhenSelected;
}

} // namespace Velmo::HotkeyPresets
