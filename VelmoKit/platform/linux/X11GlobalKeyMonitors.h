// Global key monitors on the X server: raw XInput 2 key events, which every client that
// asks for them gets for every key, grabbed or not, without taking them from anyone; while
// a grab of ours holds the keyboard, the core key events that come instead. While one of
// our windows has the focus they are left to the local monitors.
// Modifier keys are reported as flag changes with the flags after the change, taken from
// the keys seen down (starting from the server's keymap).
#pragma once

#include "platform/KeyEventMonitors.h"
#include "platform/linux/X11Connection.h"

#include <QList>
#include <QSet>

namespace Velmo {

class X11GlobalKeyMonitors final : public GlobalKeyMonitors {
public:
    // With a null connection or a server without XInput 2.2 every monitor is refused.
    explicit X11GlobalKeyMonitors(std::shared_ptr<X11Connection> connection);
    ~X11GlobalKeyMonitors() override;

    std::optional<KeyMonitorToken> addMonitor(quint32 mask, std::function<void(const KeyEvent &)> handler) override;
    void removeMonitor(KeyMonitorToken token) override;

private:
    struct Monitor {
        KeyMonitorToken token;
        quint32 mask;
        std::shared_ptr<std::function<void(const KeyEvent &)>> handler;
    };
    bool startListening();
    void stopListening();
    void handle(const xcb_generic_event_t *event);
    quint32 flagsOfKeysDown() const;

    std::shared_ptr<X11Connection> m_connection;
    QList<Monitor> m_monitors;
    KeyMonitorToken m_nextToken = 1;
    int m_listener = 0;
    QSet<PhysicalKey> m_modifiersDown;
};

} // namespace Velmo
