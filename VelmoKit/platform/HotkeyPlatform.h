// The keyboard seams a hotkey service and the session's key monitors use, in one bundle.
#pragma once

#include "platform/HotKeyRegistrar.h"
#include "platform/KeyEventMonitors.h"
#include "platform/KeyEventTap.h"
#include "platform/ModifierState.h"

#include <memory>

namespace Velmo {

struct HotkeyPlatform {
    std::shared_ptr<KeyEventTaps> taps;
    std::shared_ptr<HotKeyRegistrar> hotKeys;
    std::shared_ptr<LocalKeyMonitors> localMonitors;
    std::shared_ptr<GlobalKeyMonitors> globalMonitors;
    std::shared_ptr<ModifierState> modifierState;
};

} // namespace Velmo
