/*
 * Drives WhoseRead through scripted sequences of events and checks, for each clipboard read,
 * whether it should get the session's words, the user's own clipboard or nothing. It also checks
 * whether that read is the paste that took the words. Each case is a list of Step variants:
 * session and user key presses, telling the user, focus moves, retakes, PRIMARY pastes, pauses and
 * reads. The loop maps each step to one WhoseRead call. A local millisecond clock advances 5 ms
 * per read and one second per Pause, so reads group into runs separate from the server times the
 * events carry.
 */
#include "platform/WhoseRead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>
#include <vector>

using namespace Velmo;

namespace {

using Answer = WhoseRead::Answer;

// Two program identifiers: the session's target and some other program. The cases compare a read's
// program against target.
constexpr WhoseRead::Program target = 10;
constexpr WhoseRead::Program elsewhere = 20;

// The session's own paste key, pressed at the given server time; it maps to sessionPasted.
struct SessionKey {
    WhoseRead::Time time;
};
// A key press or click by the user, mapped to userPressed with these four values.
struct UserPress {
    WhoseRead::Time time;
    // True for a paste key; false for other keys, clicks and buttons.
    bool paste;
    // The cases use nullopt for presses not tied to a known program, such as a toolbar button or a
    // menu key.
    std::optional<WhoseRead::Program> program = target;
    // Marks a press that opens a context menu, whose read as it opens takes nothing in the cases.
    bool opensAMenu = false;
};
// Maps to followTheFocus; in the cases, reads by other programs get the user's clipboard until
// this step.
struct TellTheUser {};
// This program took the clipboard anew (every program hears of a change) at `time`.
struct Retaken {
    WhoseRead::Time time;
};
// A paste of the PRIMARY selection (a middle click) took the words.
struct TakenFromPrimary {};
// The keyboard focus moved to another window (by a click, a key or the window manager).
struct FocusMoves {};
// A second goes by: the reads after it are another run than those before.
struct Pause {};
// A read by `program`, with the focus there or not, and what it must get.
struct Reads {
    // The program that reads; the loop compares it to target.
    WhoseRead::Program program;
    bool focused;
    // The server time the read carries, or untimed when it carries none.
    WhoseRead::Time time;
    // The requested format; list is used for asking what the clipboard holds.
    const char *format;
    // The answer this read must get from WhoseRead.
    Answer expected;
    // Whether it is the paste that took the words.
    bool pastedTheWords = false;
};
using Step = std::variant<SessionKey, UserPress, TellTheUser, TakenFromPrimary, FocusMoves, Pause, Retaken, Reads>;

// Builds a read by the target, which always has the focus in these cases.
Reads targetReads(WhoseRead::Time time, const char *format, Answer expected, bool pastedTheWords = false)
{
    return {target, true, time, format, expected, pastedTheWords};
}

// Chromium's reads carry no time: each paste key is read once as it comes, and once more as
// the page pastes, each time in a run of reads one right after another.
constexpr WhoseRead::Time untimed = WhoseRead::noTime;
const char *const text = "text";
const char *const html = "text/html";
const char *const png = "image/png";
const char *const list = "";

} // namespace

