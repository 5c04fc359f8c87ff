#include "audio/AudioLevelMeter.h"

#include "audio/Pcm16.h"

#include <algorithm>
#include <cmath>

namespace Velmo {

float pcm16RootMeanSquare(QByteArrayView chunk)
{
    const qsizetype count = chunk.size() / 2;
    if (count < 1)
        return 0.0f;
    float sumOfSquares = 0.0f;
    for (qsizetype i = 0; i < count; ++i) {
        const float value = float(pcm16Sample(chunk, i)) / 32767.0f;
        sumOfSquares += value * value;
    }
    return std::sqrt(sumOfSquares / float(count));
}

float AudioLevelMeter::process(QByteArrayView chunk)
{
    const float rms = pcm16RootMeanSquare(chunk);
    float target = 0.0f;
    if (rms > 0.0f) {
        const float decibels = 20.0f * std::log10(std::max(rms, 0.000001f));
        // -42 dBFS and below reads as silence; -16 dBFS and louder fills the meter.
        if (decibels > -42.0f) {
            const float x = std::min(std::max((decibels + 42.0f) / 26.0f, 0.0f), 1.0f);
            target = std::min(std::pow(x, 1.7f) * 0.26f, 0.26f);
        }
    }
    // Rise quickly, fall slowly, so the meter does not flicker between syllables.
    const float coefficient = target > m_smoothedLevel ? 0.5f : 0.18f;
    m_smoothedLevel += (target - m_smoothedLevel) * coefficient;
    return m_smoothedLevel;
}

} // namespace Velmo
