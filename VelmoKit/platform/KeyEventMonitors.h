// Key event monitors. A global monitor observes the key events bound for the other
// applications and cannot change them (X11GlobalKeyMonitors reads raw XInput2 events). A local monitor sees
// the events bound for this application's own windows and may consume them
// (QtLocalKeyMonitors is an application event filter). InMemoryKeyboard models both.
#pragma once

#include "platform/KeyboardEvents.h"

#include <functional>
#include <optional>

namespace Velmo {

using KeyMonitorToken = quint64;

class GlobalKeyMonitors {
public:
    virtual ~GlobalKeyMonitors() = default;
    // `mask` combines KeyEventMask values. Nothing when the system refuses the monitor.
    virtual std::optional<KeyMonitorToken> addMonitor(quint32 mask, std::function<void(const KeyEvent &)> handler) = 0;
    virtual void removeMonitor(KeyMonitorToken token) = 0;
};

class LocalKeyMonitors {
public:
    virtual ~LocalKeyMonitors() = default;
    // The handler consumes the event by returning EventDisposition::consume.
    virtual std::optional<KeyMonitorToken> addMonitor(quint32 mask,
                                                      std::function<EventDisposition(const KeyEvent &)> handler) = 0;
    virtual void removeMonitor(KeyMonitorToken token) = 0;
};

} // namespace Velmo
