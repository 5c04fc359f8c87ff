/*
 * Puts the probed program's clipboard back in two steps: putBack offers the focused program only
 * the saved plain text, and the offer-asked handler or a timer later writes everything saved. A
 * Waiting record holds the saved contents, the change count after the offer and the timer; any
 * write since then ends the wait without a write.
 */
#include "session/CopyProbePutBack.h"

#include "foundation/Executor.h"

#include <algorithm>

namespace Velmo {

namespace {

// The saved "text/plain" format decoded as UTF-8; an empty string where there is none.
QString plainTextOf(const ClipboardContents &contents)
{
    const auto text = std::find_if(contents.formats.begin(), contents.formats.end(),
                                   [](const auto &format) { return format.first == QLatin1String("text/plain"); });
    return text == contents.formats.end() ? QString() : QString::fromUtf8(text->second);
}

} // namespace

CopyProbePutBack::CopyProbePutBack(Clipboard &clipboard, Clock &clock)
    : m_clipboard(clipboard)
    , m_clock(clock)
{
    m_clipboard.setOfferAskedHandler([this] {
        if (!isWaitingForTheProgram() || m_waiting->userPasted)
            return;
        // Remembered so the paste key can tell this program follows clipboard changes.
        m_askedAsItLost = m_waiting->program;
        giveEverythingAfter(afterTheAsk);
    });
}

CopyProbePutBack::~CopyProbePutBack()
{
    m_clipboard.setOfferAskedHandler({});
    stopWaiting();
}

void CopyProbePutBack::putBack(const ClipboardContents &saved)
{
    stopWaiting();
    m_askedAsItLost.reset();
    // An empty list is no list to paste from: the program asks again.
    if (saved.isEmpty() || !m_clipboard.offerToFocusedProgram(plainTextOf(saved), saved)) {
        // Everything at once: nothing to narrow, or no per-program offer.
        m_clipboard.setContents(saved);
        return;
    }
    // The change count is taken after the offer, so only a later write ends the wait.
    m_waiting = Waiting{saved, m_clipboard.changeCount(), 0, m_clipboard.focusedProgram()};
    giveEverythingAfter(askBound);
}

void CopyProbePutBack::giveEverythingAfter(Clock::Duration delay)
{
    if (m_waiting->timer != 0)
        m_clock.cancelTimer(m_waiting->timer);
    m_waiting->timer = m_clock.startTimer(delay, Executor::main(), [this] {
        if (!m_waiting)
            return;
        m_waiting->timer = 0;
        const bool unchanged = isWaitingForTheProgram();
        // Moved out first, since stopWaiting destroys the record.
        const ClipboardContents saved = std::move(m_waiting->saved);
        stopWaiting();
        if (unchanged)
            m_clipboard.setContents(saved);
    });
}

void CopyProbePutBack::stopWaiting()
{
    if (m_waiting && m_waiting->timer != 0)
        m_clock.cancelTimer(m_waiting->timer);
    m_waiting.reset();
}

} // namespace Velmo
