/*
 * Checks the level meter, the real FFT and the spectrum analyser against fixed expected values,
 * using helpers that build 16-bit PCM chunks at a 16 kHz rate. The meter and the analyser keep
 * state between calls, so each test starts from a fresh object. The order of its process or
 * appendSamples calls decides each expected number.
 */
#include "audio/AudioLevelMeter.h"
#include "audio/Pcm16.h"
#include "audio/RealFft.h"
#include "audio/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace Velmo;

namespace {

// Repeats one PCM16 sample `samples` times, two bytes per sample.
QByteArray constantChunk(std::int16_t value, int samples)
{
    QByteArray bytes;
    for (int i = 0; i < samples; ++i)
        appendPcm16Sample(bytes, value);
    return bytes;
}

// Sine at 16000 samples per second, with amplitude 1 mapping to 32767; offset continues the phase
// across chunks, as with chunk i starting at i * 512.
QByteArray sineChunk(double frequency, double amplitude, int samples, int offset = 0)
{
    QByteArray bytes;
    for (int i = 0; i < samples; ++i)
        appendPcm16Sample(bytes, std::int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * (i + offset) / 16000.0))));
    return bytes;
}

} // namespace

TEST(AudioLevelMeter, RisesFastFallsSlowlyWithTheGoldenValues)
{
    AudioLevelMeter meter;
    const QByteArray fullScale = constantChunk(32767, 160);
    EXPECT_FLOAT_EQ(pcm16RootMeanSquare(fullScale), 1.0f);
    EXPECT_FLOAT_EQ(meter.process(fullScale), 0.13f);
    // Full scale aims at 0.26 and each rising chunk closes half the gap: 0 to 0.13, then 0.195;
    // after 42 chunks the gap is too small for float to tell from 0.26.
    EXPECT_FLOAT_EQ(meter.process(fullScale), 0.195f);
    for (int i = 0; i < 40; ++i)
        meter.process(fullScale);
    EXPECT_FLOAT_EQ(meter.smoothedLevel(), 0.26f);
    // Silence drops the level by 18% per chunk: 0.26 * 0.82 = 0.2132.
    EXPECT_FLOAT_EQ(meter.process(constantChunk(0, 160)), 0.2132f);
}

TEST(AudioLevelMeter, MinusFortyTwoDecibelsIsSilenceAndJustAboveIsNot)
{
    // 260 / 32767 is just under -42 dBFS, 261 / 32767 just over it.
    AudioLevelMeter atThreshold;
    EXPECT_EQ(atThreshold.process(constantChunk(260, 160)), 0.0f);
    AudioLevelMeter above;
    EXPECT_GT(above.process(constantChunk(261, 160)), 0.0f);
}

TEST(AudioLevelMeter, ShortAndOddChunksUseWholeSamplesOnly)
{
    // An empty array and a lone byte both hold no whole sample, so both give 0.
    EXPECT_EQ(pcm16RootMeanSquare(QByteArray()), 0.0f);
    EXPECT_EQ(pcm16RootMeanSquare(QByteArray(1, char(0x7f))), 0.0f);
    // The odd trailing byte is ignored: one sample of full scale.
    QByteArray odd = constantChunk(32767, 1);
    odd.append(char(0x55));
    EXPECT_FLOAT_EQ(pcm16RootMeanSquare(odd), 1.0f);

    AudioLevelMeter meter;
    meter.process(constantChunk(32767, 160));
    // A one-byte chunk holds no sample and counts as silence, so the level falls by 18% from 0.13.
    EXPECT_FLOAT_EQ(meter.process(QByteArray(1, char(0x7f))), 0.13f - 0.13f * 0.18f);
}

TEST(RealFft, MatchesADirectDft)
{
    for (int size : {4, 16, 1024}) {
        // Seeding with the size makes each size's random input repeat from run to run.
        std::mt19937 random(size);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::vector<float> input(size);
        for (float &x : input)
            x = uniform(random);

        RealFft fft(size);
        std::vector<float> power(size / 2);
        fft.powerSpectrum(input.data(), power.data());

        double largest = 0;
        std::vector<double> expected(size / 2);
        for (int k = 0; k < size / 2; ++k) {
            std::complex<double> sum;
            for (int n = 0; n < size; ++n)
                sum += double(input[n]) * std::polar(1.0, -2.0 * std::numbers::pi * k * n / size);
            expected[k] = std::norm(sum);
            largest = std::max(largest, expected[k]);
        }
        for (int k = 0; k < size / 2; ++k)
            EXPECT_NEAR(power[k], expected[k], largest * 1e-5) << "size " << size << " bin " << k;
    }
}

