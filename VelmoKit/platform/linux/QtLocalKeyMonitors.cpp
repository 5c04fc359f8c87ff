/*
 * Keeps a list of key monitors and installs itself as an application event filter only while that
 * list has at least one entry, removing the filter when the last monitor goes or when it is
 * destroyed. Each key press or release bound for a window is turned into a KeyEvent by keyEventOf
 * and then offered to the monitors in the order they were added. The first monitor whose mask
 * covers the event's kind and that consumes it stops the event.
 */
#include "platform/linux/QtLocalKeyMonitors.h"

#include "platform/linux/X11KeySymbols.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace Velmo {

QtLocalKeyMonitors::QtLocalKeyMonitors() = default;

QtLocalKeyMonitors::~QtLocalKeyMonitors()
{
    // The filter exists only while a monitor does, so it is removed only then; the instance check
    // covers destruction after the application has gone.
    if (!m_monitors.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<KeyMonitorToken> QtLocalKeyMonitors::addMonitor(quint32 mask,
                                                              std::function<EventDisposition(const KeyEvent &)> handler)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return std::nullopt;
    // The first monitor starts the filtering. Tokens count up from 1, one per monitor added.
    if (m_monitors.isEmpty())
        application->installEventFilter(this);
    m_monitors.append({m_nextToken, mask, std::make_shared<std::function<EventDisposition(const KeyEvent &)>>(std::move(handler))});
    return m_nextToken++;
}

void QtLocalKeyMonitors::removeMonitor(KeyMonitorToken token)
{
    // Noting whether any monitors existed keeps an unknown or repeated token from removing a
    // filter that was never installed.
    const bool had = !m_monitors.isEmpty();
    m_monitors.removeIf([token](const Monitor &monitor) { return monitor.token == token; });
    if (had && m_monitors.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

KeyEvent QtLocalKeyMonitors::keyEventOf(const QKeyEvent &event)
{
    PhysicalKey key = X11KeySymbols::keyOf(event.nativeVirtualKey());
    if (key == PhysicalKey::other) {
        // Platforms without X keysyms (and synthetic events) still name Space and Esc.
        if (event.key() == Qt::Key_Space)
            key = PhysicalKey::space;
        else if (event.key() == Qt::Key_Escape)
            key = PhysicalKey::escape;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::command;

    // Only presses and releases get past the filter, so anything that is not a press is a release.
    const bool down = event.type() == QEvent::KeyPress;
    if (const quint32 own = modifierFlagOf(key)) {
        // Whether a modifier's own event carries its bit differs between platforms; after a
        // press it is down, after a release it is up.
        flags = down ? (flags | own) : (flags & ~own);
        return {KeyEvent::Kind::flagsChanged, key, flags};
    }
    return {down ? KeyEvent::Kind::keyDown : KeyEvent::Kind::keyUp, key, flags};
}

// Key events reach a window first and its items after; looking at the window's only sees
// each once.
bool QtLocalKeyMonitors::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
    // Only auto-repeated releases are dropped, so a held key still reaches the monitors as
    // repeated presses.
    if (keyEvent.type() == QEvent::KeyRelease && keyEvent.isAutoRepeat())
        return false;
    const KeyEvent ours = keyEventOf(keyEvent);
    // The copy lets a handler add or remove monitors without disturbing this loop. Each handler
    // sits behind a shared pointer, so a removed monitor's handler stays alive until the loop
    // ends.
    const auto monitors = m_monitors;
    for (const Monitor &monitor : monitors) {
        // For example, a keyUp reaches a monitor only if its mask includes maskOf(keyUp). Any
        // answer but consume lets the next monitor see the event, and if none consumes it, Qt
        // delivers it as usual.
        if ((monitor.mask & maskOf(ours.kind)) && (*monitor.handler)(ours) == EventDisposition::consume)
            return true;
    }
    return false;
}

} // namespace Velmo
