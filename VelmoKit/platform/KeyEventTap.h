// The tap of the single-key hotkeys: takes every event of one key away from the other
// applications and hands it to its handler. X11KeyEventTaps grabs the key on the X server;
// InMemoryKeyboard is the model tests drive.
#pragma once

#include "platform/KeyboardEvents.h"

#include <QString>

#include <functional>
#include <memory>

namespace Velmo {

// A live tap; destroying it removes it, and no handler is called afterwards.
class KeyEventTap {
public:
    // The system switched the tap off; enable() turns it back on.
    enum class Notice : quint8 { disabledByTimeout, disabledByUserInput };

    struct Handlers {
        std::function<EventDisposition(const KeyEvent &)> onEvent;
        std::function<void(Notice)> onDisabled;
    };

    virtual ~KeyEventTap() = default;
    virtual void enable() = 0;
};

class KeyEventTaps {
public:
    virtual ~KeyEventTaps() = default;
    // Starts tapping `key`; the handlers run on the main thread. Null when the system
    // refuses (another client holds the key, no X11 session); failureReason() then says
    // why, in words for the user.
    virtual std::unique_ptr<KeyEventTap> createTap(PhysicalKey key, KeyEventTap::Handlers handlers) = 0;
    virtual QString failureReason() const = 0;
};

} // namespace Velmo
