/*
 * Converts device PCM to the capture format in stages. Whole frames are split off and any
 * remainder is carried to the next call; each frame's channels are decoded to floats in -1 ... 1
 * and averaged to mono. At 16 kHz the mono samples are written straight out; at other rates they
 * are low-pass filtered when the input is faster, then linearly interpolated. Input already in the
 * capture format skips decoding and comes back as whole frames. The partial frame, filter history,
 * pending samples and next output position all persist between calls, so one converter must see
 * one stream's buffers in order.
 */
#include "audio/PcmConverter.h"

#include "audio/CaptureFormat.h"
#include "audio/Pcm16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Velmo {

namespace {

// An odd length puts the filter's centre on tap 31, so the output lags the input by 31 samples,
// and the history kept between calls is 62 samples.
constexpr int filterLength = 63;

// A windowed-sinc low-pass (Blackman window) with its cut-off at `cutoff` cycles per
// input sample, normalised to unit gain.
std::vector<float> lowPassTaps(double cutoff)
{
    std::vector<float> taps(filterLength);
    const double middle = (filterLength - 1) / 2.0;
    double sum = 0;
    for (int n = 0; n < filterLength; ++n) {
        const double x = n - middle;
        // At the centre x is 0, where sin(2 pi c x) / (pi x) tends to 2c, so that limit is used
        // instead of dividing by zero.
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / (filterLength - 1))
            + 0.08 * std::cos(4 * std::numbers::pi * n / (filterLength - 1));
        taps[n] = float(sinc * window);
        sum += sinc * window;
    }
    // Dividing by the sum makes the taps add up to 1, so a constant signal passes at its own level
    // whatever the cut-off.
    for (float &tap : taps)
        tap = float(tap / sum);
    return taps;
}

std::int16_t toPcm16(float value)
{
    // Example: 1.0 scales to 32768 and is clamped to 32767, while -1.0 gives -32768 exactly.
    return std::int16_t(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
}

} // namespace

PcmConverter::PcmConverter(PcmFormat input)
    : m_input(input)
    , m_passThrough(input == PcmFormat{CaptureFormat::sampleRate, 1, PcmFormat::SampleType::Int16})
    , m_step(double(input.sampleRate) / CaptureFormat::sampleRate)
{
    // Above 16 kHz, remove what 16 kHz cannot carry before dropping samples (a little
    // under 8 kHz, so the filter's slope ends before the new Nyquist frequency).
    if (input.sampleRate > CaptureFormat::sampleRate) {
        // Example: at 48 kHz the cut-off is 0.45 * 16000 / 48000 = 0.15 cycles per input sample,
        // i.e. 7.2 kHz. Rates at or below 16 kHz leave m_taps empty and are not filtered.
        m_taps = lowPassTaps(0.45 * CaptureFormat::sampleRate / input.sampleRate);
        // Zeros stand for silence before the stream's first sample.
        m_filterHistory.assign(filterLength - 1, 0.0f);
    }
}

float PcmConverter::sampleAt(const char *frame, int channel) const
{
    const char *p = frame + channel * m_input.bytesPerSample();
    switch (m_input.sampleType) {
    case PcmFormat::SampleType::UInt8:
        // Unsigned 8-bit is centred on 128: 0 maps to -1 and 255 to just under 1.
        return (float(std::uint8_t(*p)) - 128.0f) / 128.0f;
    case PcmFormat::SampleType::Int16:
        return float(pcm16Sample(QByteArrayView(p, 2), 0)) / 32768.0f;
    case PcmFormat::SampleType::Int32: {
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        // Assembled byte by byte in little-endian order, as pcm16Sample does, so the host's byte
        // order never matters.
        const auto value = std::int32_t(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24);
        return float(double(value) / 2147483648.0);
    }
    case PcmFormat::SampleType::Float32: {
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        const std::uint32_t bits = std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN and infinity become silence and finite values are clamped, so toPcm16 only sees -1
        // ... 1 from this path.
        return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
    }
    return 0.0f;
}

void PcmConverter::lowPass(std::vector<float> &samples)
{
    // Output sample i is the weighted sum of entries i ... i + 62 of history plus new samples, so
    // consecutive buffers join without a seam.
    std::vector<float> input = m_filterHistory;
    input.insert(input.end(), samples.begin(), samples.end());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float sum = 0.0f;
        for (int t = 0; t < filterLength; ++t)
            sum += m_taps[t] * input[i + t];
        samples[i] = sum;
    }
    // The last 62 entries become the next history, even when this call brought fewer than 62
    // samples.
    m_filterHistory.assign(input.end() - (filterLength - 1), input.end());
}

QByteArray PcmConverter::convert(QByteArrayView bytes)
{
    QByteArray data = m_partialFrame + bytes.toByteArray();
    const int frameBytes = m_input.bytesPerFrame();
    // A format with no bytes per frame yields nothing, which also keeps the division below from
    // being by zero.
    if (frameBytes <= 0)
        return {};
    const qsizetype wholeFrames = data.size() / frameBytes;
    // Example: stereo Int16 has 4-byte frames, so 10 bytes give 2 whole frames and 2 bytes are
    // kept.
    m_partialFrame = data.mid(wholeFrames * frameBytes);
    if (m_passThrough) {
        data.truncate(wholeFrames * frameBytes);
        return data;
    }

    std::vector<float> mono(static_cast<std::size_t>(wholeFrames));
    for (qsizetype f = 0; f < wholeFrames; ++f) {
        const char *frame = data.constData() + f * frameBytes;
        float sum = 0.0f;
        for (int c = 0; c < m_input.channelCount; ++c)
            sum += sampleAt(frame, c);
        // Channels are averaged, not summed, so full scale on every channel stays full scale.
        mono[f] = sum / float(m_input.channelCount);
    }

    QByteArray out;
    if (m_input.sampleRate == CaptureFormat::sampleRate) {
        out.reserve(qsizetype(mono.size()) * 2);
        for (float value : mono)
            appendPcm16Sample(out, toPcm16(value));
        return out;
    }

    if (!m_taps.empty())
        lowPass(mono);
    m_pending.insert(m_pending.end(), mono.begin(), mono.end());
    // Linear interpolation between the (band-limited) input samples.
    out.reserve(qsizetype(double(m_pending.size()) / m_step + 2) * 2);
    // Each output needs the samples on both sides of its position. Example at step 3 with 10
    // pending: outputs come from positions 0, 3 and 6, position 9 waits for sample 10, 9 samples
    // are erased and the position becomes 0.
    while (m_nextPosition + 1.0 < double(m_pending.size())) {
        const auto index = std::size_t(m_nextPosition);
        const float fraction = float(m_nextPosition - double(index));
        appendPcm16Sample(out, toPcm16(m_pending[index] * (1.0f - fraction) + m_pending[index + 1] * fraction));
        m_nextPosition += m_step;
    }
    const auto consumed = std::min(m_pending.size(), std::size_t(m_nextPosition));
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(consumed));
    m_nextPosition -= double(consumed);
    return out;
}

} // namespace Velmo
