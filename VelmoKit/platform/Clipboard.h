// The desktop's clipboard: what it holds in every format, a change counter, notices when
// another program changes it or takes data we put there (the paste has reached its target),
// and an offer of text to the focused program alone, with a notice each time the user pastes
// or moves the focus while it is on.
// Reading another program's data waits for that program, so reads are awaited: the X11
// clipboard reads on a worker within a bound, and the main thread runs on meanwhile.
// QtClipboard (platform/linux) is the X11 clipboard through QClipboard; InMemoryClipboard is
// the model tests drive. Main thread only.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace Velmo {

// Everything the clipboard held at one moment, format by format (MIME type and bytes).
// No formats: the clipboard was empty.
struct ClipboardContents {
    QList<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardContents &) const = default;

    static ClipboardContents plainText(const QString &text)
    {
        return {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    }
    // Plain text, in any encoding.
    static bool isPlainText(const QString &format) { return format.startsWith(QLatin1String("text/plain")); }
    // Formats beyond plain text: what an offer of text does not serve.
    bool holdsMoreThanPlainText() const
    {
        return std::any_of(formats.begin(), formats.end(), [](const auto &format) { return !isPlainText(format.first); });
    }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Changes whenever anyone writes the clipboard, this program included.
    virtual std::uint64_t changeCount() const = 0;
    // Who holds the clipboard now, as the desktop tells without asking the holder (on X11,
    // the window that owns it; 0: nobody). While this and the change count stay as they
    // were when a read began, the clipboard still holds what was read: the notice of a
    // change may come after the new owner took it. None when it cannot tell.
    using OwnerId = std::uint64_t;
    virtual std::optional<OwnerId> currentOwner() const = 0;
    // The plain text it holds, if any.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;
    // As readText(), for a copy the focused program made on a copy key: its owner answered
    // the key, and a busy one lists what it copied as late, so its answer is waited for
    // longer.
    virtual QCoro::Task<std::optional<QString>> readCopiedText() { return readText(); }
    // Everything it holds; empty when it holds nothing, or its owner did not answer in time.
    virtual QCoro::Task<ClipboardContents> readContents() = 0;
    // Replaces what it holds; empty contents leave it empty.
    virtual void setContents(const ClipboardContents &contents) = 0;
    void setText(const QString &text) { setContents(ClipboardContents::plainText(text)); }
    // Puts `text` on the clipboard for the program that has the keyboard focus now, while
    // every other program that reads the clipboard gets `others` (empty `others`: an empty
    // clipboard); our own reads see `others` too. False when it does not (it cannot tell
    // readers apart): then it holds `text` for everyone.
    virtual bool offerToFocusedProgram(const QString &text, const ClipboardContents &others) = 0;
    // The user's clipboard (`contents`, what the offer gave everyone else) comes back after
    // the offered program has read the text and the user acted since: from now on every
    // read gets it, but for those the paste of the text asked for, which a busy program may
    // make late and which still get the text, where the clipboard can tell them.
    virtual void endOfferAfterItsPaste(const ClipboardContents &contents) { setContents(contents); }
    // Whether the program an offer is made to has asked the clipboard for anything since
    // the offer (some ask what it holds on each change, before they take a paste key);
    // false when no offer is on the clipboard.
    virtual bool offeredProgramAsked() const = 0;
    // Called on the main thread, after the clipboard has answered, the first time the
    // program an offer is made to asks it for anything since the offer (as
    // offeredProgramAsked() turns true). Only one handler; an empty function removes it.
    virtual void setOfferAskedHandler(std::function<void()> handler) = 0;
    // From now until the offer ends, the program that has the keyboard focus when it reads
    // gets the offered text too (the program the offer was made to still does); every other
    // program what it got before. Nothing when no offer is on the clipboard.
    virtual void offerFollowsTheFocus() = 0;

    // A paste from the PRIMARY selection (a middle click) took the offered text: from now on
    // no read gets it, the offered program's late read of its own paste none of the user's
    // clipboard either, where the clipboard tells reads apart. Nothing when no offer is on.
    virtual void offeredTextTakenElsewhere() {}

    // Who read data this program put on the clipboard: the program an offer was made to (or
    // anyone, where no offer is on), or another that had the keyboard focus as it read,
    // while the offer follows the focus: `focusedProgramsPaste` where the clipboard tells
    // that the read was a paste of the user's there (it came of an act of theirs since the
    // offer: a paste key, a click, a key that chose a menu's Paste), `focusedProgram` where
    // it cannot tell it from a read as the focus came.
    enum class Reader { offeredProgram, focusedProgram, focusedProgramsPaste };
    // Called, later and on the main thread, each time another program reads data that
    // this program put on the clipboard; after an offer, only when a program the offer is
    // for reads it. Only one handler; an empty function removes it.
    virtual void setDataTakenHandler(std::function<void(Reader)> handler) = 0;
    // Called on the main thread each time another program changes the clipboard. Only one
    // handler; an empty function removes it.
    virtual void setChangedHandler(std::function<void()> handler) = 0;
    // What the user did while an offer is on: pasted (a paste key, not one this program
    // sends; a middle click; a click in a menu, where Paste is), or moved the keyboard focus
    // away from the window that had it at the offer (or, once the offer follows the focus,
    // from each window it goes to). Typing and other clicks are not told.
    enum class UserAction { pasted, focusLeft };
    // While an offer is on the clipboard, called on the main thread each time the user does
    // one of those, before the clipboard answers any read the action makes a program do
    // (the user's paste key, say). Only one handler; an empty function removes it.
    virtual void setUserActedHandler(std::function<void(UserAction)> handler) = 0;

    // Tells programs apart; 0 is nobody (the clipboard was emptied). A program is its
    // process: it may own the clipboard over another connection than its window's.
    using ProgramId = std::uint32_t;
    // The program that has the keyboard focus now; none when it cannot tell, no window has
    // the focus, or one of ours has.
    virtual std::optional<ProgramId> focusedProgram() const = 0;
    // Whether the change the changed handler is being told of was made by `program`: false
    // when another program made it (or emptied the clipboard); none when it cannot tell.
    virtual std::optional<bool> changedBy(ProgramId program) const = 0;

    // What another program was told of the formats this program's data holds (on X11, its
    // answer to TARGETS): which program (none when it cannot tell), and whether the list
    // held formats beyond plain text, which an offer of text does not serve.
    struct FormatsTold {
        std::optional<ProgramId> program;
        bool beyondPlainText = false;
    };
    // Called on the main thread each time another program is told that list. Only one
    // handler; an empty function removes it.
    virtual void setFormatsToldHandler(std::function<void(const FormatsTold &)> handler) = 0;
};

} // namespace Velmo
