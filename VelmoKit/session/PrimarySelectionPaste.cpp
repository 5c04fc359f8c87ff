/*
 * Holds a text in the PRIMARY selection for one paste at a time and later puts back what it
 * replaced. holdFor saves the current selection into m_pending and sets the text; then either the
 * taken handler or a timer from restoreIn calls finish, which cancels any timer and restores the
 * saved text. Only one Pending exists, so each new hold first finishes the one before.
 */
#include "session/PrimarySelectionPaste.h"

#include "foundation/Executor.h"

namespace Velmo {

PrimarySelectionPaste::PrimarySelectionPaste(PrimarySelection &selection, Clock &clock, Bounds bounds,
                                             std::function<void()> onTaken)
    : m_selection(selection)
    , m_clock(clock)
    , m_bounds(bounds)
    , m_onTaken(std::move(onTaken))
{
    // A read is ignored when nothing is pending, after the first counted read, or when
    // readIsAPaste rejects it; the first accepted read swaps any unread timer for the shorter
    // settle bound.
    m_selection.setTextTakenHandler([this] {
        if (!m_pending || m_pending->taken || (m_pending->readIsAPaste && !m_pending->readIsAPaste()))
            return;
        m_pending->taken = true;
        restoreIn(m_bounds.settle);
        if (m_onTaken)
            m_onTaken();
    });
}

PrimarySelectionPaste::~PrimarySelectionPaste()
{
    // The handler captures this, so it is cleared before the object goes.
    m_selection.setTextTakenHandler({});
    finish();
}

QCoro::Task<void> PrimarySelectionPaste::hold(QString text, CancellationToken token)
{
    return holdFor(std::move(text), std::move(token), m_bounds.unread, {});
}

QCoro::Task<void> PrimarySelectionPaste::holdUntilAPaste(QString text, CancellationToken token,
                                                         std::function<bool()> readIsAPaste)
{
    return holdFor(std::move(text), std::move(token), std::nullopt, std::move(readIsAPaste));
}

QCoro::Task<void> PrimarySelectionPaste::holdFor(QString text, CancellationToken token,
                                                 std::optional<Clock::Duration> unread,
                                                 std::function<bool()> readIsAPaste)
{
    // A paste still pending: what it put back is what this one keeps.
    finish();
    std::optional<QString> saved = co_await m_selection.readText();
    throwIfCancelled(token);
    finish(); // a paste that came while this one read
    m_pending = Pending{std::move(saved), 0, false, std::move(readIsAPaste)};
    m_selection.setText(text);
    if (unread)
        restoreIn(*unread);
}

void PrimarySelectionPaste::finish()
{
    if (!m_pending)
        return;
    // m_pending is cleared before the selection is touched, so finish runs its restore once per
    // pending paste.
    const Pending pending = std::move(*m_pending);
    m_pending.reset();
    if (pending.timer != 0)
        m_clock.cancelTimer(pending.timer);
    // The user selected something after our paste: theirs is newer.
    if (m_selection.holdsOurText())
        m_selection.setText(pending.saved);
}

void PrimarySelectionPaste::restoreIn(Clock::Duration delay)
{
    if (m_pending->timer != 0)
        m_clock.cancelTimer(m_pending->timer);
    // The timer zeroes its own id before finish, so finish does not cancel a timer that has
    // already fired.
    m_pending->timer = m_clock.startTimer(delay, Executor::main(), [this] {
        if (m_pending)
            m_pending->timer = 0;
        finish();
    });
}

} // namespace Velmo
