// The accessibility service reading the tree on a worker thread: an application that does
// not answer costs a session start its bound, never the main thread.
#include "platform/InMemoryAccessibilityTree.h"
#include "platform/InMemoryClipboard.h"
#include "platform/InMemoryPrimarySelection.h"
#include "session/AccessibilityService.h"
#include "support/CapturedLog.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A tree whose application answers only once the test lets it.
class StalledTree final : public AccessibilityTree {
public:
    std::optional<FrontmostApplication> frontmostApplication() override
    {
        std::unique_lock lock(m_mutex);
        ++m_reads;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_answering; });
        return model.frontmostApplication();
    }

    // Real time: the worker thread has asked.
    bool waitForARead()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_reads > 0; });
    }
    void answer()
    {
        std::lock_guard lock(m_mutex);
        m_answering = true;
        m_changed.notify_all();
    }
    int reads()
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

    InMemoryAccessibilityTree model;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_answering = false;
};

struct WorkerDesktop {
    WorkerDesktop()
    {
        auto application = tree.model.setFrontmost(QStringLiteral("Mail"), QStringLiteral("org.example.mail"));
        auto window = InMemoryAccessibilityElement::create(AccessibilityRole::window);
        window->set(TextAttribute::title, QStringLiteral("New Message"));
        field->set(TextAttribute::selectedText, QStringLiteral("hello"));
        application->setFocusedWindow(window).setFocusedElement(field);
        window->add(field);
        // The same window, as the window system names it.
        windowFacts.facts = WindowFacts{{"mail-bin", "Mail"}, "mail-bin", "New Message - Mail"};
        // Its selection, which it holds as PRIMARY too.
        primary.focused = 1;
        primary.selectInOtherApp(QStringLiteral("hello"), 1);
    }
    ~WorkerDesktop() { tree.answer(); }

    StalledTree tree;
    InMemoryAccessibilityElement::Ptr field = InMemoryAccessibilityElement::create(AccessibilityRole::textArea);
    InMemoryClipboard clipboard;
    ScriptedKeySynthesizer keys;
    RecordingAccessibilitySettingsPane settingsPane;
    ManualClock clock;
    FixedWindowFacts windowFacts;
    InMemoryPrimarySelection primary;
    AccessibilityService service{{tree, clipboard, keys, settingsPane, clock,
                                  Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")),
                                  AccessibilityService::copyWait, nullptr, &primary, &windowFacts}};
};

} // namespace

TEST(SlowTree, SelectionAndContextAreReadOnTheWorkerInOneGo)
{
    WorkerDesktop d;
    d.tree.answer();
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    EXPECT_EQ(finish(task).get(), QStringLiteral("hello"));
    EXPECT_EQ(d.tree.reads(), 1) << "one look for the application serves both";

    const FocusedContext context = d.service.captureContext();
    EXPECT_EQ(context.value("bundleId"), "org.example.mail");
    EXPECT_EQ(context.value("windowTitle"), "New Message");
    EXPECT_EQ(d.tree.reads(), 1);
    EXPECT_TRUE(d.keys.sent.empty());
}

TEST(SlowTree, AnApplicationThatDoesNotAnswerCostsTheSessionStartItsBoundOnly)
{
    WorkerDesktop d;
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    settle();
    ASSERT_TRUE(d.tree.waitForARead());

    d.clock.advance(AccessibilityService::treeReadBound - std::chrono::milliseconds(1));
    EXPECT_FALSE(task.isFinished());
    EXPECT_TRUE(d.keys.sent.empty());
    d.clock.advance(std::chrono::milliseconds(1));
    // Gave up on the tree; the copy probe is next, and the application ignores it too.
    settle();
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::copy});
    d.clock.advance(AccessibilityService::copyWait);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(task.outcome().get(), std::nullopt);

    // The context is not waited for either: the window system names the program and the
    // window, as the tree would have.
    EXPECT_EQ(d.service.captureContext(),
              (FocusedContext{{"appName", "Mail"}, {"bundleId", "mail-bin"}, {"windowTitle", "New Message - Mail"}}));
    EXPECT_EQ(d.tree.reads(), 1);
}