TEST(SpectrumAnalyzer, BandTablesForCapture)
{
    // With 1024 points at 16 kHz a bin is 15.625 Hz wide, so edges 12 to 358 span about 187 to
    // 5594 Hz.
    SpectrumAnalyzer analyzer(1024, 10, 16000);
    EXPECT_EQ(analyzer.bandEdges(), (std::vector<int>{12, 16, 23, 32, 46, 64, 91, 128, 180, 254, 358}));
    const float tilts[] = {0, 2.112f, 4.362f, 6.612f, 8.862f, 11.076f, 13.326f, 15.541f, 17.765f, 19.997f};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(analyzer.bandTiltDB()[i], tilts[i], 0.002f) << i;
    EXPECT_FLOAT_EQ(analyzer.window()[0], 0.0f);
    EXPECT_FLOAT_EQ(analyzer.window()[512], 1.633f);
}

TEST(SpectrumAnalyzer, LoudInputStaysUnderTheCapsAndSilenceDecaysToZero)
{
    SpectrumAnalyzer analyzer;
    // A full-scale tone in the middle of band 4 drives that band to its cap of 1.
    std::vector<float> bands;
    for (int i = 0; i < 60; ++i)
        bands = analyzer.process(sineChunk(847.8, 1.0, 512, i * 512));
    ASSERT_EQ(bands.size(), 10u);
    EXPECT_FLOAT_EQ(bands[4], 1.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_LE(bands[i], analyzer.bandVisualCaps()[i]) << i;

    // Square-wave noise as loud as it gets never lifts the first band above 0.28.
    std::mt19937 random(7);
    for (int i = 0; i < 30; ++i) {
        QByteArray noise;
        for (int n = 0; n < 512; ++n)
            appendPcm16Sample(noise, random() % 2 ? 32767 : -32767);
        bands = analyzer.process(noise);
        for (int b = 0; b < 10; ++b)
            ASSERT_LE(bands[b], analyzer.bandVisualCaps()[b]) << b;
    }
    EXPECT_LE(bands[0], 0.28f);

    // Back to the tone until band 4 is at 1, then silence: 0.62 per chunk, zero on the 12th.
    for (int i = 0; i < 60; ++i)
        bands = analyzer.process(sineChunk(847.8, 1.0, 512, i * 512));
    ASSERT_FLOAT_EQ(bands[4], 1.0f);
    // 1024 zero samples fill the whole analysis window, so every chunk sees pure silence and band
    // 4 falls by a factor of 0.62.
    const QByteArray silence = constantChunk(0, 1024);
    float expected = 1.0f;
    for (int chunk = 1; chunk <= 12; ++chunk) {
        bands = analyzer.process(silence);
        expected *= 0.62f;
        if (chunk < 12)
            EXPECT_FLOAT_EQ(bands[4], expected) << chunk;
        else
            EXPECT_EQ(bands[4], 0.0f);
    }
}

TEST(SpectrumAnalyzer, WindowTakesTheNewestSamplesAndIgnoresPartialOnes)
{
    SpectrumAnalyzer analyzer;
    analyzer.appendSamples(constantChunk(100, 10));
    // Samples are stored divided by 32767. The ten new ones fill indices 1014 to 1023, so index
    // 1013 still holds the starting zero.
    EXPECT_FLOAT_EQ(analyzer.sampleBuffer().back(), 100.0f / 32767.0f);
    EXPECT_EQ(analyzer.sampleBuffer()[1013], 0.0f);

    const auto before = analyzer.sampleBuffer();
    // A single byte makes no whole sample, so the buffer stays unchanged.
    analyzer.appendSamples(QByteArray(1, char(0x7f)));
    EXPECT_EQ(analyzer.sampleBuffer(), before);

    QByteArray longChunk;
    for (int i = 0; i < 1500; ++i)
        appendPcm16Sample(longChunk, std::int16_t(i));
    analyzer.appendSamples(longChunk);
    ASSERT_EQ(analyzer.sampleBuffer().size(), 1024u);
    // Only the newest 1024 of the 1500 samples remain, so the first one kept is sample 1500 - 1024
    // = 476.
    EXPECT_FLOAT_EQ(analyzer.sampleBuffer().front(), 476.0f / 32767.0f);
    EXPECT_FLOAT_EQ(analyzer.sampleBuffer().back(), 1499.0f / 32767.0f);
}
