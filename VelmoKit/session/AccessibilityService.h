// The session's window into the application the user is typing in: reads the selection
// (which makes a session a command instead of a dictation; a copy probe's text counts only
// with evidence that the user has that selection now, see CopyEvidence, and the probe is
// not sent where the focused program holds no current PRIMARY selection to be that
// evidence), gathers a small description of
// the focused application, window and field, and pastes finished text at the cursor. The
// session driver owns the one instance. Main thread only; the tree may be read on a worker
// (see TreeReader), so that another application cannot stall this thread.
//
// The clipboard is the user's: the copy probe and every paste put back everything it held
// (every format, or nothing), and never over something copied in the meantime. A copy
// answered after the probe gave up (or made in time, but not listed by its busy program
// in time) is put back too, by the user's newest copy where
// another program copied meanwhile; what it brought is told to the session that sent the
// probe (see onLateCopy and LateSelection). A paste's words are offered on the clipboard as
// PasteOffer tells: to the focused program alone where the clipboard can do that, and left
// for the user's next paste where it did not read them in time. Reading the clipboard
// waits for the program that holds it: it is read once, from the session's start on (see
// UsersClipboard), and what the copy probe and the paste put back is that read, unless
// the clipboard changed since. A slow owner's large data is never read twice, and
// everything a read gave before its owner stopped answering comes back.
//
// A terminal, or an editor with keys of its own (see TerminalPasteKeys), never gets the
// copy probe: its selection is the PRIMARY selection it holds, or what its accessibility
// reports, and only when made after the user last typed there (a terminal keeps it until
// another program selects). What has the keyboard focus makes it one: its window's class,
// or the tree's focused element with the terminal role; a focused text field or editor makes
// it none. Where the tree tells neither, a program holding a pseudo-terminal is taken for
// one, since a Ctrl+C or Ctrl+V there could reach a shell, whose PRIMARY is no evidence of a
// selection (it may be an editor's that keeps dropped ones). Text is pasted there with its
// own paste key, and made the PRIMARY selection as well for a program that pastes that.
// Emacs and gVim give a region the user dropped to PRIMARY as if it were still selected, so
// their selection is never read: a session there is a dictation, and no key erases
// anything. A terminal whose paste key is not known gets no key: the text is left as
// PRIMARY and offered on the clipboard, as an unread paste is.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/AccessibilityTree.h"
#include "platform/Clipboard.h"
#include "platform/FocusedWindowClass.h"
#include "platform/FocusedWindowFacts.h"
#include "platform/KeySynthesizer.h"
#include "platform/PrimarySelection.h"
#include "platform/TerminalPasteKeys.h"
#include "session/CopyEvidence.h"
#include "session/CopyProbePutBack.h"
#include "session/FocusedAppReader.h"
#include "session/FormatListsTold.h"
#include "session/PasteOffer.h"
#include "session/TextInserter.h"
#include "session/TreeReader.h"
#include "session/UsersClipboard.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace Velmo {

class AccessibilityService final : public FocusedAppReader, public TextInserter {
public:
    struct Dependencies {
        AccessibilityTree &tree;
        Clipboard &clipboard;
        KeySynthesizer &keys;
        AccessibilitySettingsPane &settingsPane;
        Clock &clock;
        // Where the tree is read; none: at once, on the calling thread.
        std::shared_ptr<Executor> treeReads = {};
        // How long the copy probe waits for the application to copy. Tests on a real desktop
        // that check what a copy brings give a busy machine's target longer.
        Clock::Duration copyProbeWait = copyWait;
        // The class of the focused window, which tells terminals without accessibility
        // apart; none: only the accessibility role does.
        FocusedWindowClass *windowClass = nullptr;
        // Where a terminal's selection is read, and xterm's paste is put; none: a terminal
        // has no selection, and a terminal that pastes PRIMARY cannot be pasted into.
        PrimarySelection *primarySelection = nullptr;
        // What the window system says of the focused window, for the context where the tree
        // says nothing; none: the tree alone describes it.
        FocusedWindowFacts *windowFacts = nullptr;
    };

    // How long a session start waits for the tree (the selection and the context together).
    static constexpr Clock::Duration treeReadBound = std::chrono::milliseconds(1500);

