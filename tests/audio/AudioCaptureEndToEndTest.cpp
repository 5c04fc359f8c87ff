// Real capture through the audio server: CI runs a PulseAudio daemon whose default source
// is a pipe (VELMO_TEST_MIC_FIFO, s16le 16 kHz mono). The test speaks into the pipe and
// expects the same audio back from AudioService. Without that daemon it skips, except in
// CI, where it fails.
#include "audio/AudioLevelMeter.h"
#include "audio/AudioService.h"
#include "audio/Pcm16.h"
#include "audio/SystemAudio.h"
#include "foundation/Task.h"
#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/SpeechFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(AudioCaptureEndToEnd, DeliversWhatThePipeMicrophoneHears)
{
    const QString fifo = micFifoPath();
    if (fifo.isEmpty())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("VELMO_TEST_MIC_FIFO is not set: no PulseAudio pipe microphone to capture from");
    const MicrophoneLock microphone;
    const QByteArray speech = synthesizedSpeech("Velmo hears every word you say into the pipe.");
    ASSERT_GT(speech.size(), 32000) << "espeak-ng and sox produced no speech";

    AudioService service(systemAudioDependencies());
    std::mutex mutex;
    QByteArray captured;
    bool oddChunk = false;
    auto started = Testing::start([&](CancellationToken token) -> QCoro::Task<void> {
        co_await service.startCapture(AudioCaptureSource::systemDefault(), [&](const QByteArray &chunk) {
            std::lock_guard lock(mutex);
            oddChunk = oddChunk || chunk.size() % 2 != 0;
            captured += chunk;
        }, token);
    });
    ASSERT_FALSE(finish(started).error()) << "capture did not start";
    float loudest = 0;
    QObject::connect(&service, &AudioService::audioLevelChanged, &service, [&] { loudest = std::max(loudest, service.audioLevel()); });

    // Spoken at the pace of a real microphone, so the meters move as they would.
    std::atomic_bool written{false};
    std::thread speaker([&] { written = writeToFifo(fifo, speech, true); });
    const auto capturedSize = [&] {
        std::lock_guard lock(mutex);
        return captured.size();
    };
    waitUntil([&] { return capturedSize() >= speech.size(); });
    speaker.join();
    ASSERT_TRUE(written);
    service.stopCapture();
    settle();

    std::lock_guard lock(mutex);
    EXPECT_FALSE(oddChunk);
    EXPECT_LE(std::abs(captured.size() - speech.size()), 4096) << "captured " << captured.size() << " of " << speech.size();
    EXPECT_GT(loudest, 0.0f);
    // Same format, same samples: the server passes the pipe's 16 kHz mono through.
    const qsizetype common = std::min(captured.size(), speech.size());
    EXPECT_EQ(captured.left(common), speech.left(common));
    EXPECT_NEAR(pcm16RootMeanSquare(captured), pcm16RootMeanSquare(speech), 0.01);
}
