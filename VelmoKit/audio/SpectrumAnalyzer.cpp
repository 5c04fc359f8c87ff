/*
 * Keeps a sliding window of the newest fftSize samples and updates the band levels once per chunk.
 * When the window is quiet the levels only decay; otherwise the window is shaped, transformed, and
 * each band's mean power becomes a 0 ... 1 level. Band edges, tilt, voice weights and visual caps
 * are fixed in the constructor and only read afterwards. The levels carry over between calls and
 * move toward each new target at separate rise and fall rates.
 */
#include "audio/SpectrumAnalyzer.h"

#include "audio/Pcm16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velmo {

namespace {

// These tables are used only when there are exactly ten bands; other band counts get weights and
// caps from the curves in computeBandShaping.
constexpr float voiceWeightsOfTenBands[] = {-12, -8, -3, 2, 7, 7.5, 4.5, 1, -2, -5};
constexpr float visualCapsOfTenBands[] = {0.28f, 0.42f, 0.62f, 0.85f, 1, 1, 0.92f, 0.8f, 0.66f, 0.52f};

float clampUnit(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer(std::int64_t fftSize, std::int64_t bandCount, double sampleRate)
    : m_fftSize(fftSize)
    , m_halfSize(fftSize / 2)
    , m_bandCount(bandCount)
    , m_fft(int(fftSize))
    , m_window(std::size_t(fftSize))
    , m_sampleBuffer(std::size_t(fftSize), 0.0f)
    , m_bandLevels(std::size_t(bandCount), 0.0f)
    , m_windowed(std::size_t(fftSize))
    , m_power(std::size_t(m_halfSize))
{
    // The normalised periodic Hann window: w[0] = 0, peak 1.633 at N/2.
    for (std::int64_t n = 0; n < fftSize; ++n)
        m_window[n] = float(0.8165 * (1.0 - std::cos(2.0 * std::numbers::pi * double(n) / double(fftSize))));
    // Shaping reads the edges to place each band's centre, so the edges must be computed first.
    computeBandEdges(sampleRate);
    computeBandShaping(sampleRate);
}

void SpectrumAnalyzer::computeBandEdges(double sampleRate)
{
    // Logarithmically spaced from 180 Hz up to 5.6 kHz (or 400 Hz under Nyquist).
    const double binWidth = sampleRate / double(m_fftSize);
    // At 16 kHz, 8000 - 400 = 7600 exceeds 5600, so the top is 5.6 kHz; an 8 kHz rate would give
    // 3600 Hz.
    const double topFrequency = std::min(sampleRate * 0.5 - 400.0, 5600.0);
    const double ratio = topFrequency / 180.0;
    const int maxBin = int(m_fftSize / 2 - 1);
    m_bandEdges.resize(std::size_t(m_bandCount + 1));
    for (std::int64_t i = 0; i <= m_bandCount; ++i) {
        // Example at 1,024 points and 16 kHz: bins are 15.625 Hz wide, so 180 Hz rounds to bin 12
        // and 5600 Hz to bin 358.
        const double edge = std::round(180.0 * std::pow(ratio, double(i) / double(m_bandCount)) / binWidth);
        // Keeping edges in 1 ... maxBin leaves the DC bin out and every bin inside m_power.
        m_bandEdges[i] = std::max(1, std::min(int(edge), maxBin));
    }
    for (std::int64_t i = 0; i < m_bandCount; ++i) {
        // Low bands can round to the same bin, so each edge is pushed one past the one before it.
        // Where maxBin stops the push, process still reads one bin.
        if (m_bandEdges[i] >= m_bandEdges[i + 1])
            m_bandEdges[i + 1] = std::min(m_bandEdges[i] + 1, maxBin);
    }
}

void SpectrumAnalyzer::computeBandShaping(double sampleRate)
{
    const double binWidth = sampleRate / double(m_fftSize);
    std::vector<double> centres(static_cast<std::size_t>(m_bandCount));
    for (std::int64_t j = 0; j < m_bandCount; ++j)
        centres[j] = std::sqrt(std::max(1.0, m_bandEdges[j] * binWidth) * std::max(1.0, m_bandEdges[j + 1] * binWidth));

    // Speech has less energy in the higher bands: tilt them up 4.5 dB per octave.
    m_bandTiltDB.resize(std::size_t(m_bandCount));
    for (std::int64_t j = 0; j < m_bandCount; ++j)
        m_bandTiltDB[j] = float(std::log2(centres[j] / centres[0])) * 4.5f;

    if (m_bandCount == 10) {
        m_bandVoiceWeightDB.assign(std::begin(voiceWeightsOfTenBands), std::end(voiceWeightsOfTenBands));
        m_bandVisualCaps.assign(std::begin(visualCapsOfTenBands), std::end(visualCapsOfTenBands));
        return;
    }
    // x runs from 0 to 1 across the bands. With one band x is 0; with two bands x is 0 and 1.
    const double span = m_bandCount < 3 ? 1.0 : double(m_bandCount - 1);
    m_bandVoiceWeightDB.resize(std::size_t(m_bandCount));
    m_bandVisualCaps.resize(std::size_t(m_bandCount));
    for (std::int64_t j = 0; j < m_bandCount; ++j) {
        const double x = double(j) / span;
        // The weight is a bump mid-range, minus a dip at the lowest band and a slope down toward
        // the top. The cap is a bump near the middle on a floor of 0.34, so every cap lies in 0.34
        // ... 1.
        const double weight = 8.0 * std::exp(-std::pow((x - 0.5) / 0.2, 2)) - 12.0 * std::exp(-std::pow(x / 0.22, 2)) - 5.0 * x;
        const double cap = 0.66 * std::exp(-std::pow((x - 0.48) / 0.3, 2)) + 0.34;
        m_bandVoiceWeightDB[j] = float(weight);
        m_bandVisualCaps[j] = float(cap);
    }
}

void SpectrumAnalyzer::appendSamples(QByteArrayView chunk)
{
    const qsizetype count = chunk.size() / 2;
    if (count < 1)
        return;
    const auto size = qsizetype(m_fftSize);
    // Only the newest fftSize samples of a long chunk can fit; a chunk no longer than the window
    // is taken whole.
    const qsizetype firstNew = std::max<qsizetype>(0, count - size);
    const qsizetype taken = count - firstNew;
    // Keep the newest samples last: shift out as many old ones as arrive.
    std::move(m_sampleBuffer.begin() + taken, m_sampleBuffer.end(), m_sampleBuffer.begin());
    float *out = m_sampleBuffer.data() + (size - taken);
    for (qsizetype i = firstNew; i < count; ++i)
        *out++ = float(pcm16Sample(chunk, i)) / 32767.0f;
}

std::vector<float> SpectrumAnalyzer::process(QByteArrayView chunk)
{
    appendSamples(chunk);

    float sumOfSquares = 0.0f;
    for (float sample : m_sampleBuffer)
        sumOfSquares += sample * sample;
    // This is the mean over the whole window, so a quiet chunk still counts the louder samples
    // left in the window.
    const float meanSquare = sumOfSquares / float(m_fftSize);
    // -44 dB is a mean square of about 4e-5, and the 1e-12 keeps log10 finite on digital silence.
    if (10.0f * std::log10(meanSquare + 1e-12f) < -44.0f) {
        // Silent window: let the bars fall and skip the FFT.
        for (float &level : m_bandLevels) {
            // Starting from 1.0, twelve silent chunks bring a level under 0.004, and it is then
            // set to 0.
            level *= 0.62f;
            if (level < 0.004f)
                level = 0.0f;
        }
        return m_bandLevels;
    }

    for (std::int64_t n = 0; n < m_fftSize; ++n)
        m_windowed[n] = m_sampleBuffer[n] * m_window[n];
    m_fft.powerSpectrum(m_windowed.data(), m_power.data());

    // Powers are taken as four times |Y[k]|^2, the scale of the packed real FFT the band
    // constants were tuned against.
    const float scale = 4.0f / (float(m_fftSize) * float(m_fftSize));
    for (std::int64_t i = 0; i < m_bandCount; ++i) {
        const int lo = m_bandEdges[i];
        // Guarantees at least one bin even where two edges met at maxBin.
        const int hi = std::max(m_bandEdges[i + 1], lo + 1);
        float sum = 0.0f;
        for (int k = lo; k < hi; ++k)
            sum += m_power[k];
        const float mean = sum / float(hi - lo);
        const float decibels = 10.0f * std::log10(mean * scale + 1e-12f);
        // After tilt and weight, -68 dB maps to 0 and -28 dB to 1; raising to 1.25 then pushes low
        // values further down.
        float value = clampUnit((decibels + m_bandTiltDB[i] + m_bandVoiceWeightDB[i] + 68.0f) / 40.0f);
        value = std::pow(value, 1.25f);
        const float target = std::min(m_bandVisualCaps[i], value);
        // Rising closes 55% of the gap per chunk and falling 24%, so bars jump up and sink slowly.
        const float coefficient = target > m_bandLevels[i] ? 0.55f : 0.24f;
        m_bandLevels[i] += (target - m_bandLevels[i]) * coefficient;
    }
    return m_bandLevels;
}

} // namespace Velmo