    // How long the copy probe waits for the clipboard to change (unless told otherwise), and
    // how often it looks.
    static constexpr Clock::Duration copyWait = std::chrono::milliseconds(250);
    static constexpr Clock::Duration copyPollInterval = std::chrono::milliseconds(10);
    // After the probe gave up, how long a copy that still comes counts as its late answer
    // (and is put back) rather than as the user's own. Where the clipboard tells programs
    // apart, only a copy by the program that was asked counts; another program's is the
    // user's, kept, and what comes back should the asked program still answer.
    static constexpr Clock::Duration lateCopyWatch = std::chrono::seconds(5);
    // After a paste target first asks for our text, how long it may go on asking (for
    // other formats) before the clipboard is put back.
    static constexpr Clock::Duration pasteSettle = std::chrono::milliseconds(50);
    // How long a paste waits for its target to read the text: one that has not did not
    // paste it, and the user is told.
    static constexpr Clock::Duration pasteBound = std::chrono::milliseconds(1000);
    // How long a terminal's paste key waits for the terminal to ask what the clipboard now
    // holds. Some (GNOME Terminal) ask on each change, and a paste key that comes before
    // the answer pastes nothing; a terminal that took a paste without asking is not waited
    // for again.
    static constexpr Clock::Duration askBeforePasteBound = std::chrono::milliseconds(250);
    // How long the paste key waits for a program that follows the clipboard's changes (it
    // asked what the clipboard held as the probe's put back took it) to ask about the words'
    // offer. Until it has, it pastes from the list of formats it was told before: a busy
    // LibreOffice on its own X11 back end asks the offer for a format of its own, gets
    // nothing, and erases the selection.
    static constexpr Clock::Duration followerAskBound = std::chrono::milliseconds(1500);

    explicit AccessibilityService(Dependencies dependencies);
    // Puts a pending paste's clipboard back at once.
    ~AccessibilityService() override;
    AccessibilityService(const AccessibilityService &) = delete;
    AccessibilityService &operator=(const AccessibilityService &) = delete;

    // The selected text of the frontmost application, as read, when it is more than white
    // space; nothing otherwise. Tries the accessibility tree, then a synthetic copy.
    QCoro::Task<std::optional<QString>> getSelectedText(CancellationToken token,
                                                        std::function<void()> beforeSlowRead = {}) override;
    // The context read with the last selection, once. Without one: read now, unless the
    // tree is read on a worker (then only what the window system says: this thread never
    // waits for the tree).
    FocusedContext captureContext() override;
    void onLateCopy(std::function<void(CopyEvidence)> told) override { m_lateCopyTold = std::move(told); }
    // Reads the clipboard, puts `text` on it, pastes it into the focused window (with a
    // terminal's own paste key there), and puts the clipboard back later. When the paste
    // cannot be sent (or the terminal's paste key is not known), or the focused program does
    // not read the text within `pasteBound`, the result is false and the text stays where
    // that program's paste key finds it: the user's dictation is not lost.
    QCoro::Task<bool> insertText(QString text, CancellationToken token = {}) override;
    // As insertText; in a terminal, where it could not replace the selection, the text is
    // not sent but left as for a paste key that is not known.
    QCoro::Task<bool> replaceSelection(QString text, CancellationToken token = {}) override;
    QCoro::Task<bool> leaveForTheUsersPaste(QString text, CancellationToken token = {}) override;
    EditShortcut lastPasteKey() const override { return m_lastPasteKey; }
    bool lastTextKeptFromTheProgram() const override { return m_lastTextKept; }
    void onLateRead(std::function<void()> read) override;
    void openAccessibilitySettings();

    bool isRestorePending() const { return m_offer.isPending(); }
    // A paste's key waits for its target to ask about the offer.
    bool isPasteKeyWaitingForTheTarget() const { return m_offer.isKeyWaitingForTheTarget(); }
    bool isWatchingForALateCopy() const { return m_lateCopy.has_value(); }
    bool isReadingTheUsersClipboard() const { return m_usersClipboard.isReading(); }
    bool isSelectionRestorePending() const { return m_offer.isSelectionRestorePending(); }

private:
    struct AxSelection {
        std::optional<QString> text;
        // No copy probe either: a password field's selection must not reach the clipboard,
        // and Ctrl+C in a terminal interrupts the program running there.
        bool copyUnsafe = false;
        // The focused element's role says it is a terminal.
        bool terminal = false;
        // The focused element is a text field or an editor: no terminal, whatever else its
        // program runs.
        bool textEntry = false;
    };
    // What the tree showed had the keyboard focus at the last session start, where its role
    // tells (a terminal, or a text field or editor), and the program it was in, where the
    // clipboard can tell.
    struct FocusSeen {
        std::optional<Clipboard::ProgramId> program;
        bool terminal = false;
        // The toolkit of the program, which tells whose terminal widget it is.
        std::optional<QString> toolkit;
        // Seen by a tree read that answered after the session started: a text field or
        // editor holding a selection.
        bool selectionSeenLate = false;
    };
    // A copy probe that gave up: what the clipboard held before it (or what another program
    // copied since), and the program that was asked to copy, where the clipboard can tell.
    struct LateCopyWatch {
        ClipboardContents saved;
        // What the clipboard holds until the asked program copies is another program's data,
        // holding more than plain text (see FormatListsTold).
        bool othersRicherData = false;
        std::optional<Clipboard::ProgramId> asked;
        // The evidence the probe had, and who is told what the late copy brought.
        std::optional<QString> focusedProgramsSelection;
        QString frontApp;
        Clock::Duration copyKeySentAt{};
        std::function<void(CopyEvidence)> told;
        // Ends the read of the late copy when the watch ends.
        CancellationSource answerRead;
        bool readingTheAnswer = false;
        // Another program copied while the late copy was read: theirs stays.
        bool copiedByAnotherMeanwhile = false;
        std::uint64_t timer = 0;
        // Ends the read of another program's copy when the watch ends or a newer copy comes.
        CancellationSource newerCopyRead;
        bool readingNewerCopy = false;
        // The asked program answered while that read ran: its copy goes once the read ends.
        bool answeredMeanwhile = false;
    };

