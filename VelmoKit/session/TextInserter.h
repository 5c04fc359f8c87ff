// Where finished text goes: pasted at the cursor of the focused application. The
// pipelines paste through this; AccessibilityService is the real one. Main thread only.
#pragma once

#include "foundation/Cancellation.h"
#include "platform/KeySynthesizer.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace Velmo {

// Where the text goes: at the cursor (a dictation), over the selection the session started
// with (a command's result), or nowhere yet: left for the user's own paste.
enum class PasteIntent { atTheCursor, overTheSelection, leftForTheUser };

class TextInserter {
public:
    virtual ~TextInserter() = default;
    // Pastes `text` into the focused window. False when the paste could not be sent or the
    // window's program did not take it; the text is then left for the user to paste by
    // hand, with `lastPasteKey()`. Cancelled before the paste is sent: CancelledError, and
    // nothing is pasted.
    virtual QCoro::Task<bool> insertText(QString text, CancellationToken token = {}) = 0;
    // As insertText, for a command's result, which replaces the selection.
    virtual QCoro::Task<bool> replaceSelection(QString text, CancellationToken token = {})
    {
        return insertText(std::move(text), std::move(token));
    }
    // Sends no key: `text` waits for the user's own paste as an unread one does (false, and
    // onLateRead as after one).
    virtual QCoro::Task<bool> leaveForTheUsersPaste(QString text, CancellationToken token = {}) = 0;
    // Whether the last text was kept from the focused program on purpose, not sent where it
    // would arrive as typed keys (see TypedPasteRule); it waits for the user's paste as an
    // unread one does.
    virtual bool lastTextKeptFromTheProgram() const { return false; }
    // The key that pastes in the program the last insertText pasted into.
    virtual EditShortcut lastPasteKey() const { return EditShortcut::paste; }
    // After an insertText that returned false: `read` is called once, on the main thread,
    // should its program read the text after all, or the user's paste in another program
    // take it (at once if it has by now); never once the text is no longer offered (the
    // user copied, another paste or session began).
    virtual void onLateRead(std::function<void()> read) { (void)read; }
};

} // namespace Velmo
