// The ten-band spectrum meter of the recording overlay, shaped to look lively for speech.
// Capture makes one per session (1,024-point FFT, 10 bands, 16 kHz) and feeds it every
// chunk on its buffer thread.
#pragma once

#include "audio/RealFft.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace Velmo {

class SpectrumAnalyzer final {
public:
    SpectrumAnalyzer(std::int64_t fftSize = 1024, std::int64_t bandCount = 10, double sampleRate = 16000.0);

    // Slides the chunk into the window, updates the band levels and returns a copy of them
    // (each 0 ... its cap).
    std::vector<float> process(QByteArrayView chunk);
    void appendSamples(QByteArrayView chunk);

    std::int64_t fftSize() const { return m_fftSize; }
    std::int64_t bandCount() const { return m_bandCount; }
    const std::vector<float> &window() const { return m_window; }
    const std::vector<float> &sampleBuffer() const { return m_sampleBuffer; }
    const std::vector<int> &bandEdges() const { return m_bandEdges; }
    const std::vector<float> &bandTiltDB() const { return m_bandTiltDB; }
    const std::vector<float> &bandVisualCaps() const { return m_bandVisualCaps; }
    const std::vector<float> &bandLevels() const { return m_bandLevels; }

private:
    void computeBandEdges(double sampleRate);
    void computeBandShaping(double sampleRate);

    std::int64_t m_fftSize;
    std::int64_t m_halfSize;
    std::int64_t m_bandCount;
    RealFft m_fft;
    std::vector<float> m_window;
    std::vector<float> m_sampleBuffer;
    std::vector<int> m_bandEdges;
    std::vector<float> m_bandTiltDB;
    std::vector<float> m_bandVoiceWeightDB;
    std::vector<float> m_bandVisualCaps;
    std::vector<float> m_bandLevels;
    // Scratch space for one analysis, kept to avoid allocating per chunk.
    std::vector<float> m_windowed;
    std::vector<float> m_power;
};

} // namespace Velmo
