// The platform's capture stack as the capture service needs it: find an input device by
// identifier or the default one, and open it as a stream of raw PCM in whatever format the
// device gives. Real: PulseMicrophoneBackend (a record stream on the audio server); tests: InMemoryMicrophoneBackend.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

struct MicrophoneDevice {
    QString uid;
    QString name;
    bool operator==(const MicrophoneDevice &) const = default;
};

// Interleaved little-endian PCM.
struct PcmFormat {
    enum class SampleType { UInt8, Int16, Int32, Float32 };
    int sampleRate = 0;
    int channelCount = 0;
    SampleType sampleType = SampleType::Int16;

    int bytesPerSample() const
    {
        switch (sampleType) {
        case SampleType::UInt8: return 1;
        case SampleType::Int16: return 2;
        case SampleType::Int32:
        case SampleType::Float32: return 4;
        }
        return 0;
    }
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool operator==(const PcmFormat &) const = default;
};

class MicrophoneOpenError : public std::exception {
public:
    enum class Reason {
        cannotAccessDevice, // the device cannot be opened (gone, busy, refused)
        noUsableFormat,     // the device offers no PCM format the capture can take
        failedToStart,      // opened, but capture did not start
    };
    explicit MicrophoneOpenError(Reason reason)
        : m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }
    const char *what() const noexcept override { return "microphone could not be opened"; }

private:
    Reason m_reason;
};

// A running capture. Destroying it stops the capture; do that on the thread that opened it.
class MicrophoneStream {
public:
    virtual ~MicrophoneStream() = default;
    virtual PcmFormat format() const = 0;
    // On the thread that opened it: returns once every buffer the device captured up to
    // the call has been handed on, also what the audio server still held then. What a
    // user said just before letting go of the key is at the server at that moment.
    virtual void readOut() = 0;
};

class MicrophoneBackend {
public:
    using DataHandler = std::function<void(QByteArray)>;

    virtual ~MicrophoneBackend() = default;
    virtual std::optional<MicrophoneDevice> device(const QString &uid) = 0;
    virtual std::optional<MicrophoneDevice> defaultDevice() = 0;
    // Opens and starts the device; the calling thread must run an event loop. `onData` is
    // called with buffers in the stream's format (buffers need not hold whole frames), one
    // at a time, on a thread of the backend's (the real one: the audio client's own) or,
    // during readOut(), on its caller's, never once the stream is destroyed; buffers may
    // come before open() returns. Throws
    // MicrophoneOpenError. Prefers 16 kHz mono 16-bit when the device can give it.
    virtual std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) = 0;
};

} // namespace Velmo