TEST(WhoseRead, EachReadGetsWhatThePasteThatAskedForItMeant)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Each case runs on a fresh WhoseRead, so no state carries over from one case to the next.
    const Case cases[] = {
        {"a program asking what the clipboard holds before the key gets the words, as no paste",
         {targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words),
          SessionKey{100}, targetReads(untimed, text, Answer::words, true)}},
        {"a busy page pastes the session's words after the user's own paste key",
         {SessionKey{100}, targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true),
          UserPress{600, true}, Pause{}, targetReads(untimed, text, Answer::usersClipboard), Pause{},
          targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true), Pause{},
          targetReads(untimed, list, Answer::usersClipboard), targetReads(untimed, html, Answer::usersClipboard),
          targetReads(untimed, text, Answer::usersClipboard)}},
        {"a busy page's one paste, its handler's read and its editor's, gets the words alone; the user's paste "
         "after it, the user's clipboard whole",
         {SessionKey{100}, targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true),
          targetReads(untimed, list, Answer::words), Pause{}, UserPress{600, true},
          targetReads(untimed, list, Answer::usersClipboard), targetReads(untimed, text, Answer::usersClipboard),
          targetReads(untimed, list, Answer::words), targetReads(untimed, list, Answer::words),
          targetReads(untimed, text, Answer::words, true), targetReads(untimed, list, Answer::words),
          targetReads(untimed, text, Answer::words, true), targetReads(untimed, list, Answer::words), Pause{},
          targetReads(untimed, list, Answer::usersClipboard), targetReads(untimed, png, Answer::usersClipboard),
          targetReads(untimed, list, Answer::usersClipboard), targetReads(untimed, text, Answer::usersClipboard)}},
        {"the user's key read as it comes in the middle of the page's paste of the words changes nothing of it",
         {SessionKey{100}, targetReads(untimed, text, Answer::words, true), Pause{},
          targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true),
          UserPress{600, true}, targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true),
          targetReads(untimed, list, Answer::words), targetReads(untimed, text, Answer::words, true), Pause{},
          targetReads(untimed, list, Answer::usersClipboard), targetReads(untimed, png, Answer::usersClipboard),
          targetReads(untimed, text, Answer::usersClipboard)}},
        {"a page that pasted before the user's key leaves the user's paste the user's clipboard",
         {SessionKey{100}, targetReads(untimed, text, Answer::words, true), Pause{},
          targetReads(untimed, text, Answer::words, true), UserPress{2100, true}, Pause{},
          targetReads(untimed, text, Answer::usersClipboard), Pause{}, targetReads(untimed, html, Answer::usersClipboard),
          targetReads(untimed, text, Answer::usersClipboard)}},
        {"a program with no time reads the session's key late, once, after the user's",
         {SessionKey{100}, UserPress{600, true}, targetReads(untimed, text, Answer::words, true), Pause{},
          targetReads(untimed, text, Answer::usersClipboard)}},
        {"a stamped read belongs to the act it names, however late",
         {SessionKey{100}, UserPress{300, true}, targetReads(300, text, Answer::usersClipboard),
          targetReads(100, text, Answer::words, true), targetReads(120, list, Answer::words)}},
        {"a time older than the session's key, read after it, is the session's paste",
         {SessionKey{100}, targetReads(90, text, Answer::words, true), UserPress{300, true},
          targetReads(300, text, Answer::usersClipboard)}},
        {"typing on does not take the words from a paste on its way",
         {SessionKey{100}, UserPress{150, false}, UserPress{180, false}, targetReads(100, text, Answer::words, true)}},
        {"a toolbar button, a menu chosen by keys or a tap after a read paste gives the user's clipboard",
         {SessionKey{100}, targetReads(100, text, Answer::words, true), UserPress{400, false},
          targetReads(450, list, Answer::usersClipboard), targetReads(450, text, Answer::usersClipboard)}},
        {"unread and told: the user's next paste elsewhere takes the words, once; the late read nothing",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, true, elsewhere},
          Reads{elsewhere, true, 1500, text, Answer::words, true}, targetReads(100, text, Answer::nothing),
          UserPress{1900, true, elsewhere}, Reads{elsewhere, true, 1900, text, Answer::usersClipboard}}},
        {"unread and told: a toolbar button elsewhere takes the words, the next paste the user's clipboard",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, false, std::nullopt},
          Reads{elsewhere, true, 1510, text, Answer::words, true}, UserPress{1900, false, std::nullopt},
          Reads{elsewhere, true, 1910, text, Answer::usersClipboard}}},
        {"unread and told: the session's late read takes them first, and the user's paste gets the user's clipboard",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, true}, targetReads(100, text, Answer::words, true),
          targetReads(1500, text, Answer::usersClipboard)}},
        {"unread and told: a middle click took the words from PRIMARY; the next paste gets the user's clipboard",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, true, elsewhere}, TakenFromPrimary{},
          Reads{elsewhere, true, 1500, list, Answer::usersClipboard}, UserPress{1900, true, elsewhere},
          Reads{elsewhere, true, 1900, text, Answer::usersClipboard}, targetReads(100, text, Answer::nothing)}},
        {"unread and told: a context menu reading as it opens takes nothing; its Paste, chosen later, the words",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, false, std::nullopt, true},
          Reads{elsewhere, true, 1500, text, Answer::words}, UserPress{1900, true, std::nullopt},
          Reads{elsewhere, true, 1900, text, Answer::words, true}, UserPress{2300, true, std::nullopt, false},
          Reads{elsewhere, true, 2300, text, Answer::usersClipboard}}},
        {"unread and told: a context menu opened by its key reads as it opens and takes nothing; Return on Paste, "
         "the words",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, false, std::nullopt, true},
          Reads{elsewhere, true, 1500, text, Answer::words}, UserPress{1700, false, std::nullopt},
          UserPress{1800, false, std::nullopt}, Reads{elsewhere, true, 1800, text, Answer::words, true},
          UserPress{2300, true, std::nullopt}, Reads{elsewhere, true, 2300, text, Answer::usersClipboard}}},
        {"Shift+F10: the Shift before it is a key like any, the menu's read at the F10 takes nothing",
         {SessionKey{100}, TellTheUser{}, UserPress{1490, false, std::nullopt},
          UserPress{1500, false, std::nullopt, true}, Reads{elsewhere, true, 1510, text, Answer::words},
          UserPress{1800, false, std::nullopt}, Reads{elsewhere, true, 1800, text, Answer::words, true}}},
        // A program the focus comes to may read as it comes, stamped with the click that
        // moved the focus (Qt) or with the time of asking (GTK).
        {"unread and told: a click moving the focus to a program that reads as it comes takes nothing; the paste "
         "there, the words",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, false, std::nullopt}, FocusMoves{},
          Reads{elsewhere, true, 1500, list, Answer::words}, Reads{elsewhere, true, 1500, text, Answer::words},
          Reads{elsewhere, true, 1520, text, Answer::words}, UserPress{2000, true, elsewhere},
          Reads{elsewhere, true, 2000, text, Answer::words, true}, UserPress{2400, true, elsewhere},
          Reads{elsewhere, true, 2400, text, Answer::usersClipboard}}},
        {"unread and told: the window manager moves the focus, the read as it comes takes nothing; a toolbar "
         "button there, the words",
         {SessionKey{100}, TellTheUser{}, FocusMoves{}, Reads{elsewhere, true, 1500, text, Answer::words},
          UserPress{2000, false, std::nullopt}, Reads{elsewhere, true, 2010, text, Answer::words, true},
          UserPress{2400, true, elsewhere}, Reads{elsewhere, true, 2400, text, Answer::usersClipboard}}},
        {"unread and told: back in the target, its read as the focus comes takes nothing; its paste key, the words",
         {SessionKey{100}, TellTheUser{}, FocusMoves{}, UserPress{1500, false, std::nullopt}, FocusMoves{},
          targetReads(1500, text, Answer::words), targetReads(1520, text, Answer::words), UserPress{2000, true},
          targetReads(2000, text, Answer::words, true), targetReads(100, text, Answer::nothing)}},
        {"unread and told: a paste key is its program's paste however the focus moved since",
         {SessionKey{100}, TellTheUser{}, UserPress{1500, true, elsewhere}, FocusMoves{}, FocusMoves{},
          Reads{elsewhere, true, 1500, text, Answer::words, true}, targetReads(1600, text, Answer::usersClipboard)}},
        {"another program gets the user's clipboard, focused or not, until the user is told",
         {SessionKey{100}, UserPress{300, true, elsewhere}, Reads{elsewhere, true, 300, text, Answer::usersClipboard},
          Reads{elsewhere, false, untimed, text, Answer::usersClipboard}, TellTheUser{},
          Reads{elsewhere, false, 300, text, Answer::usersClipboard}}},
        // A GTK program asks for the list as it hears of the change, and pastes from it.
        {"after our paste was read, the list asked as the clipboard is taken anew is the user's; a late read of "
         "our paste still the words",
         {SessionKey{100}, targetReads(100, list, Answer::words), targetReads(120, text, Answer::words, true),
          Retaken{400}, targetReads(420, list, Answer::usersClipboard), targetReads(120, text, Answer::words, true),
          UserPress{700, true}, targetReads(700, "image/png", Answer::usersClipboard)}},
        {"taken anew before our paste was read: the list still the words, for no paste",
         {SessionKey{100}, Retaken{150}, targetReads(160, list, Answer::words),
          targetReads(100, text, Answer::words, true)}},
        {"server time wraps around",
         {SessionKey{0xfffffff0u}, UserPress{10, true}, targetReads(0xfffffff5u, text, Answer::words, true),
          targetReads(20, text, Answer::usersClipboard)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WhoseRead whose;
        // This clock is separate from the server times in the steps; its starting value only
        // matters as a base that the steps add to.
        std::chrono::milliseconds now{1000};
        // Counts from 1, so a failing step's number matches its position in the case's list.
        int step = 0;
        for (const Step &s : c.steps) {
            ++step;
            if (const auto *key = std::get_if<SessionKey>(&s)) {
                // Records the session's paste key and its time.
                whose.sessionPasted(key->time);
            } else if (const auto *press = std::get_if<UserPress>(&s)) {
                // Passes all four values of the press through as they are.
                whose.userPressed(press->time, press->paste, press->program, press->opensAMenu);
            } else if (std::holds_alternative<TellTheUser>(s)) {
                // Telling the user maps to followTheFocus.
                whose.followTheFocus();
            } else if (std::holds_alternative<TakenFromPrimary>(s)) {
                // A middle-click paste of PRIMARY maps to takenElsewhere.
                whose.takenElsewhere();
            } else if (std::holds_alternative<FocusMoves>(s)) {
                whose.focusMoved();
            } else if (std::holds_alternative<Pause>(s)) {
                // One second separates the reads before and after, so WhoseRead treats them as
                // different runs.
                now += std::chrono::seconds(1);
            } else if (const auto *retaken = std::get_if<Retaken>(&s)) {
                // Another program took the clipboard anew at this server time.
                whose.clipboardRetaken(retaken->time);
            } else {
                const Reads &r = std::get<Reads>(s);
                // Reads one right after another, as a program reads one paste.
                now += std::chrono::milliseconds(5);
                const WhoseRead::Verdict verdict =
                    whose.answer({r.program, r.program == target, r.focused, r.time, QByteArray(r.format), now});
                // The step number in the message points to the failing read within the case.
                EXPECT_EQ(verdict.answer, r.expected) << "step " << step;
                EXPECT_EQ(verdict.pastedTheWords, r.pastedTheWords) << "step " << step;
            }
        }
    }
}
