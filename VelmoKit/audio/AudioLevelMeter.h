// The smoothed loudness meter of the recording overlay. Capture makes one per session and
// feeds it every chunk on its buffer thread; its output (0...0.26) is published as the
// service's audio level.
#pragma once

#include <QByteArrayView>

namespace Velmo {

// Root mean square of a chunk of 16-bit little-endian samples, each taken as s / 32767;
// 0 for a chunk shorter than one sample. An odd last byte is ignored.
float pcm16RootMeanSquare(QByteArrayView chunk);

class AudioLevelMeter final {
public:
    // Returns the new smoothed level and keeps it as the state for the next chunk.
    float process(QByteArrayView chunk);
    float smoothedLevel() const { return m_smoothedLevel; }

private:
    float m_smoothedLevel = 0.0f;
};

} // namespace Velmo
