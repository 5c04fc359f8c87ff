#include "platform/linux/X11HotKeyRegistrar.h"

#include "platform/linux/X11KeyGrab.h"

namespace Velmo {

namespace {

class X11HotKey final : public HotKeyRegistration {
public:
    X11HotKey(std::shared_ptr<X11Connection> connection, std::unique_ptr<X11KeyGrab> grab,
              std::function<void()> onPress, std::function<void()> onRelease)
        : m_connection(std::move(connection))
        , m_grab(std::move(grab))
        , m_onPress(std::move(onPress))
        , m_onRelease(std::move(onRelease))
    {
        m_listener = m_connection->addListener([this](const xcb_generic_event_t *event) { handle(event); });
    }
    ~X11HotKey() override { m_connection->removeListener(m_listener); }

private:
    void handle(const xcb_generic_event_t *event)
    {
        const X11KeyGrab::Change change = m_grab->follow(event);
        if (change.kind == X11KeyGrab::Change::Kind::none)
            return;
        // Repeats of the held key are further presses; the owner's latch ignores them. The
        // handler may drop this registration, so it runs from a copy.
        const auto handler = change.kind == X11KeyGrab::Change::Kind::pressed ? m_onPress : m_onRelease;
        handler();
    }

    std::shared_ptr<X11Connection> m_connection;
    std::unique_ptr<X11KeyGrab> m_grab;
    std::function<void()> m_onPress;
    std::function<void()> m_onRelease;
    int m_listener = 0;
};

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar(std::shared_ptr<X11Connection> connection, QString unavailableReason)
    : m_connection(std::move(connection))
    , m_unavailableReason(std::move(unavailableReason))
{
}

std::unique_ptr<HotKeyRegistration> X11HotKeyRegistrar::registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                                        std::function<void()> onPress,
                                                                        std::function<void()> onRelease)
{
    if (!m_connection) {
        m_failureReason = m_unavailableReason;
        return nullptr;
    }
    const auto keycodes = m_connection->keycodes(key);
    const uint16_t modifier = m_connection->modifierMask(modifierFlag);
    if (keycodes.empty() || !modifier) {
        m_failureReason = qtTrId("hotkey.error.keyMissing");
        return nullptr;
    }
    auto grab = X11KeyGrab::grab(m_connection, keycodes, withLockStates(*m_connection, modifier),
                                 X11KeyGrab::Hold::keepGrab);
    if (!grab) {
        m_failureReason = keyAlreadyTakenReason();
        return nullptr;
    }
    return std::make_unique<X11HotKey>(m_connection, std::move(grab), std::move(onPress), std::move(onRelease));
}

} // namespace Velmo
