// A desktop of in-process models around one AccessibilityService: the accessibility tree,
// the clipboard, the keys, the focused window's class and facts, the PRIMARY selection and a
// virtual clock. Tests play the focused application by
// building its tree and answering the synthetic copy and paste. Also captures the
// "[mode-detect]" log lines.
#pragma once

#include "platform/InMemoryAccessibilityTree.h"
#include "platform/InMemoryClipboard.h"
#include "platform/InMemoryPrimarySelection.h"
#include "session/AccessibilityService.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace Velmo::Testing {

class ModelledDesktop {
public:
    ModelledDesktop()
    {
        InMemoryAccessibilityElement::secretReads() = 0;
        detectLines().clear();
        m_previousHandler = qInstallMessageHandler(recordLine);
        keys.echo = [this](EditShortcut shortcut) {
            if (shortcut != EditShortcut::copy)
                clipboard.sessionPasteKeySent();
        };
    }
    ~ModelledDesktop() { qInstallMessageHandler(m_previousHandler); }
    ModelledDesktop(const ModelledDesktop &) = delete;
    ModelledDesktop &operator=(const ModelledDesktop &) = delete;

    // Runs getSelectedText to its end, moving virtual time on while it waits.
    std::optional<QString> selectedText()
    {
        auto task = start([this](CancellationToken token) { return service.getSelectedText(token); });
        for (int step = 0; step < 100 && !task.isFinished(); ++step)
            clock.advance(AccessibilityService::copyPollInterval);
        return finish(task).take();
    }

    // Runs insertText to its end, moving virtual time on while it waits for the target to
    // read: the model's clipboard answers its reads at once, unless the test holds them.
    bool paste(const QString &text)
    {
        auto task = start([this, text](CancellationToken token) { return service.insertText(text, token); });
        for (int step = 0; step < 400 && !task.isFinished(); ++step)
            clock.advance(AccessibilityService::copyPollInterval);
        return finish(task).get();
    }

    // The frontmost application "Mail" with a window and a focused element in it.
    InMemoryAccessibilityElement::Ptr focusOn(const InMemoryAccessibilityElement::Ptr &element)
    {
        application = tree.setFrontmost(QStringLiteral("Mail"), QStringLiteral("org.example.mail"));
        window = InMemoryAccessibilityElement::create(AccessibilityRole::window);
        window->set(TextAttribute::title, QStringLiteral("New Message"));
        application->setFocusedWindow(window).setFocusedElement(element);
        window->add(element);
        return element;
    }

    // The application copies `text` when it receives the copy shortcut.
    void copyGives(const QString &text)
    {
        keys.onSend = [this, text](EditShortcut shortcut) {
            if (shortcut == EditShortcut::copy)
                clipboard.copyFromOtherApp(ClipboardContents::plainText(text));
        };
    }

    // The focused application holds `text` as its current PRIMARY selection, as X11
    // programs do with what the user selected there: without it, no copy probe is sent.
    void holdsPrimary(const QString &text)
    {
        primary.focused = selectingProgram;
        primary.selectInOtherApp(text, selectingProgram);
    }
    // The focused application has `text` selected: it holds it as the PRIMARY selection, and
    // copies it when it receives the copy shortcut.
    void selects(const QString &text)
    {
        holdsPrimary(text);
        copyGives(text);
    }
    static constexpr int selectingProgram = 3;

    static QStringList &detectLines()
    {
        static QStringList lines;
        return lines;
    }

    InMemoryAccessibilityTree tree;
    InMemoryClipboard clipboard;
    ScriptedKeySynthesizer keys;
    RecordingAccessibilitySettingsPane settingsPane;
    ManualClock clock;
    FixedWindowClass windowClass;
    InMemoryPrimarySelection primary;
    FixedWindowFacts windowFacts;
    AccessibilityService service{{tree, clipboard, keys, settingsPane, clock, {}, AccessibilityService::copyWait,
                                  &windowClass, &primary, &windowFacts}};
    InMemoryAccessibilityElement::Ptr application;
    InMemoryAccessibilityElement::Ptr window;

private:
    static void recordLine(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.startsWith(QLatin1String("[mode-detect]")))
            detectLines().append(text);
    }
    QtMessageHandler m_previousHandler = nullptr;
};

inline const ClipboardContents imageAndText{{
    {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n-pixels-", 17)},
    {QStringLiteral("text/plain"), QByteArray("caption")},
    {QStringLiteral("text/html"), QByteArray("<b>caption</b>")},
}};

} // namespace Velmo::Testing