TEST(SlowTree, CancelledWhileTheTreeIsRead)
{
    WorkerDesktop d;
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    settle();
    ASSERT_TRUE(d.tree.waitForARead());
    task.cancel();
    settle();
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(isCancellation(task.outcome().error()));
    EXPECT_EQ(d.clock.pendingTimers(), 0);
    EXPECT_TRUE(d.keys.sent.empty());
}

// An editor with a terminal tab (Geany, Kate with its terminal panel) on a busy machine: its
// tree answers after the session start's bound, so the session starts as a dictation. Where
// the answer shows the editor had the focus, the words get the editor's Ctrl+V once that
// answer is in; where it shows a selection there, that selection is told to the session (it
// may still become a command on it) and a dictation's words are never pasted over it: only
// a command's result is. Without an answer, a program running a terminal gets no key (the
// words wait for the key the bubble names).
TEST(SlowTree, ALateAnswerGivesTheEditorsPasteKeyButNeverOverItsSelection)
{
    struct Case {
        const char *name;
        bool answered;
        QString selectedInTheEditor;
        PasteIntent intent;
        std::vector<EditShortcut> keys;
        std::optional<QString> told;
    };
    const QString word = QStringLiteral("quiet");
    const Case cases[] = {
        {"answered, nothing selected", true, {}, PasteIntent::atTheCursor, {EditShortcut::paste}, std::nullopt},
        {"not answered", false, {}, PasteIntent::atTheCursor, {}, std::nullopt},
        {"answered, a word selected: a dictation", true, word, PasteIntent::atTheCursor, {}, word},
        {"answered, a word selected: the command it became", true, word, PasteIntent::overTheSelection,
         {EditShortcut::paste}, word},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        WorkerDesktop d;
        d.field->set(TextAttribute::selectedText, c.selectedInTheEditor);
        FixedWindowClass windowClass;
        windowClass.names = {"kate", "kate"};
        windowClass.runsATerminal = true;
        d.clipboard.focused = 1;
        // Kate keeps a selection the user dropped as PRIMARY: no evidence either way.
        d.primary.selectInOtherApp(word, 1);
        AccessibilityService service{{d.tree, d.clipboard, d.keys, d.settingsPane, d.clock,
                                      Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")),
                                      AccessibilityService::copyWait, &windowClass, &d.primary, &d.windowFacts}};
        std::vector<QString> told;
        service.onLateCopy([&told](const CopyEvidence &copy) {
            told.push_back(copy.copied);
            EXPECT_EQ(judgeCopy(copy), CopyVerdict::selection);
        });
        auto selection = start([&service](CancellationToken token) { return service.getSelectedText(token); });
        settle();
        ASSERT_TRUE(d.tree.waitForARead());
        d.clock.advance(AccessibilityService::treeReadBound);
        EXPECT_EQ(finish(selection).take(), std::nullopt);
        if (c.answered) {
            d.tree.answer();
            EXPECT_TRUE(waitUntil([&] {
                return CapturedLog::texts(QtInfoMsg).filter(QStringLiteral("ax_late")).size() == 1;
            }));
        }
        EXPECT_EQ(told, c.told ? std::vector{*c.told} : std::vector<QString>());

        auto paste = start([&service, &c](CancellationToken token) {
            return c.intent == PasteIntent::atTheCursor ? service.insertText("Make it upper case.", token)
                                                        : service.replaceSelection("QUIET", token);
        });
        for (int step = 0; step < 200 && !paste.isFinished(); ++step)
            d.clock.advance(AccessibilityService::copyPollInterval);
        EXPECT_EQ(d.keys.sent, c.keys);
        if (c.keys.empty())
            EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), "Make it upper case.") << "the user's own paste gives the words";
        d.tree.answer();
    }
}
