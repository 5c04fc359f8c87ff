// Key-down to pasted text on the real desktop: the X11 hotkey, speech through the
// PulseAudio pipe microphone, the real recogniser clients over TLS, the real text service
// and usage report, and the paste into the target program. Only the outside services
// (backend, recognisers, the omni model) are local fakes.
#include "GtkTarget.h"
#include "WritingDesktop.h"

#include "session/HotkeyService.h"
#include "session/PromptContext.h"
#include "support/MainThreadWatchdog.h"
#include "support/Printers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_WRITING_DESKTOP() VELMO_REQUIRE_NONE_MISSING(missingWritingDesktop())

const QString originalBody = QStringLiteral("The quick brown fox");

// Synthesised once per run: espeak-ng takes a moment.
const QByteArray &speech()
{
    static const QByteArray audio = synthesizedSpeech(QStringLiteral("jumps over the lazy dog"));
    return audio;
}

QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class WritingEndToEnd : public ::testing::Test {
protected:
    // The desktop and the target program, with the target's body focused and known to the
    // accessibility bus before the first press.
    void open(WritingDesktop::Protocol protocol, QStringList targetArguments = {})
    {
        desktop = std::make_unique<WritingDesktop>(protocol);
        target = std::make_unique<TargetProgram>(targetArguments);
        ASSERT_TRUE(target->waitUntilFrontmost(desktop->desktop.tree)) << target->lines().join('\n').toStdString();
        ASSERT_GT(speech().size(), 16000) << "espeak-ng and sox produced no speech";
    }
    void TearDown() override
    {
        target.reset();
        desktop.reset();
    }
    bool bodyBecomes(const QString &text)
    {
        // The target reports a field only once it changes.
        return waitUntil([&] { return target->text("body").value_or(originalBody) == text; });
    }
    std::string lines() const { return target->lines().join('\n').toStdString(); }

    std::unique_ptr<WritingDesktop> desktop;
    std::unique_ptr<TargetProgram> target;
};

class DictationEndToEnd : public WritingEndToEnd, public ::testing::WithParamInterface<WritingDesktop::Protocol> {};

} // namespace

TEST_P(DictationEndToEnd, ThePolishedTextLandsAtTheCursorAndIsReported)
{
    REQUIRE_WRITING_DESKTOP();
    open(GetParam());
    desktop->classic.transcript = QStringLiteral("jumps over the lazy dog");
    desktop->answerPolish(QStringLiteral(" jumps over the lazy dog."));

    ASSERT_TRUE(desktop->dictate(speech()));
    ASSERT_TRUE(desktop->waitForOutcome());
    EXPECT_TRUE(bodyBecomes(originalBody + " jumps over the lazy dog.")) << lines();
    EXPECT_EQ(desktop->appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(desktop->classic.audio(), speech()) << "the recogniser hears exactly what was said, in order";

    const auto textRequests = desktop->backend.requestsTo("/api/text/process");
    ASSERT_EQ(textRequests.size(), 1u);
    EXPECT_EQ(bodyOf(textRequests[0])["text"], "jumps over the lazy dog");
    const QJsonObject context = bodyOf(textRequests[0])["context"].toObject();
    EXPECT_EQ(context["appName"], "Mail Composer") << textRequests[0].body.toStdString();
    // The ancestors are described, but not by where the program lives on this machine (Qt
    // gives an application's executable path as its description).
    EXPECT_TRUE(context["parentChain"].toString().contains("Mail Composer")) << textRequests[0].body.toStdString();
    const QString programPath = QFileInfo(QStringLiteral(VELMO_TEST_TARGET_APP)).canonicalFilePath();
    ASSERT_FALSE(programPath.isEmpty());
    for (auto it = context.constBegin(); it != context.constEnd(); ++it)
        EXPECT_FALSE(it.value().toString().contains(programPath)) << it.key().toStdString() << ": "
                                                                   << it.value().toString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !desktop->reports().empty(); }));
    EXPECT_EQ(bodyOf(desktop->reports()[0]), (QJsonObject{{"words", 5}, {"mode", "classic"}, {"task", "dictation"}}));
}

INSTANTIATE_TEST_SUITE_P(Recognisers, DictationEndToEnd,
                         ::testing::Values(WritingDesktop::Protocol::doubao, WritingDesktop::Protocol::qwen),
                         [](const auto &info) {
                             return info.param == WritingDesktop::Protocol::doubao ? "Doubao" : "Qwen";
                         });

