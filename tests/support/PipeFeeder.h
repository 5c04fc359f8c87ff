// Feeds the pipe microphone with quiet noise at real-time pace until destroyed, so that a
// capture started meanwhile hears something at once. For the capture-latency benchmarks.
#pragma once

#include "audio/Pcm16.h"
#include "support/SpeechFixture.h"

#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <thread>

namespace Velmo::Testing {

class PipeFeeder {
public:
    explicit PipeFeeder(QString fifo)
        : m_thread([this, fifo] {
            QByteArray block;
            for (int i = 0; i < 320; ++i)
                appendPcm16Sample(block, std::int16_t(i % 2 ? 300 : -300));
            while (!m_stop)
                writeToFifo(fifo, block, true);
        })
    {
    }
    ~PipeFeeder()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

private:
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

// The feeder writes a block every 20 ms. A user's press lands anywhere in that
// period; presses made right after the previous stream closed would all land at the same
// point of it and measure one phase only.
inline void pauseToARandomPointOfTheMicrophonePeriod()
{
    QTest::qWait(int(QRandomGenerator::global()->bounded(40)));
}

} // namespace Velmo::Testing
