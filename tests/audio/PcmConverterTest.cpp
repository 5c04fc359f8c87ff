#include "audio/AudioLevelMeter.h"
#include "audio/Pcm16.h"
#include "audio/PcmConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace Velmo;

namespace {

QByteArray floatStereoSine(double frequency, int rate, double seconds)
{
    QByteArray bytes;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        const float value = float(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
        for (int channel = 0; channel < 2; ++channel)
            bytes.append(reinterpret_cast<const char *>(&value), 4); // the host is little-endian
    }
    return bytes;
}

QByteArray convertInPieces(PcmConverter &converter, const QByteArray &input, int pieceSize)
{
    QByteArray out;
    for (qsizetype at = 0; at < input.size(); at += pieceSize)
        out += converter.convert(QByteArrayView(input).sliced(at, std::min<qsizetype>(pieceSize, input.size() - at)));
    return out;
}

// Sign changes, ignoring samples too close to zero to have a reliable sign.
int signChanges(const QByteArray &pcm)
{
    int changes = 0;
    std::optional<bool> negative;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        const auto sample = pcm16Sample(pcm, i);
        if (std::abs(sample) < 300)
            continue;
        if (negative && *negative != (sample < 0))
            ++changes;
        negative = sample < 0;
    }
    return changes;
}

} // namespace

TEST(PcmConverter, CaptureFormatPassesThroughWholeSamplesEvenFromOddPieces)
{
    PcmConverter converter({16000, 1, PcmFormat::SampleType::Int16});
    QByteArray input;
    for (int i = 0; i < 1001; ++i)
        appendPcm16Sample(input, std::int16_t(i * 37 - 18000));
    EXPECT_TRUE(converter.convert(QByteArray()).isEmpty());
    EXPECT_TRUE(converter.convert(input.left(1)).isEmpty());
    QByteArray out = converter.convert(input.mid(1, 4)); // bytes 1..4: samples 0 and 1 complete
    EXPECT_EQ(out.size(), 4);
    out += convertInPieces(converter, input.mid(5), 333);
    EXPECT_EQ(out, input);
}

TEST(PcmConverter, ResamplesAndMixesDownToSixteenKilohertzMono)
{
    PcmConverter converter({48000, 2, PcmFormat::SampleType::Float32});
    const QByteArray out = convertInPieces(converter, floatStereoSine(1000, 48000, 1.0), 4097);
    // One second in, one second out (less the filter's and interpolator's few samples).
    EXPECT_NEAR(out.size(), 32000, 80);
    EXPECT_EQ(out.size() % 2, 0);
    // 1 kHz stays 1 kHz: two sign changes per period.
    EXPECT_NEAR(signChanges(out), 2000, 4);
    EXPECT_NEAR(pcm16RootMeanSquare(QByteArrayView(out).sliced(2000)), 0.5 / std::sqrt(2.0), 0.01);

    // A tone 16 kHz cannot carry is filtered out rather than folded into the speech band.
    PcmConverter aliasing({48000, 2, PcmFormat::SampleType::Float32});
    const QByteArray high = convertInPieces(aliasing, floatStereoSine(11000, 48000, 0.5), 4800);
    EXPECT_LT(pcm16RootMeanSquare(QByteArrayView(high).sliced(2000)), 0.01);
}

TEST(PcmConverter, UpsamplesOtherIntegerFormats)
{
    // 8 kHz unsigned 8-bit: twice as many samples come out, at the same loudness.
    PcmConverter converter({8000, 1, PcmFormat::SampleType::UInt8});
    QByteArray input;
    for (int i = 0; i < 8000; ++i)
        input.append(char(std::uint8_t(128 + std::lround(64 * std::sin(2 * std::numbers::pi * 500 * i / 8000.0)))));
    const QByteArray out = converter.convert(input);
    EXPECT_NEAR(out.size(), 32000, 8);
    EXPECT_NEAR(signChanges(out), 1000, 4);
    EXPECT_NEAR(pcm16RootMeanSquare(out), 0.5 / std::sqrt(2.0), 0.01);
}