TEST_F(WritingEndToEnd, ACommandReplacesTheSelection)
{
    REQUIRE_WRITING_DESKTOP();
    open(WritingDesktop::Protocol::doubao, {"--select"});
    desktop->classic.transcript = QStringLiteral("make it slow and red");
    desktop->answerPolish(QStringLiteral("slow red"));

    ASSERT_TRUE(desktop->dictate(speech()));
    ASSERT_TRUE(desktop->waitForOutcome());
    EXPECT_TRUE(bodyBecomes("The slow red fox")) << lines();
    const auto textRequests = desktop->backend.requestsTo("/api/text/process");
    ASSERT_EQ(textRequests.size(), 1u);
    EXPECT_EQ(bodyOf(textRequests[0])["task"], "command");
    EXPECT_EQ(bodyOf(textRequests[0])["selectedText"], "quick brown");
    EXPECT_EQ(bodyOf(textRequests[0])["command"], "make it slow and red");
    ASSERT_TRUE(waitUntil([&] { return !desktop->reports().empty(); }));
    EXPECT_EQ(bodyOf(desktop->reports()[0])["task"], "command");
}

TEST_F(WritingEndToEnd, RireModeHearsTheDictationWithTheSpeakersContextAndPastesTheModelsText)
{
    REQUIRE_WRITING_DESKTOP();
    open(WritingDesktop::Protocol::doubao);
    desktop->appState.setDiraModeEnabled(true);
    desktop->profile = UserProfile{.id = "u1", .displayName = QStringLiteral("Ada")};
    desktop->omni.answer = QStringLiteral(" jumps over the dog.");

    ASSERT_TRUE(desktop->dictate(speech()));
    ASSERT_TRUE(desktop->waitForOutcome());
    EXPECT_TRUE(bodyBecomes(originalBody + " jumps over the dog.")) << lines();
    EXPECT_EQ(desktop->omni.audio(), speech());
    EXPECT_TRUE(desktop->omni.instructions().contains(PromptContext::profileBlock(desktop->profile)))
        << desktop->omni.instructions().toStdString();
    EXPECT_TRUE(desktop->omni.instructions().contains(QStringLiteral("App: Mail Composer")));
    EXPECT_EQ(desktop->classic.connections(), 0);
    ASSERT_TRUE(waitUntil([&] { return !desktop->reports().empty(); }));
    EXPECT_EQ(bodyOf(desktop->reports()[0]), (QJsonObject{{"words", 4}, {"mode", "dira"}, {"task", "dictation"}}));
}

TEST_F(WritingEndToEnd, TheMainFailuresShowTheirMessageAndPasteOnlyTheRawTranscript)
{
    REQUIRE_WRITING_DESKTOP();
    open(WritingDesktop::Protocol::qwen);
    desktop->classic.transcript = QStringLiteral("jumps over the lazy dog");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *messageID;
        QString body;
        bool whileHeld; // fails before anything is said
    };
    const std::vector<Case> cases{
        {"recogniser down", [&] { desktop->classic.refuseSetup = true; }, "error.voiceUnavailable", originalBody, true},
        {"backend down", [&] { desktop->grantsAnswered = false; }, "error.voiceUnavailable", originalBody, true},
        {"polish fails", [&] { desktop->answerTextRequests(HttpResponse::json(500, "{}")); }, "error.aiUnavailable",
         originalBody + "jumps over the lazy dog", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desktop->classic.refuseSetup = false;
        desktop->grantsAnswered = true;
        desktop->answerPolish(QStringLiteral(" jumps."));
        // A fresh resolution each time, as after a restart.
        desktop->providers.forgetASR(desktop->providers.activeASR());
        c.arrange();
        if (c.whileHeld)
            ASSERT_TRUE(desktop->pressUntilOutcome());
        else
            ASSERT_TRUE(desktop->dictate(speech()) && desktop->waitForOutcome());
        EXPECT_EQ(desktop->appState.currentMode(), VoiceMode::error);
        EXPECT_EQ(desktop->appState.errorMessage(), qtTrId(c.messageID));
        EXPECT_TRUE(bodyBecomes(c.body)) << lines();
        desktop->tapEscape();
        // A press while the session is still being torn down is refused.
        ASSERT_TRUE(waitUntil(
            [&] { return desktop->appState.currentMode() == VoiceMode::idle && !desktop->driver->isTearingDown(); }));
    }
    settle();
    EXPECT_TRUE(desktop->reports().empty());
}

