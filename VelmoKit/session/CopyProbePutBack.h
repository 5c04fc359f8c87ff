// How the copy probe puts the user's clipboard back once the probed program has copied.
// That program may ask what the clipboard holds as it loses it, and paste from the list it
// was told for a while without asking again (LibreOffice's own X11 back end does, for about
// two seconds): told the user's formats, the session's paste would ask for one the offer of
// the words does not hold (an image) and get nothing, after erasing the selection. So the
// put back is first offered to it as the words will be, plain text (the user's, for now),
// while every other program gets everything the clipboard held; once it has asked (it
// asks only as it loses the clipboard; the clipboard tells), or within a bound, it gets
// everything too. Never over anything written meanwhile (the words' offer, anyone's copy).
// A program that asked follows the clipboard's changes, and is told of the words' offer
// before its paste key too (see AccessibilityService::followerAskBound). Main thread; it
// takes the clipboard's offer-asked handler.
#pragma once

#include "foundation/Clock.h"
#include "platform/Clipboard.h"

#include <cstdint>
#include <optional>

namespace Velmo {

class CopyProbePutBack {
public:
    // How long the probed program may take to ask before it gets everything: a busy one
    // hears that it lost the clipboard seconds late, as it copies late (see
    // AccessibilityService::lateCopyWatch).
    static constexpr Clock::Duration askBound = std::chrono::seconds(5);
    // Once it has asked, a moment for the rest of its request (the text after the list of
    // formats) before everything comes back.
    static constexpr Clock::Duration afterTheAsk = std::chrono::milliseconds(10);

    CopyProbePutBack(Clipboard &clipboard, Clock &clock);
    ~CopyProbePutBack();
    CopyProbePutBack(const CopyProbePutBack &) = delete;
    CopyProbePutBack &operator=(const CopyProbePutBack &) = delete;

    // Puts `saved` back over the probed program's copy; that program has the keyboard focus.
    void putBack(const ClipboardContents &saved);
    // The user pasted (a session cancelled, say): the put back already answers their paste
    // with everything it holds, and taking the clipboard anew in the middle of that paste
    // would make its program paste nothing (its later requests come from before the new
    // owner). Everything comes back only at the bound, not as the program asks.
    void userPasted()
    {
        if (m_waiting)
            m_waiting->userPasted = true;
    }
    // Nothing written since the put back, and the program has not got everything yet.
    bool isWaitingForTheProgram() const
    {
        return m_waiting && m_clipboard.changeCount() == m_waiting->changeCount;
    }
    // Whether `program` asked what the clipboard held as the last put back took it from it.
    bool askedAsItLostTheClipboard(const std::optional<Clipboard::ProgramId> &program) const
    {
        return program && m_askedAsItLost == program;
    }

private:
    struct Waiting {
        ClipboardContents saved;
        std::uint64_t changeCount = 0;
        std::uint64_t timer = 0;
        std::optional<Clipboard::ProgramId> program;
        bool userPasted = false;
    };
    // Everything comes back after `delay`, unless something was written by then.
    void giveEverythingAfter(Clock::Duration delay);
    void stopWaiting();

    Clipboard &m_clipboard;
    Clock &m_clock;
    std::optional<Waiting> m_waiting;
    std::optional<Clipboard::ProgramId> m_askedAsItLost;
};

} // namespace Velmo
