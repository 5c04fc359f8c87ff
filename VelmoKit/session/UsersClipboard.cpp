#include "session/UsersClipboard.h"

#include <utility>

namespace Velmo {

UsersClipboard::UsersClipboard(Clipboard &clipboard)
    : m_clipboard(clipboard)
{
}

UsersClipboard::~UsersClipboard()
{
    m_alive.request_stop();
}

UsersClipboard::Stamp UsersClipboard::stampNow() const
{
    return {m_clipboard.changeCount(), m_clipboard.currentOwner()};
}

bool UsersClipboard::stillHolds(const Stamp &stamp) const
{
    // The owner is asked too: the notice of a copy made just now may not have come yet.
    const Stamp now = stampNow();
    return now.changeCount == stamp.changeCount && now.owner == stamp.owner;
}

void UsersClipboard::readAhead()
{
    startReading();
}

UsersClipboard::Pending UsersClipboard::startReading()
{
    m_read.reset();
    const Pending pending{stampNow(), std::make_shared<Progress>()};
    m_pending = pending;
    // May end at once, when the clipboard answers at once.
    readInBackground(pending, m_alive.get_token());
    return pending;
}

QCoro::Task<void> UsersClipboard::readInBackground(Pending pending, CancellationToken alive)
{
    ClipboardContents contents;
    try {
        contents = co_await m_clipboard.readContents();
    } catch (const CancelledError &) {
        // Its executor went away (the application is ending): nothing was read.
    }
    // Whoever waits for this read hears of it, even when this object is gone or another
    // read has taken its place.
    pending.progress->contents = contents;
    for (const Waiter<void> &waiting : std::exchange(pending.progress->waiting, {}))
        waiting.resume();
    if (alive.stop_requested() || !m_pending || m_pending->progress != pending.progress)
        co_return;
    m_pending.reset();
    // Nothing read is not kept: an owner that did not answer in time may answer now.
    if (stillHolds(pending.stamp) && !contents.isEmpty())
        m_read = Read{pending.stamp, std::move(contents)};
}

QCoro::Task<ClipboardContents> UsersClipboard::read()
{
    ClipboardContents contents;
    for (int attempt = 1; attempt <= readAttempts; ++attempt) {
        if (m_read && stillHolds(m_read->stamp)) {
            // A copy: QCoro moves from a member named in co_return.
            ClipboardContents kept = m_read->contents;
            co_return kept;
        }
        std::optional<Pending> pending = m_pending;
        if (!pending || !stillHolds(pending->stamp))
            pending = startReading();
        contents = co_await resultOf(*pending);
        // A copy that came meanwhile (the user's, or our own putting a late copy back) is
        // newer than what was read.
        if (stillHolds(pending->stamp))
            co_return contents;
    }
    co_return contents;
}

QCoro::Task<ClipboardContents> UsersClipboard::readNow()
{
    // Named first: GCC 12 destroys temporaries in an awaited call's arguments twice.
    const Pending pending = startReading();
    co_return co_await resultOf(pending);
}

// Static, and holding what it uses: the read may end after this object.
QCoro::Task<ClipboardContents> UsersClipboard::resultOf(Pending pending)
{
    if (!pending.progress->contents) {
        Waiter<void> done;
        pending.progress->waiting.push_back(done);
        co_await done;
    }
    ClipboardContents contents = *pending.progress->contents;
    co_return contents;
}

void UsersClipboard::forget()
{
    m_read.reset();
}

} // namespace Velmo
