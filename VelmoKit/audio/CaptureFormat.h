// The one audio format of the whole system: 16 kHz, mono, signed 16-bit little-endian PCM
// without any header. Every chunk capture delivers, every packet the upload pump cuts and
// every buffer sent to a recogniser has it.
#pragma once

namespace Velmo::CaptureFormat {

constexpr int sampleRate = 16000;
constexpr int channelCount = 1;
constexpr int bytesPerSample = 2;
constexpr int bytesPerSecond = sampleRate * channelCount * bytesPerSample;

} // namespace Velmo::CaptureFormat
