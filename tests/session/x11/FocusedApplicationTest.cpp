// The accessibility service against a real application on the test display: AT-SPI for
// the tree, the X11 clipboard, XTest for the keys.
#include "TargetProgram.h"

#include "support/Printers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_DESKTOP()                                                                                              \
    do {                                                                                                               \
        if (auto missing = missingDesktop())                                                                           \
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(missing->toStdString());                                                \
    } while (false)

} // namespace

TEST(FocusedApplication, SelectionInTheBodyIsReadThroughTheTree)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--select"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("quick brown"));
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe was needed";
}

TEST(FocusedApplication, ContextHasTheLabelledFieldsAndTitleButNeverThePassword)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "password"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();

    const FocusedContext context = desktop.service.captureContext();
    EXPECT_EQ(context.value("bundleId"), "velmo_test_target");
    EXPECT_EQ(context.value("appName"), "Mail Composer");
    EXPECT_EQ(context.value("windowTitle"), QStringLiteral("New Message \u2014 Mail"));
    EXPECT_EQ(context.value("field:To"), "bob@example.org");
    EXPECT_EQ(context.value("field:Subject"), "Lunch on Friday");
    EXPECT_EQ(context.value("field:Message body"), "The quick brown fox");
    EXPECT_EQ(context.value("role"), AccessibilityRole::secureTextField);
    EXPECT_FALSE(context.contains("existingText"));
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        EXPECT_FALSE(it.value().contains("hunter2")) << it.key().toStdString();

    // Its selected text is neither read nor copied.
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore);
}

TEST(FocusedApplication, EmptySelectionFallsToACopyThatLeavesTheClipboardAlone)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "subject", "--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png")) << "the target put an image on the clipboard";

    // A caret without a selection: the tree gives an empty selection, the copy changes
    // nothing, and the user's clipboard is left alone.
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_EQ(target.clipboard(), before);
}

TEST(FocusedApplication, SelectionOutsideTheTreeIsCopiedAndTheClipboardPutBack)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "canvas", "--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("canvas selection"));
    // See the paste test: the target may answer from what it read last until it hears
    // of the new owner.
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

TEST(FocusedApplication, InsertPastesAtTheCursorAndPutsTheClipboardBack)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    desktop.service.insertText(QStringLiteral(" jumps \u00FCber"));
    EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumps \u00FCber"); }))
        << target.lines().join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !desktop.service.isRestorePending(); }));
    // The target hears of the new clipboard owner on its X connection, maybe after our
    // question on its standard input: until then it answers from what it read last.
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

TEST(FocusedApplication, AHungApplicationCostsBoundedTimeNotItsHang)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--select"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const int hangSeconds = 20;
    ASSERT_TRUE(target.hang(hangSeconds));

    QElapsedTimer elapsed;
    elapsed.start();
    const FocusedContext context = desktop.service.captureContext();
    const std::optional<QString> selection = desktop.selectedText();
    // Each of the two may spend its budget of calls (1.5 s) and the copy probe its 0.25 s;
    // the rest is slack for a loaded machine. Far below the hang either way.
    EXPECT_LT(elapsed.elapsed(), 8000);
    EXPECT_EQ(selection, std::nullopt);
    EXPECT_FALSE(context.contains("windowTitle"));
}
