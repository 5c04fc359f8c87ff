// The session's window into the application the user is typing in: reads the selection
// (which makes a session a command instead of a dictation), gathers a small description of
// the focused application, window and field, and pastes finished text at the cursor. The
// session driver owns the one instance. Main thread only.
//
// The clipboard is the user's: the copy probe and every paste put back everything it held
// (every format, or nothing), a paste only after its target has taken our text (or after
// a bound when it never asks), and never over something copied in the meantime.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/AccessibilityTree.h"
#include "platform/Clipboard.h"
#include "platform/KeySynthesizer.h"
#include "session/FocusedAppReader.h"
#include "session/TextInserter.h"

#include <QCoroTask>
#include <QMap>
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
    };

    // How long the copy probe waits for the clipboard to change, and how often it looks.
    static constexpr Clock::Duration copyWait = std::chrono::milliseconds(250);
    static constexpr Clock::Duration copyPollInterval = std::chrono::milliseconds(10);
    // After a paste target first asks for our text, how long it may go on asking (for
    // other formats) before the clipboard is put back.
    static constexpr Clock::Duration pasteSettle = std::chrono::milliseconds(50);
    // How long a paste waits for its target to ask before the clipboard is put back anyway.
    static constexpr Clock::Duration pasteBound = std::chrono::milliseconds(1000);

    explicit AccessibilityService(Dependencies dependencies);
    // Puts a pending paste's clipboard back at once.
    ~AccessibilityService() override;
    AccessibilityService(const AccessibilityService &) = delete;
    AccessibilityService &operator=(const AccessibilityService &) = delete;

    // The selected text of the frontmost application, as read, when it is more than white
    // space; nothing otherwise. Tries the accessibility tree, then a synthetic copy.
    QCoro::Task<std::optional<QString>> getSelectedText(CancellationToken token,
                                                        std::function<void()> beforeSlowRead = {}) override;
    FocusedContext captureContext() override;
    // Puts `text` on the clipboard, pastes it into the focused window, and puts the
    // clipboard back later. When the paste keys cannot be sent, the text stays on the
    // clipboard: the user's dictation is not lost.
    bool insertText(const QString &text) override;
    void openAccessibilitySettings();

    bool isRestorePending() const { return m_pendingRestore.has_value(); }

private:
    struct AxSelection {
        std::optional<QString> text;
        // No copy probe either: a password field's selection must not reach the clipboard,
        // and Ctrl+C in a terminal interrupts the program running there.
        bool copyUnsafe = false;
    };
    struct PendingRestore {
        ClipboardContents saved;
        std::uint64_t changeCountAfterWrite = 0;
        std::uint64_t timer = 0;
        bool taken = false;
    };

    AxSelection selectedTextViaAX(const std::optional<FrontmostApplication> &front);
    std::optional<QString> selectedTextViaRange(const AccessibilityElement &element);
    QCoro::Task<std::optional<QString>> selectedTextViaCopy(CancellationToken token);

    void onPasteTaken();
    void scheduleRestore(Clock::Duration delay);
    void finishPendingRestore();
    // Forgets the pending restore: the clipboard keeps what it holds now.
    void dropPendingRestore();

    Dependencies m_deps;
    std::optional<PendingRestore> m_pendingRestore;
};

} // namespace Velmo