TEST_F(WritingEndToEnd, EscWhileTheTextIsWrittenPastesNothing)
{
    REQUIRE_WRITING_DESKTOP();
    open(WritingDesktop::Protocol::doubao);
    desktop->classic.transcript = QStringLiteral("jumps over the lazy dog");
    HttpResponse held = HttpResponse::json(200, R"({"text": " jumps.", "action": "edit"})");
    held.hold = true;
    desktop->answerTextRequests(held);

    ASSERT_TRUE(desktop->dictate(speech()));
    ASSERT_TRUE(waitUntil([&] { return !desktop->backend.requestsTo("/api/text/process").empty(); }));
    desktop->tapEscape();
    ASSERT_TRUE(waitUntil([&] { return desktop->appState.currentMode() == VoiceMode::idle; }));
    desktop->backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !desktop->driver->isTearingDown(); }));
    settle();
    EXPECT_EQ(target->text("body").value_or(originalBody), originalBody) << lines();
    EXPECT_FALSE(desktop->appState.errorMessage());
    EXPECT_TRUE(desktop->reports().empty());
}

// Holding the hotkey must not take the focus from the application the user writes in: its
// selection, fields and paste target are read while the key is down.
TEST_F(WritingEndToEnd, TheApplicationKeepsItsFocusWhileTheHotkeyIsHeld)
{
    REQUIRE_WRITING_DESKTOP();
    open(WritingDesktop::Protocol::doubao);
    desktop->driver->stop();
    HotkeyService hotkey(systemHotkeyPlatform());
    bool held = false;
    hotkey.onActivate = [&] { held = true; };
    hotkey.onDeactivate = [&] { held = false; };
    ASSERT_TRUE(hotkey.registerMode(HotkeyMode::fn));
    desktop->pressHotkey();
    ASSERT_TRUE(waitUntil([&] { return held; }));
    // A toolkit gives a window up for lost a moment after the focus leaves it.
    QElapsedTimer held500ms;
    held500ms.start();
    waitUntil([&] { return held500ms.elapsed() >= 500; });
    EXPECT_EQ(frontmostBundleId(desktop->desktop.tree), QStringLiteral("velmo_test_target"));
    desktop->releaseHotkey();
    EXPECT_TRUE(waitUntil([&] { return !held; }));
}

// Dictating into a GTK window, closing it and opening another used to hang the main thread
// for good within two seconds. The tree is read on its worker, as the application reads it;
// a watchdog ends the run, naming the step, if the main thread stops.
TEST_F(WritingEndToEnd, DictationIntoOneGtkWindowAfterAnotherNeverHangsTheMainThread)
{
    REQUIRE_WRITING_DESKTOP();
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    desktop = std::make_unique<WritingDesktop>(WritingDesktop::Protocol::doubao, WritingDesktop::Bubble::hidden,
                                               AccessibilityService::copyWait,
                                               Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")));
    desktop->classic.transcript = QStringLiteral("jumps over the lazy dog");
    ASSERT_GT(speech().size(), 16000) << "espeak-ng and sox produced no speech";
    MainThreadWatchdog watchdog(std::chrono::seconds(2));
    constexpr int windows = 3;
    for (int window = 1; window <= windows; ++window) {
        const std::string step = "GTK window " + std::to_string(window) + " of " + std::to_string(windows);
        watchdog.setPhase(step + ": opening it and waiting for it on the bus");
        GtkTarget gtk({"--churn"});
        ASSERT_TRUE(gtk.waitUntilFrontmost(desktop->desktop.tree)) << gtk.lines().join('\n').toStdString();

        watchdog.setPhase(step + ": dictating into it");
        const QString polished = QStringLiteral(" Window %1 jumps.").arg(window);
        desktop->answerPolish(polished);
        ASSERT_TRUE(desktop->dictate(speech()));
        ASSERT_TRUE(desktop->waitForOutcome());
        EXPECT_TRUE(waitUntil([&] { return gtk.text("body") == originalBody + polished; }))
            << gtk.lines().join('\n').toStdString();
        EXPECT_FALSE(desktop->appState.errorMessage());

        watchdog.setPhase(step + ": closing it");
        ASSERT_TRUE(gtk.quit());
    }
}
