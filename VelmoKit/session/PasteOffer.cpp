#include "session/PasteOffer.h"

#include "foundation/Executor.h"

namespace Velmo {

PasteOffer::PasteOffer(Clipboard &clipboard, Clock &clock, PrimarySelection *primary, Bounds bounds)
    : m_clipboard(clipboard)
    , m_clock(clock)
    , m_primarySelection(primary)
    , m_bounds(bounds)
{
    if (m_primarySelection)
        m_primary.emplace(*m_primarySelection, m_clock, PrimarySelectionPaste::Bounds{m_bounds.settle, m_bounds.unread},
                          [this] { primaryRead(); });
}

PasteOffer::~PasteOffer()
{
    end();
}

bool PasteOffer::make(QString text, ClipboardContents saved)
{
    m_offer = Offer();
    m_offer.stage = Stage::made;
    m_offer.text = std::move(text);
    m_offer.saved = std::move(saved);
    const bool alone = putAgain();
    m_taken = false;
    return alone;
}

bool PasteOffer::putAgain()
{
    m_offer.alone = m_clipboard.offerToFocusedProgram(m_offer.text, m_offer.saved);
    m_offer.changeCountAfterWrite = m_clipboard.changeCount();
    // Words reported unread wait for the user's next paste wherever it is, put anew too.
    if (m_offer.stage == Stage::reportedUnread && m_offer.alone)
        m_clipboard.offerFollowsTheFocus();
    // It comes back once the target has read our text; one that has not within the bound
    // leaves it for the user's own paste (see reportUnread).
    cancelTimer();
    return m_offer.alone;
}

QCoro::Task<bool> PasteOffer::targetAsks(Clock::Duration bound)
{
    // Not cancelled with the session: the offer is made, and its key follows within the
    // bound.
    const Clock::Duration deadline = m_clock.monotonicNow() + bound;
    m_keyWaits = true;
    while (!m_clipboard.offeredProgramAsked() && m_clock.monotonicNow() < deadline)
        co_await sleepFor(m_clock, m_bounds.poll, {});
    m_keyWaits = false;
    co_return m_clipboard.offeredProgramAsked();
}

void PasteOffer::keySent()
{
    if (m_offer.stage == Stage::made)
        m_offer.stage = Stage::keySent;
}

QCoro::Task<bool> PasteOffer::targetTakes()
{
    // Not cancelled with the session: the keys are sent, and what became of them is told
    // within the bound.
    const Clock::Duration deadline = m_clock.monotonicNow() + m_bounds.unread;
    while (!m_taken && m_clock.monotonicNow() < deadline)
        co_await sleepFor(m_clock, m_bounds.poll, {});
    co_return m_taken;
}

QCoro::Task<void> PasteOffer::reportUnread()
{
    // A late read still gets the words, everyone else the user's clipboard, until the user
    // copies or the next session. From now on the program that has the focus as it reads
    // gets them as well.
    m_offer.stage = Stage::reportedUnread;
    m_clipboard.offerFollowsTheFocus();
    if (!m_primary)
        co_return;
    m_offer.primaryHold.emplace();
    const CancellationToken ended = m_offer.primaryHold->get_token();
    try {
        // Only a read after the user pasted is theirs (a middle click; a paste key where the
        // program pastes PRIMARY): another program may read PRIMARY of itself.
        co_await m_primary->holdUntilAPaste(m_offer.text, ended,
                                            [this] { return isPending() && m_offer.userPasted; });
    } catch (const CancelledError &) {
        // A paste took the words, or the offer ended, while the selection was read.
    }
}

void PasteOffer::leaveForAll(const QString &text, bool asPrimaryToo)
{
    if (asPrimaryToo && m_primarySelection)
        m_primarySelection->setText(text);
    drop();
    m_clipboard.setText(text);
}

void PasteOffer::end(RestoreAs how)
{
    if (!isPending())
        return;
    Offer offer = std::exchange(m_offer, Offer());
    if (offer.timer != 0)
        m_clock.cancelTimer(offer.timer);
    givePrimaryBack(offer);
    // Someone copied after our paste: theirs is newer than what we remembered.
    if (m_clipboard.changeCount() != offer.changeCountAfterWrite)
        return;
    if (how == RestoreAs::afterItsPaste && offer.alone)
        m_clipboard.endOfferAfterItsPaste(offer.saved);
    else
        m_clipboard.setContents(offer.saved);
}

void PasteOffer::drop()
{
    cancelTimer();
    givePrimaryBack(m_offer);
    m_offer = Offer();
}

void PasteOffer::read(Clipboard::Reader reader)
{
    // Reads before the paste key are not its paste.
    if (m_offer.stage == Stage::none || m_offer.stage == Stage::made)
        return;
    // A program the focus came to may read what the clipboard holds as it comes: its
    // read is a paste only after the user pasted there.
    if (reader == Clipboard::Reader::focusedProgram && !m_offer.userPasted)
        return;
    m_taken = true;
    const bool reported = isReported();
    // Offered to the target alone, nobody else waits for the user's clipboard: it comes
    // back once the user pastes or copies again, or moves the focus. Chromium reads the
    // clipboard as the paste key arrives, and a busy page pastes, reading it again, only
    // once its own key handlers are done, seconds later: typing meanwhile changes nothing.
    if (m_offer.alone) {
        m_offer.stage = reported ? Stage::takenAfterReport : Stage::taken;
        // The words went to this paste: a middle click gets the user's selection again.
        givePrimaryBack(m_offer);
        if (reported && m_offer.lateRead)
            std::exchange(m_offer.lateRead, nullptr)();
        return;
    }
    if (isTaken())
        return;
    m_offer.stage = reported ? Stage::takenAfterReport : Stage::taken;
    scheduleEnd(m_bounds.settle);
}

void PasteOffer::primaryRead()
{
    m_taken = true;
    if (m_offer.stage != Stage::reportedUnread || !m_offer.primaryHold)
        return;
    // The user's paste of the words left for it, from PRIMARY (a middle click): the clipboard
    // gives them to no other paste, and the selection comes back by itself.
    m_offer.stage = Stage::takenAfterReport;
    m_clipboard.offeredTextTakenElsewhere();
    if (m_offer.lateRead)
        std::exchange(m_offer.lateRead, nullptr)();
}

void PasteOffer::userActed(Clipboard::UserAction action)
{
    if (!isPending() || !m_offer.alone)
        return;
    if (isTaken()) {
        // Behind the user's paste, a busy program may still read what our paste key asked
        // for: that read gets the text, every other the user's clipboard. A focus moved
        // names no moment a later read could be told apart by: the clipboard is theirs.
        end(action == Clipboard::UserAction::pasted ? RestoreAs::afterItsPaste : RestoreAs::atOnce);
        return;
    }
    // Not read yet: the user's paste is the one the offer waits for, wherever the focus is.
    m_offer.userPasted = action == Clipboard::UserAction::pasted;
}

void PasteOffer::onLateRead(std::function<void()> read)
{
    if (m_offer.stage == Stage::takenAfterReport)
        read();
    else if (m_offer.stage == Stage::reportedUnread)
        m_offer.lateRead = std::move(read);
}

QCoro::Task<void> PasteOffer::holdPrimaryForTheKey(QString text, CancellationToken token)
{
    return m_primary->hold(std::move(text), std::move(token));
}

void PasteOffer::givePrimaryBackFromTheKey()
{
    if (m_primary)
        m_primary->finish();
}

bool PasteOffer::isUnread() const
{
    return m_offer.stage == Stage::made || m_offer.stage == Stage::keySent || m_offer.stage == Stage::reportedUnread;
}

bool PasteOffer::isReported() const
{
    return m_offer.stage == Stage::reportedUnread || m_offer.stage == Stage::takenAfterReport;
}

bool PasteOffer::isTaken() const
{
    return m_offer.stage == Stage::taken || m_offer.stage == Stage::takenAfterReport;
}

void PasteOffer::givePrimaryBack(Offer &offer)
{
    // What the selection held comes back (unless the user selected since).
    if (!offer.primaryHold)
        return;
    std::exchange(offer.primaryHold, std::nullopt)->request_stop();
    m_primary->finish();
}

void PasteOffer::scheduleEnd(Clock::Duration delay)
{
    cancelTimer();
    m_offer.timer = m_clock.startTimer(delay, Executor::main(), [this] {
        m_offer.timer = 0;
        end();
    });
}

void PasteOffer::cancelTimer()
{
    if (m_offer.timer != 0)
        m_clock.cancelTimer(std::exchange(m_offer.timer, 0));
}

} // namespace Velmo
