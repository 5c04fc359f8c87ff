// System-wide hot keys (a modifier plus a key): while registered, presses of the exact
// combination go to this application only. X11HotKeyRegistrar grabs the combination on the
// X server; InMemoryKeyboard is the model tests drive.
#pragma once

#include "platform/KeyboardEvents.h"

#include <QString>

#include <functional>
#include <memory>

namespace Velmo {

// A registered hot key; destroying it unregisters it.
class HotKeyRegistration {
public:
    virtual ~HotKeyRegistration() = default;
};

class HotKeyRegistrar {
public:
    virtual ~HotKeyRegistrar() = default;

    // Registers `key` with exactly `modifierFlag` held (Caps Lock and Num Lock do not
    // matter). The handlers run on the main thread. Null when the system refuses it;
    // failureReason() then says why, in words for the user.
    virtual std::unique_ptr<HotKeyRegistration> registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                               std::function<void()> onPress,
                                                               std::function<void()> onRelease) = 0;
    virtual QString failureReason() const = 0;
};

} // namespace Velmo
