// Every hotkey mode on the real desktop, held in the target program as a user holds it:
// Esc cancels, Shift steps the language, a selection in the accessibility tree and one that
// can only be copied both make the session a command, and holding the key past the
// server's auto-repeat delay types nothing into the program.
#include "HotkeyModeKeys.h"
#include "WritingDesktop.h"

#include "support/Printers.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString untouchedBody = QStringLiteral("The quick brown fox");

// Lets the event loop run for `ms` of real time: the X server's auto-repeat is real time.
void runRealTime(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class HotkeyModesEndToEnd : public ::testing::TestWithParam<ModeKeys> {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(missingWritingDesktop());
        desktop = std::make_unique<WritingDesktop>(WritingDesktop::Protocol::doubao);
        desktop->appState.setHotkeyMode(GetParam().mode);
        ASSERT_TRUE(waitUntil([&] {
            return desktop->appState.registeredHotkeyMode() == GetParam().mode
                && desktop->appState.hotkeyRegistrationState() == HotkeyRegistrationState::registered;
        }));
    }
    void TearDown() override
    {
        if (desktop)
            letGo();
        target.reset();
        desktop.reset();
    }

    void openTarget(QStringList arguments)
    {
        target.reset();
        target = std::make_unique<TargetProgram>(arguments);
        ASSERT_TRUE(target->waitUntilFrontmost(desktop->desktop.tree)) << lines();
    }
    void press()
    {
        for (const QString &key : GetParam().keys)
            ASSERT_TRUE(xdotool({"keydown", key}));
    }
    // The modifier goes up before the key, as it often does.
    void letGo()
    {
        for (const QString &key : GetParam().keys)
            xdotool({"keyup", key});
    }
    void tap(const char *key) { ASSERT_TRUE(xdotool({"key", key})); }
    bool listening()
    {
        return waitUntil(
            [&] {
                const VoiceMode mode = desktop->appState.currentMode();
                return mode == VoiceMode::connecting || mode == VoiceMode::listening;
            },
            10000);
    }
    bool backAtRest()
    {
        return waitUntil(
            [&] {
                return desktop->appState.currentMode() == VoiceMode::idle && !desktop->driver->hasSessionTask()
                    && !desktop->driver->isTearingDown();
            },
            10000);
    }
    std::string lines() const { return target ? target->lines().join('\n').toStdString() : std::string(); }

    std::unique_ptr<WritingDesktop> desktop;
    std::unique_ptr<TargetProgram> target;
};

} // namespace

TEST_P(HotkeyModesEndToEnd, EscShiftAndBothSelectionReadsWorkAndNoRepeatTypes)
{
    openTarget({});

    SCOPED_TRACE("Esc cancels");
    press();
    ASSERT_TRUE(listening());
    EXPECT_EQ(desktop->appState.interactionType(), InteractionType::dictation);
    tap("Escape");
    EXPECT_TRUE(waitUntil([&] { return desktop->appState.currentMode() == VoiceMode::idle; }, 10000));
    letGo();
    ASSERT_TRUE(backAtRest());

    SCOPED_TRACE("Shift steps the language, held past the auto-repeat delay");
    press();
    ASSERT_TRUE(listening());
    ASSERT_EQ(desktop->appState.sessionOutputLanguage().rawValue, "auto");
    runRealTime(700);
    tap("shift");
    EXPECT_TRUE(waitUntil([&] { return desktop->appState.sessionOutputLanguage().rawValue == "zh-Hans"; }, 10000));
    runRealTime(300);
    // The modifier goes up first; the key goes on repeating until it is let go.
    for (const QString &key : GetParam().keys) {
        ASSERT_TRUE(xdotool({"keyup", key}));
        runRealTime(300);
    }
    tap("Escape");
    ASSERT_TRUE(backAtRest());
    settle();
    EXPECT_EQ(target->text("body").value_or(untouchedBody), untouchedBody) << "no key of the hold typed: " << lines();

    SCOPED_TRACE("a selection in the tree");
    openTarget({"--select"});
    press();
    ASSERT_TRUE(listening());
    EXPECT_EQ(desktop->appState.interactionType(), InteractionType::command);
    EXPECT_EQ(desktop->appState.selectedText(), "quick brown");
    tap("Escape");
    letGo();
    ASSERT_TRUE(backAtRest());

    SCOPED_TRACE("a selection that can only be copied");
    openTarget({"--focus", "canvas"});
    press();
    ASSERT_TRUE(listening());
    // The program's lines say whether it saw the copy and put its selection on the clipboard.
    EXPECT_EQ(desktop->appState.interactionType(), InteractionType::command) << lines();
    EXPECT_EQ(desktop->appState.selectedText(), "canvas selection");
    tap("Escape");
    letGo();
    ASSERT_TRUE(backAtRest());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, HotkeyModesEndToEnd, everyHotkeyMode(), modeName);