    // What a session start reads of the tree, in one go.
    struct TreeReads {
        QString frontApp;
        std::optional<QString> toolkit;
        AxSelection ax;
        FocusedContext context;
    };
    static TreeReads readTree(AccessibilityTree &tree);
    // A session start's tree read that answered after its bound: what it shows had the
    // focus then (a terminal, or a text field or editor) decides where the words go, as an
    // answer in time would have, while `program` has the focus still. The whole read is the
    // program's own word; without it, a program running a terminal gets no key. A selection
    // it shows in a text field or editor is told to `told` as the session's late selection,
    // and a dictation's words are never pasted over it.
    void noteFocusSeenLate(const TreeReads &late, std::optional<Clipboard::ProgramId> program,
                           const std::function<void(CopyEvidence)> &told);
    // A late tree answer showed a selection in the program that has the focus still.
    bool selectionSeenLate() const;
    static AxSelection selectedTextViaAX(const std::optional<FrontmostApplication> &front);
    static std::optional<QString> selectedTextViaRange(const AccessibilityElement &element);
    // What the copy key brought, and whether the program asked made the copy; none when
    // the clipboard did not change, or holds no text.
    // `focusedProgramsSelection` and `frontApp`, with `told`, are for a late answer.
    QCoro::Task<std::optional<CopyEvidence>> selectedTextViaCopy(CancellationToken token,
                                                                 std::optional<QString> focusedProgramsSelection,
                                                                 QString frontApp,
                                                                 std::function<void(CopyEvidence)> told);
    QCoro::Task<std::optional<QString>> selectedTextInTerminal(CancellationToken token, QString frontApp);
    // Whether the selection a terminal's accessibility reports was made after the user last
    // typed there.
    QCoro::Task<bool> terminalSelectionIsCurrent(CancellationToken token, QString frontApp);
    // The paste key of the terminal (or editor with keys of its own) that has the focus;
    // none when a window of another kind has it.
    std::optional<TerminalPasteKey> focusedTerminal() const;
    std::optional<WindowFacts> focusedWindowFacts() const;
    // Whether the program seen at the session's start has the focus still; true where the
    // clipboard cannot tell programs apart.
    bool stillHasTheFocus(const std::optional<Clipboard::ProgramId> &program) const;
    // Sends the focused program's paste key (Ctrl+V elsewhere); false when none was sent:
    // the keyboard refused, or the terminal's paste key is not known.
    QCoro::Task<bool> paste(QString text, PasteIntent intent, CancellationToken token);
    bool sendPasteKeys(const std::optional<TerminalPasteKey> &terminal);

    void watchForALateCopy(ClipboardContents saved, std::optional<Clipboard::ProgramId> asked,
                           Clock::Duration copyKeySentAt, bool othersRicherData,
                           std::optional<QString> focusedProgramsSelection = std::nullopt, QString frontApp = {},
                           std::function<void(CopyEvidence)> told = {});
    void stopWatchingForALateCopy();
    void onClipboardChanged();
    // Reads what another program copied while a late copy is awaited: it replaces what the
    // watch puts back.
    QCoro::Task<void> keepNewerCopy(CancellationToken token);
    // Reads what the probed program copied late, puts the clipboard back, and tells the
    // session what it brought; `byTheAskedProgram` as the change's notice said.
    QCoro::Task<void> readTheLateAnswer(std::optional<bool> byTheAskedProgram, CancellationToken token);
    void putBackOverTheLateCopy();

    Dependencies m_deps;
    TreeReader m_treeReader;
    UsersClipboard m_usersClipboard;
    CopyProbePutBack m_probePutBack;
    FormatListsTold m_formatListsTold;
    std::optional<FocusedContext> m_contextRead;
    std::optional<LateCopyWatch> m_lateCopy;
    // The change count as another program last changed the clipboard: while it is still the
    // count, the clipboard holds that program's data.
    std::uint64_t m_othersChangeCount = 0;
    // Who the next probe's late answer is told to.
    std::function<void(CopyEvidence)> m_lateCopyTold;
    std::optional<FocusSeen> m_focusSeen;
    // Counts session starts; a tree read that answers late tells only its own session.
    std::shared_ptr<std::uint64_t> m_sessionStarts = std::make_shared<std::uint64_t>(0);
    EditShortcut m_lastPasteKey = EditShortcut::paste;
    bool m_lastTextKept = false;
    // Terminals (by window class: every window of one behaves alike) that took a paste
    // without asking first: not waited for, until one of theirs does not take a paste.
    QSet<QString> m_pastesUnasked;
    PasteOffer m_offer;
};

} // namespace Velmo
