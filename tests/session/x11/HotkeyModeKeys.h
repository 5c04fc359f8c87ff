// Every hotkey mode with the keys xdotool presses for it, for the end-to-end tests that run
// once per mode.
#pragma once

#include "core/AppEnums.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace Velmo::Testing {

struct ModeKeys {
    const char *name;
    HotkeyMode mode;
    QStringList keys; // pressed in this order, let go in the same one (the modifier first)
};

inline auto everyHotkeyMode()
{
    return ::testing::Values(ModeKeys{"rightCtrl", HotkeyMode::fn, {"Control_R"}},
                             ModeKeys{"rightSuper", HotkeyMode::rightCommand, {"Super_R"}},
                             ModeKeys{"rightAlt", HotkeyMode::rightOption, {"Alt_R"}},
                             ModeKeys{"ctrlSpace", HotkeyMode::controlSpace, {"Control_L", "space"}},
                             ModeKeys{"altSpace", HotkeyMode::optionSpace, {"Alt_L", "space"}},
                             ModeKeys{"superSpace", HotkeyMode::commandSpace, {"Super_L", "space"}});
}

inline std::string modeName(const ::testing::TestParamInfo<ModeKeys> &info)
{
    return info.param.name;
}

} // namespace Velmo::Testing
