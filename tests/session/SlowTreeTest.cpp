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
        auto field = InMemoryAccessibilityElement::create(AccessibilityRole::textArea);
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

// An editor with a terminal tab (Geany) on a busy machine: its tree answers after the
// session start's bound. Where it shows the editor had the focus, the words get the
// editor's Ctrl+V once that answer is in; without it, a program running a terminal gets no
// key (the words wait for the key the bubble names).
TEST(SlowTree, ALateAnswerShowingTheEditorHadTheFocusGivesItsPasteKey)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered before the paste" : "not answered");
        const CapturedLog log;
        WorkerDesktop d;
        FixedWindowClass windowClass;
        windowClass.names = {"geany", "Geany"};
        windowClass.runsATerminal = true;
        d.clipboard.focused = 1;
        d.primary.typedSinceSelecting = true; // the editor's selection is no longer the user's
        AccessibilityService service{{d.tree, d.clipboard, d.keys, d.settingsPane, d.clock,
                                      Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")),
                                      AccessibilityService::copyWait, &windowClass, &d.primary, &d.windowFacts}};
        auto selection = start([&service](CancellationToken token) { return service.getSelectedText(token); });
        settle();
        ASSERT_TRUE(d.tree.waitForARead());
        d.clock.advance(AccessibilityService::treeReadBound);
        EXPECT_EQ(finish(selection).take(), std::nullopt);
        if (answered) {
            d.tree.answer();
            EXPECT_TRUE(waitUntil([&] {
                return CapturedLog::texts(QtInfoMsg).filter(QStringLiteral("ax_late")).size() == 1;
            }));
        }

        auto paste = start([&service](CancellationToken token) { return service.insertText("Hello world.", token); });
        for (int step = 0; step < 200 && !paste.isFinished(); ++step)
            d.clock.advance(AccessibilityService::copyPollInterval);
        EXPECT_EQ(d.keys.sent, answered ? std::vector{EditShortcut::paste} : std::vector<EditShortcut>());
        d.tree.answer();
    }
}
