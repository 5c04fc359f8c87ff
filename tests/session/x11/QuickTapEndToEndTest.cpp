// A quick tap of the hotkey in every mode, on the real desktop and the PulseAudio
// microphone, while the selection read is slow (the focused program does not answer for a
// moment): the release comes before the microphone is even asked for, and still no
// recording stream is left open afterwards.
#include "HotkeyModeKeys.h"
#include "WritingDesktop.h"

#include "support/TestAudioServer.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// This process's recording streams on the test PulseAudio.
int ourRecordingStreams()
{
    const QString ours = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QJsonValue &output : TestAudioServer::list(QStringLiteral("source-outputs"))) {
        const QJsonObject properties = output.toObject().value(QStringLiteral("properties")).toObject();
        if (properties.value(QStringLiteral("application.process.id")).toString() == ours)
            ++count;
    }
    return count;
}

class QuickTapEndToEnd : public ::testing::TestWithParam<ModeKeys> {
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
        target = std::make_unique<TargetProgram>(QStringList());
        ASSERT_TRUE(target->waitUntilFrontmost(desktop->desktop.tree));
    }
    void TearDown() override
    {
        target.reset();
        desktop.reset();
    }

    // Presses the mode's keys, holds them `ms`, lets them go: one xdotool run, so the
    // hold is what the user's would be.
    bool tap(int ms)
    {
        QStringList arguments;
        for (const QString &key : GetParam().keys)
            arguments << QStringLiteral("keydown") << key;
        arguments << QStringLiteral("sleep") << QString::number(ms / 1000.0, 'f', 3);
        for (const QString &key : GetParam().keys)
            arguments << QStringLiteral("keyup") << key;
        return xdotool(arguments);
    }
    bool backAtRest()
    {
        return waitUntil([&] {
            return desktop->appState.currentMode() == VoiceMode::idle && !desktop->driver->hasSessionTask()
                && !desktop->driver->isTearingDown();
        });
    }

    std::unique_ptr<WritingDesktop> desktop;
    std::unique_ptr<TargetProgram> target;
};

} // namespace

TEST_P(QuickTapEndToEnd, NoRecordingStreamOutlivesATap)
{
    for (const int ms : {0, 20, 80, 150}) {
        SCOPED_TRACE(testing::Message() << ms << " ms tap");
        const qint64 sessionsBefore = desktop->appState.bubbleActivationCount();
        // The program stops answering, so reading its selection takes longer than the tap.
        ASSERT_TRUE(target->hang(1));
        ASSERT_TRUE(tap(ms));
        ASSERT_TRUE(waitUntil([&] { return desktop->appState.bubbleActivationCount() > sessionsBefore; }))
            << "the tap was not seen";
        ASSERT_TRUE(backAtRest());
        EXPECT_FALSE(desktop->appState.errorMessage());
        EXPECT_FALSE(desktop->audio.isCapturing());
        ASSERT_TRUE(waitUntil([&] { return desktop->microphones->openStreams() == 0 && ourRecordingStreams() == 0; }))
            << desktop->microphones->openStreams() << " microphone streams open, " << ourRecordingStreams()
            << " recording streams on the server";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, QuickTapEndToEnd, everyHotkeyMode(), modeName);
