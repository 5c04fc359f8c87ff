// Every sample the user says before letting go of the hotkey reaches the recogniser, the
// last ones too. The user speaks into the PulseAudio pipe microphone at a microphone's
// pace and lets go at once or a moment after the last word, as people do; the local
// recogniser (or Rire Mode's model) records what it receives, and it must be exactly what
// was said: the same samples in the same order.
#include "WritingDesktop.h"

#include "audio/Pcm16.h"
#include "support/Printers.h"

#include <QCryptographicHash>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_WRITING_DESKTOP() VELMO_REQUIRE_NONE_MISSING(missingWritingDesktop())

enum class Listener { recogniser, rireMode };
enum class Machine { idle, busy };

struct Utterance {
    Listener listener;
    double seconds;           // how long the user speaks
    int releaseAfterMs;       // from the last sample written to the key let go
    Machine machine;
};

std::string describe(const Utterance &u)
{
    return std::string(u.listener == Listener::recogniser ? "Recogniser" : "RireMode") + "_"
        + std::to_string(int(u.seconds * 1000)) + "ms_ReleasedAfter" + std::to_string(u.releaseAfterMs) + "ms"
        + (u.machine == Machine::busy ? "_Busy" : "");
}

std::string describe(const ::testing::TestParamInfo<Utterance> &info)
{
    return describe(info.param);
}

void PrintTo(const Utterance &u, std::ostream *out)
{
    *out << describe(u);
}

// Audio where every sample counts: a loud, never-repeating signal, so that a sample lost,
// doubled or moved changes the digest.
QByteArray utterance(double seconds)
{
    QByteArray pcm;
    std::uint32_t state = 0x9e3779b9u;
    const int samples = int(seconds * 16000);
    for (int i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        appendPcm16Sample(pcm, std::int16_t(int(state >> 16) % 12000 - 6000));
    }
    return pcm;
}

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

// Two threads spinning for as long as it lives: the machine the user has while a build runs.
class BusyLoops {
public:
    explicit BusyLoops(Machine machine)
    {
        if (machine == Machine::busy) {
            for (int i = 0; i < 2; ++i)
                m_threads.emplace_back([this] {
                    while (!m_stop.load(std::memory_order_relaxed)) {
                    }
                });
        }
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (auto &thread : m_threads)
            thread.join();
    }

private:
    std::atomic_bool m_stop{false};
    std::vector<std::thread> m_threads;
};

class EveryWord : public ::testing::TestWithParam<Utterance> {};

} // namespace

TEST_P(EveryWord, TheListenerReceivesExactlyWhatWasSaidBeforeTheRelease)
{
    REQUIRE_WRITING_DESKTOP();
    const Utterance &u = GetParam();
    const QByteArray said = utterance(u.seconds);
    WritingDesktop desktop(WritingDesktop::Protocol::doubao);
    desktop.appState.setDiraModeEnabled(u.listener == Listener::rireMode);
    desktop.classic.transcript = QStringLiteral("every word");
    desktop.omni.answer = QStringLiteral("every word");
    // Spoken into a program, as the user does.
    TargetProgram target(QStringList{});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.desktop.tree)) << target.lines().join('\n').toStdString();
    const BusyLoops loops(u.machine);

    desktop.pressHotkey();
    ASSERT_TRUE(waitUntil([&] { return desktop.audio.isCapturing() && desktop.driver->activeAudioPump(); }))
        << "no capture: mode " << int(desktop.appState.currentMode());
    ASSERT_TRUE(desktop.speak(said));
    if (u.releaseAfterMs > 0)
        QTest::qWait(u.releaseAfterMs);
    desktop.releaseHotkey();
    ASSERT_TRUE(desktop.waitForOutcome());

    const QByteArray heard = u.listener == Listener::recogniser ? desktop.classic.audio() : desktop.omni.audio();
    EXPECT_EQ(digest(heard), digest(said)) << "received " << heard.size() << " of " << said.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Utterances, EveryWord,
                         ::testing::Values(Utterance{Listener::recogniser, 0.5, 0, Machine::idle},
                                           Utterance{Listener::recogniser, 1.0, 300, Machine::idle},
                                           Utterance{Listener::recogniser, 4.0, 100, Machine::busy},
                                           Utterance{Listener::recogniser, 9.0, 300, Machine::idle},
                                           Utterance{Listener::rireMode, 1.0, 0, Machine::busy},
                                           Utterance{Listener::rireMode, 4.0, 300, Machine::idle}),
                         [](const auto &info) { return describe(info); });
