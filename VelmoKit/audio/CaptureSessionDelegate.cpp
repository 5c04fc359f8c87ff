#include "audio/CaptureSessionDelegate.h"

namespace Velmo {

namespace {
constexpr Clock::Duration meterPublishInterval = std::chrono::nanoseconds(1'000'000'000 / 30);
}

CaptureSessionDelegate::CaptureSessionDelegate(double preRollDuration, std::shared_ptr<ChunkHandlerSlot> onChunk,
                                               MetersHandler onMeters, const Clock &clock)
    : m_startupGate(preRollDuration)
    , m_onChunk(std::move(onChunk))
    , m_onMeters(std::move(onMeters))
    , m_clock(clock)
{
}

void CaptureSessionDelegate::handleBuffer(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    float level = 0.0f;
    std::vector<float> bands(10, 0.0f);
    if (const auto chunk = m_startupGate.filter(bytes)) {
        (*m_onChunk->current())(*chunk);
        // The meters see exactly what the caller sees.
        level = m_levelMeter.process(*chunk);
        bands = m_spectrumAnalyzer.process(*chunk);
    }
    // While the pre-roll is dropped the meters read zero and keep their state.

    const auto now = m_clock.monotonicNow();
    if (!m_lastMeterPublishTime || now - *m_lastMeterPublishTime >= meterPublishInterval) {
        m_lastMeterPublishTime = now;
        m_onMeters(level, std::move(bands));
    }
}

} // namespace Velmo
