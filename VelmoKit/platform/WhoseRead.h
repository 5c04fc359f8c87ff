// Whose paste a read of the clipboard belongs to, while words are offered to one program:
// the session's paste gets the words however late its program reads them, and a paste the
// user makes after it gets the user's clipboard, whichever way they paste. The words go to
// one paste, once: the session's, or, where its program had not read them when the user was
// told, the user's next paste anywhere; a read of a paste that lost them gets nothing, which
// cannot change the user's text.
//
// A read names the time of the event that made the program ask (most toolkits stamp it):
// it belongs to the last act, the session's paste key or the user's press, made at or
// before that time. A read with no time (Chromium's) is taken in the order of the paste
// keys its program was sent: a program may read once as the key comes and again as it
// pastes, seconds later where its page is busy, so a key's first reading and its second
// are each counted in turn. A paste reads in one run: the list of formats, a format for
// the page's own handler, the list again and a format for the editor, each read right
// after the one before. Every read of a paste's run follows the paste of its first
// format's read, so that one paste never gets the words for one format and the user's
// clipboard for the next (a page handed the words' text, then the user's image).
//
// A read counts only for an act made where it reads: the session's key for the program it
// was sent to, a paste of the user's for the program that had the focus, and any other
// press (a toolbar button, a menu chosen by keys) only while the focus stays where it was
// made. A program the focus comes to may read the clipboard as it comes, to show whether
// Paste can be chosen: no act of the user's asked for that read, and it takes nothing.
//
// Times are X server times (milliseconds that wrap around); programs are processes.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace Velmo {

class WhoseRead {
public:
    enum class Answer { words, usersClipboard, nothing };
    using Time = std::uint32_t;
    // The time a reader gives when it names none (X11's CurrentTime).
    static constexpr Time noTime = 0;
    using Program = std::int64_t;

    struct Read {
        Program program = 0;
        // The program the words were offered to.
        bool offeredProgram = false;
        // It has the keyboard focus as it reads.
        bool focused = false;
        Time time = noTime;
        // The format asked for, the same for every name of plain text; empty when only
        // the list of formats is asked (which records nothing).
        QByteArray format;
        // When it came, on this machine's steady clock: what tells the reads of one run.
        std::chrono::milliseconds arrived{0};
    };
    // The longest pause between two reads of one run with no time. A program reads a paste's
    // formats one right after another, a few milliseconds apart (a few hundred on a machine
    // busy on every core); its next paste comes only once its key is handled, and a page
    // that falls behind is busy on every key.
    static constexpr std::chrono::milliseconds samePasteGap{300};
    struct Verdict {
        Answer answer = Answer::usersClipboard;
        // The read is a paste that took the words: the session's, or the user's.
        bool pastedTheWords = false;
        // The read is a paste's, by the act it belongs to: the program's next paste may
        // mean something else.
        bool aPaste = false;
        // The read came as the focus came to its program, after the act its time names: no
        // paste at all.
        bool asTheFocusCame = false;
    };

    // The format every name of plain text stands for in `Read::format`.
    static QByteArray textFormat() { return QByteArrayLiteral("text"); }

    // The session's paste key reached the desktop at `time`.
    void sessionPasted(Time time);
    // The user pressed a key or a button at `time`; `paste`: one that pastes (a paste key, a
    // middle click, a click in a menu), in `program` where it is known; `opensAMenu`: a right
    // click or a context menu's key (Menu, Shift+F10), which pastes nothing itself: the
    // context menu it opens may read the clipboard to show whether Paste can be chosen, and
    // a later act (a click, or a key: Return, the item's accelerator) chooses it.
    void userPressed(Time time, bool paste, std::optional<Program> program, bool opensAMenu = false);
    // The keyboard focus moved to another window: the presses before it were made elsewhere.
    void focusMoved() { m_actsBeforeFocusMoved = m_acts.size(); }
    // This program took the clipboard anew at `time` (every program hears of a change): a
    // read stamped at or after it, before the user's next press, is a program asking what
    // the clipboard holds now, no paste.
    void clipboardRetaken(Time time) { m_acts.push_back({.time = time, .retaken = true}); }
    // The words' paste was not read in time, and the user told: their next paste in
    // whichever program has the focus takes the words, if the session's does not first.
    void followTheFocus() { m_followsFocus = true; }
    bool followsTheFocus() const { return m_followsFocus; }
    // A paste from elsewhere (the PRIMARY selection) took the words: from now on no read gets
    // them.
    void takenElsewhere() { m_takenElsewhere = true; }
    // Whether a paste has taken the words, here or elsewhere.
    bool wordsTaken() const { return taken(); }

    // What `read` gets; a read of a format (not of the list) is recorded.
    Verdict answer(const Read &read);

private:
    struct Act {
        bool session = false;
        Time time = noTime;
        bool paste = false;
        std::optional<Program> program = std::nullopt;
        bool opensAMenu = false;
        // Runs of reads with no time counted for this act.
        int runs = 0;
        // The program took the clipboard anew here (see clipboardRetaken).
        bool retaken = false;
    };
    // The reads with no time of one paste, that came one right after another, and the act
    // they follow.
    struct Run {
        Program program = 0;
        std::size_t act = 0;
        std::chrono::milliseconds lastRead{0};
    };

    // The act `read` belongs to; none when it came before every act.
    std::optional<std::size_t> actOf(const Read &read) const;
    std::optional<std::size_t> actInOrder(const Read &read) const;
    // The act of the run `read` goes on, if it comes right after a read of its program's
    // last run.
    std::optional<std::size_t> runGoingOn(const Read &read) const;
    // Counts `read`, with no time and belonging to `act`, in its run.
    void followRun(std::size_t act, const Read &read);
    bool madeWhereItReads(std::size_t act, const Read &read) const;
    Answer meaningOf(std::size_t act, bool claim);
    bool taken() const { return m_claimedBy || m_takenElsewhere; }

    std::vector<Act> m_acts;
    std::optional<Run> m_run;
    // The act whose paste took the words.
    std::optional<std::size_t> m_claimedBy;
    // The acts made before the focus last moved.
    std::size_t m_actsBeforeFocusMoved = 0;
    bool m_followsFocus = false;
    bool m_takenElsewhere = false;
};

} // namespace Velmo
