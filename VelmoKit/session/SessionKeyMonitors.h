// The keys that act on a running session besides the hotkey: Esc (cancel) and Shift (next
// output language). Each has a global monitor, for the application the user types in, and
// a local one, for our own windows. Esc typed into our windows is consumed there; Shift is
// never consumed. The handlers are posted to the main thread, never run inside a monitor,
// and dropped once this object is gone. A monitor the system refuses stays absent; it is
// not retried.
#pragma once

#include "platform/KeyEventMonitors.h"

#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

class SessionKeyMonitors final {
public:
    SessionKeyMonitors(std::shared_ptr<GlobalKeyMonitors> global, std::shared_ptr<LocalKeyMonitors> local);
    ~SessionKeyMonitors();
    SessionKeyMonitors(const SessionKeyMonitors &) = delete;
    SessionKeyMonitors &operator=(const SessionKeyMonitors &) = delete;

    std::function<void()> onEscape;
    // Every change of the modifier flags while the Shift monitors are installed.
    std::function<void(const KeyEvent &)> onShiftFlagsChanged;

    // Installing twice is a no-op while the global monitor is in place.
    void installEscapeMonitors();
    void removeEscapeMonitors();
    void installShiftMonitors();
    void removeShiftMonitors();

    bool hasEscapeGlobalMonitor() const { return m_escapeGlobalMonitor.has_value(); }
    bool hasEscapeLocalMonitor() const { return m_escapeLocalMonitor.has_value(); }
    bool hasShiftGlobalMonitor() const { return m_shiftGlobalMonitor.has_value(); }
    bool hasShiftLocalMonitor() const { return m_shiftLocalMonitor.has_value(); }

private:
    void postEscape();
    void postShift(const KeyEvent &event);

    std::shared_ptr<GlobalKeyMonitors> m_global;
    std::shared_ptr<LocalKeyMonitors> m_local;
    std::optional<KeyMonitorToken> m_escapeGlobalMonitor;
    std::optional<KeyMonitorToken> m_escapeLocalMonitor;
    std::optional<KeyMonitorToken> m_shiftGlobalMonitor;
    std::optional<KeyMonitorToken> m_shiftLocalMonitor;
    std::shared_ptr<SessionKeyMonitors *> m_self;
};

} // namespace Velmo
