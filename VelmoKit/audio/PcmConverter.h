// Turns a device's PCM (any rate, any channel count, 8/16/32-bit integer or float
// samples) into the capture format: 16 kHz mono signed 16-bit little-endian. Buffers may
// end mid-frame; the rest is kept for the next one. One per capture session, used on its
// buffer thread.
#pragma once

#include "platform/MicrophoneBackend.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace Velmo {

class PcmConverter final {
public:
    explicit PcmConverter(PcmFormat input);

    // The converted samples of every whole frame received so far and not yet returned.
    QByteArray convert(QByteArrayView bytes);

private:
    float sampleAt(const char *frame, int channel) const;
    void lowPass(std::vector<float> &samples);

    PcmFormat m_input;
    bool m_passThrough;
    QByteArray m_partialFrame;
    // Resampling state: anti-aliasing filter taps and history, and the pending samples
    // with the position of the next output sample among them (in input samples).
    std::vector<float> m_taps;
    std::vector<float> m_filterHistory;
    std::vector<float> m_pending;
    double m_nextPosition = 0.0;
    double m_step;
};

} // namespace Velmo
