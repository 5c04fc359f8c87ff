/*
 * Turns a pre-roll duration into a byte budget and spends it against incoming chunks, passing
 * chunks through whole once the budget is gone.
 */
#include "audio/AudioCaptureStartupGate.h"

#include "audio/CaptureFormat.h"

#include <algorithm>
#include <cmath>

namespace Velmo {

AudioCaptureStartupGate::AudioCaptureStartupGate(double preRollDuration)
    : m_remainingPreRollBytes(std::max<qint64>(
          0, CaptureFormat::bytesPerSample * qint64(std::round(preRollDuration * CaptureFormat::sampleRate))))
{
}

std::optional<QByteArray> AudioCaptureStartupGate::filter(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return std::nullopt;
    if (m_remainingPreRollBytes < 1)
        return chunk;
    // A chunk that crosses the boundary is cut: with 100 bytes left and a 640-byte chunk, the last
    // 540 bytes pass and the budget drops to 0.
    if (m_remainingPreRollBytes < chunk.size()) {
        QByteArray tail = chunk.mid(m_remainingPreRollBytes);
        m_remainingPreRollBytes = 0;
        return tail;
    }
    m_remainingPreRollBytes -= chunk.size();
    return std::nullopt;
}

} // namespace Velmo
