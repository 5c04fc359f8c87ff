#include "platform/linux/X11KeyEventTaps.h"

#include "platform/linux/X11KeyGrab.h"

#include <QObject>

namespace Velmo {

namespace {

class X11KeyEventTap final : public KeyEventTap {
public:
    X11KeyEventTap(std::shared_ptr<X11Connection> connection, std::unique_ptr<X11KeyGrab> grab, PhysicalKey key,
                   Handlers handlers)
        : m_connection(std::move(connection))
        , m_grab(std::move(grab))
        , m_key(key)
        , m_handlers(std::move(handlers))
    {
        m_listener = m_connection->addListener([this](const xcb_generic_event_t *event) { handle(event); });
    }
    ~X11KeyEventTap() override { m_connection->removeListener(m_listener); }
    void enable() override {}

private:
    void handle(const xcb_generic_event_t *event)
    {
        const X11KeyGrab::Change change = m_grab->follow(event);
        if (change.kind == X11KeyGrab::Change::Kind::none)
            return;
        const bool pressed = change.kind == X11KeyGrab::Change::Kind::pressed;
        if (pressed)
            confirmKeyIsHeld();
        report(change);
    }

    // A press read after a stall of the main thread may be long over. The server's key
    // state says so; the release is reported once the events already read have been
    // handled, unless one of them was that release.
    void confirmKeyIsHeld()
    {
        const std::optional<quint64> press = m_grab->pressWithKeyUp();
        if (!press)
            return;
        QMetaObject::invokeMethod(&m_context, [this, press = *press] {
            const X11KeyGrab::Change change = m_grab->endPressIfStillHeld(press);
            if (change.kind != X11KeyGrab::Change::Kind::none)
                report(change);
        }, Qt::QueuedConnection);
    }

    void report(const X11KeyGrab::Change &change)
    {
        const auto kind = change.kind == X11KeyGrab::Change::Kind::pressed ? KeyEvent::Kind::keyDown : KeyEvent::Kind::keyUp;
        // The handler may remove this tap, so it runs from a copy.
        const auto handler = m_handlers.onEvent;
        handler({kind, m_key, m_connection->flagsFromState(change.state)});
    }

    std::shared_ptr<X11Connection> m_connection;
    std::unique_ptr<X11KeyGrab> m_grab;
    PhysicalKey m_key;
    Handlers m_handlers;
    int m_listener = 0;
    // Queued work of this tap; it goes with the tap.
    QObject m_context;
};

} // namespace

X11KeyEventTaps::X11KeyEventTaps(std::shared_ptr<X11Connection> connection, QString unavailableReason)
    : m_connection(std::move(connection))
    , m_unavailableReason(std::move(unavailableReason))
{
}

std::unique_ptr<KeyEventTap> X11KeyEventTaps::createTap(PhysicalKey key, KeyEventTap::Handlers handlers)
{
    if (!m_connection) {
        m_failureReason = m_unavailableReason;
        return nullptr;
    }
    const auto keycodes = m_connection->keycodes(key);
    if (keycodes.empty()) {
        //% "The keyboard layout has no such key."
        m_failureReason = qtTrId("hotkey.error.keyMissing");
        return nullptr;
    }
    auto grab = X11KeyGrab::grab(m_connection, keycodes, {XCB_MOD_MASK_ANY}, X11KeyGrab::Hold::handBack);
    if (!grab) {
        m_failureReason = keyAlreadyTakenReason();
        return nullptr;
    }
    return std::make_unique<X11KeyEventTap>(m_connection, std::move(grab), key, std::move(handlers));
}

} // namespace Velmo
