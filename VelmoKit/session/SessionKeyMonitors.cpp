/*
 * Installs and removes global and local key monitors for Esc and Shift and forwards their events
 * to the main thread. Every callback holds only a weak pointer to m_self, a shared cell pointing
 * at this object; the destructor resets that cell first, so callbacks still firing or already
 * posted find it expired and do nothing.
 */
#include "session/SessionKeyMonitors.h"

#include "foundation/Executor.h"

namespace Velmo {

SessionKeyMonitors::SessionKeyMonitors(std::shared_ptr<GlobalKeyMonitors> global, std::shared_ptr<LocalKeyMonitors> local)
    : m_global(std::move(global))
    , m_local(std::move(local))
    , m_self(std::make_shared<SessionKeyMonitors *>(this))
{
}

SessionKeyMonitors::~SessionKeyMonitors()
{
    m_self.reset();
    removeEscapeMonitors();
    removeShiftMonitors();
}

void SessionKeyMonitors::installEscapeMonitors()
{
    // Only the global token is checked, so a second call while it is in place adds nothing.
    if (m_escapeGlobalMonitor)
        return;
    std::weak_ptr<SessionKeyMonitors *> self = m_self;
    m_escapeGlobalMonitor = m_global->addMonitor(KeyEventMask::keyDown, [self](const KeyEvent &event) {
        if (const auto monitors = self.lock(); monitors && event.key == PhysicalKey::escape)
            (*monitors)->postEscape();
    });
    m_escapeLocalMonitor = m_local->addMonitor(KeyEventMask::keyDown, [self](const KeyEvent &event) {
        const auto monitors = self.lock();
        // Esc in our own windows is consumed once posted; every other key passes on.
        if (!monitors || event.key != PhysicalKey::escape)
            return EventDisposition::pass;
        (*monitors)->postEscape();
        return EventDisposition::consume;
    });
}

void SessionKeyMonitors::removeEscapeMonitors()
{
    if (m_escapeGlobalMonitor)
        m_global->removeMonitor(*m_escapeGlobalMonitor);
    if (m_escapeLocalMonitor)
        m_local->removeMonitor(*m_escapeLocalMonitor);
    // Tokens are cleared even when no removal was needed, so a later install starts afresh.
    m_escapeGlobalMonitor.reset();
    m_escapeLocalMonitor.reset();
}

void SessionKeyMonitors::installShiftMonitors()
{
    if (m_shiftGlobalMonitor)
        return;
    std::weak_ptr<SessionKeyMonitors *> self = m_self;
    m_shiftGlobalMonitor = m_global->addMonitor(KeyEventMask::flagsChanged, [self](const KeyEvent &event) {
        if (const auto monitors = self.lock())
            (*monitors)->postShift(event);
    });
    m_shiftLocalMonitor = m_local->addMonitor(KeyEventMask::flagsChanged, [self](const KeyEvent &event) {
        if (const auto monitors = self.lock())
            (*monitors)->postShift(event);
        // Shift is only observed here, never consumed, so our windows still see it.
        return EventDisposition::pass;
    });
}

void SessionKeyMonitors::removeShiftMonitors()
{
    if (m_shiftGlobalMonitor)
        m_global->removeMonitor(*m_shiftGlobalMonitor);
    if (m_shiftLocalMonitor)
        m_local->removeMonitor(*m_shiftLocalMonitor);
    m_shiftGlobalMonitor.reset();
    m_shiftLocalMonitor.reset();
}

void SessionKeyMonitors::postEscape()
{
    std::weak_ptr<SessionKeyMonitors *> self = m_self;
    // The weak pointer is locked again when the task runs on the main thread, and the handler is
    // read then, so one assigned after the post is the one called.
    Executor::main()->post([self] {
        if (const auto monitors = self.lock(); monitors && (*monitors)->onEscape)
            (*monitors)->onEscape();
    });
}

void SessionKeyMonitors::postShift(const KeyEvent &event)
{
    std::weak_ptr<SessionKeyMonitors *> self = m_self;
    Executor::main()->post([self, event] {
        if (const auto monitors = self.lock(); monitors && (*monitors)->onShiftFlagsChanged)
            (*monitors)->onShiftFlagsChanged(event);
    });
}

} // namespace Velmo
