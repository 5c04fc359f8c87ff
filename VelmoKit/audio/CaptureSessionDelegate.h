// The per-buffer work of one capture session, on its buffer thread: the startup gate, the
// caller's chunk handler, both meters and the throttle that lets at most 30 meter updates
// a second go to the main thread.
#pragma once

#include "audio/AudioCaptureStartupGate.h"
#include "audio/AudioLevelMeter.h"
#include "audio/SpectrumAnalyzer.h"
#include "foundation/Clock.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Velmo {

using ChunkHandler = std::function<void(const QByteArray &)>;

// Where a session's chunks go. A start while capture already runs hands the running
// session its new handler through it.
class ChunkHandlerSlot final {
public:
    explicit ChunkHandlerSlot(ChunkHandler handler)
        : m_handler(std::make_shared<ChunkHandler>(std::move(handler)))
    {
    }
    void replace(ChunkHandler handler)
    {
        auto next = std::make_shared<ChunkHandler>(std::move(handler));
        std::lock_guard lock(m_mutex);
        m_handler = std::move(next);
    }
    std::shared_ptr<ChunkHandler> current() const
    {
        std::lock_guard lock(m_mutex);
        return m_handler;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<ChunkHandler> m_handler;
};

class CaptureSessionDelegate final {
public:
    using MetersHandler = std::function<void(float level, std::vector<float> bands)>;

    CaptureSessionDelegate(double preRollDuration, std::shared_ptr<ChunkHandlerSlot> onChunk, MetersHandler onMeters,
                           const Clock &clock);

    // One buffer in the capture format (whole samples).
    void handleBuffer(const QByteArray &bytes);

private:
    AudioCaptureStartupGate m_startupGate;
    std::shared_ptr<ChunkHandlerSlot> m_onChunk;
    MetersHandler m_onMeters;
    AudioLevelMeter m_levelMeter;
    SpectrumAnalyzer m_spectrumAnalyzer{1024, 10, 16000.0};
    const Clock &m_clock;
    std::optional<Clock::Duration> m_lastMeterPublishTime;
};

} // namespace Velmo
