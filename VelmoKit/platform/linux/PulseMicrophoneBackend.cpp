#include "platform/linux/PulseMicrophoneBackend.h"

#include "platform/linux/PulseAudioClient.h"
#include "platform/linux/PulseMainLoop.h"

#include <pulse/pulseaudio.h>

#include <utility>

namespace Velmo {

namespace {

constexpr PcmFormat capturedFormat{16000, 1, PcmFormat::SampleType::Int16};

MicrophoneDevice describeMicrophone(const PulseDevice &device)
{
    return {QString::fromUtf8(device.name), device.description};
}

// A record stream on the client's connection. Its buffers are read and handed on on the
// client's thread, with the client's lock held: a hop to another thread would wake one more
// thread for each read while the user speaks. What one wake of the thread reads is handed
// on as one buffer.
class PulseMicrophoneStream final : public MicrophoneStream {
public:
    PulseMicrophoneStream(std::shared_ptr<PulseAudioClient> client, MicrophoneBackend::DataHandler onData)
        : m_client(std::move(client))
        , m_onData(std::move(onData))
    {
    }

    ~PulseMicrophoneStream() override
    {
        PulseAudioClient::Lock lock(*m_client);
        m_client->mainLoop().cancelWhenIdle(this);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        // The lock was held: no buffer is being handed on now, and none will be.
    }

    PcmFormat format() const override { return capturedFormat; }

    // Throws MicrophoneOpenError.
    void connect(const QByteArray &sourceName)
    {
        PulseAudioClient::Lock lock(*m_client);
        if (!m_client->isConnected())
            throw MicrophoneOpenError(MicrophoneOpenError::Reason::cannotAccessDevice);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(capturedFormat.sampleRate), uint8_t(capturedFormat.channelCount)};
        m_stream = pa_stream_new(m_client->context(), "Dictation", &spec, nullptr);
        if (!m_stream)
            throw MicrophoneOpenError(MicrophoneOpenError::Reason::failedToStart);
        pa_stream_set_state_callback(m_stream, &PulseMicrophoneStream::signalClient, m_client.get());
        pa_stream_set_read_callback(m_stream, &PulseMicrophoneStream::onReadable, this);

        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(pa_usec_to_bytes(PulseMicrophoneBackend::fragmentMilliseconds * PA_USEC_PER_MSEC, &spec));
        attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
        if (pa_stream_connect_record(m_stream, sourceName.constData(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            throw MicrophoneOpenError(MicrophoneOpenError::Reason::failedToStart);
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                return;
            if (!PA_STREAM_IS_GOOD(state)) {
                throw MicrophoneOpenError(pa_context_errno(m_client->context()) == PA_ERR_NOENTITY
                                              ? MicrophoneOpenError::Reason::cannotAccessDevice
                                              : MicrophoneOpenError::Reason::failedToStart);
            }
            m_client->waitForSignal();
        }
    }

    // The server answers a request for the stream's timing after every buffer it sent
    // before, and the answer counts what the server had captured for the stream by then:
    // once that much is read, all that was said up to the call is handed on.
    void readOut() override
    {
        PulseAudioClient::Lock lock(*m_client);
        PulseMainLoop &loop = m_client->mainLoop();
        m_readingOut = true;
        loop.cancelWhenIdle(this);
        handOnWaiting();
        loop.endHold();
        if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        const auto deadline = std::chrono::steady_clock::now() + PulseMicrophoneBackend::readOutLimit;
        pa_operation *timing = pa_stream_update_timing_info(m_stream, [](pa_stream *, int, void *client) {
            static_cast<PulseAudioClient *>(client)->signal();
        }, m_client.get());
        if (!timing)
            return;
        while (pa_operation_get_state(timing) == PA_OPERATION_RUNNING && loop.waitUntil(deadline)) {
        }
        const bool answered = pa_operation_get_state(timing) == PA_OPERATION_DONE;
        if (!answered)
            pa_operation_cancel(timing);
        pa_operation_unref(timing);
        const pa_timing_info *info = answered ? pa_stream_get_timing_info(m_stream) : nullptr;
        if (!info || info->write_index_corrupt)
            return;
        const int64_t captured = info->write_index;
        while (m_readPosition < captured && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) && loop.waitUntil(deadline)) {
        }
    }

private:
    static void signalClient(pa_stream *, void *client) { static_cast<PulseAudioClient *>(client)->signal(); }

    // On the client's thread, with its lock held.
    static void onReadable(pa_stream *stream, size_t, void *data)
    {
        auto *self = static_cast<PulseMicrophoneStream *>(data);
        const void *bytes = nullptr;
        size_t length = 0;
        // Peeked until it has nothing left rather than asked for the readable size first:
        // each call into the library makes a system call (its check for a fork).
        while (pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            self->m_readPosition += int64_t(length);
            // A hole (no bytes) stands for audio the server dropped: nothing to hand on.
            if (bytes)
                self->m_waiting.append(static_cast<const char *>(bytes), qsizetype(length));
            pa_stream_drop(stream);
        }
        PulseMainLoop &loop = self->m_client->mainLoop();
        if (self->m_readingOut) {
            self->handOnWaiting();
            self->m_client->signal();
            return;
        }
        loop.runWhenIdle(self, [self] { self->handOnWaiting(); });
        loop.holdNextPollUntil(std::chrono::steady_clock::now() + PulseMicrophoneBackend::readPeriod);
    }

    void handOnWaiting()
    {
        if (!m_waiting.isEmpty())
            m_onData(std::exchange(m_waiting, QByteArray()));
    }

    std::shared_ptr<PulseAudioClient> m_client;
    MicrophoneBackend::DataHandler m_onData;
    pa_stream *m_stream = nullptr;
    // With the client's lock held.
    QByteArray m_waiting;     // read in this wake, not handed on yet
    int64_t m_readPosition = 0; // bytes of the stream read so far, holes included
    bool m_readingOut = false;
};

std::optional<MicrophoneDevice> findSource(const std::function<bool(const PulseServerDevices &, const PulseDevice &)> &matches)
{
    const auto client = PulseAudioClient::shared();
    if (!client)
        return std::nullopt;
    const auto devices = client->devices();
    if (!devices)
        return std::nullopt;
    for (const auto &source : devices->sources) {
        if (matches(*devices, source))
            return describeMicrophone(source);
    }
    return std::nullopt;
}

} // namespace

std::optional<MicrophoneDevice> PulseMicrophoneBackend::device(const QString &uid)
{
    const QByteArray name = uid.toUtf8();
    return findSource([&](const PulseServerDevices &, const PulseDevice &source) { return source.name == name; });
}

std::optional<MicrophoneDevice> PulseMicrophoneBackend::defaultDevice()
{
    return findSource([](const PulseServerDevices &devices, const PulseDevice &source) { return source.name == devices.defaultSource; });
}

std::unique_ptr<MicrophoneStream> PulseMicrophoneBackend::open(const MicrophoneDevice &device, DataHandler onData)
{
    auto client = PulseAudioClient::shared();
    if (!client || device.uid.isEmpty())
        throw MicrophoneOpenError(MicrophoneOpenError::Reason::cannotAccessDevice);
    auto stream = std::make_unique<PulseMicrophoneStream>(std::move(client), std::move(onData));
    stream->connect(device.uid.toUtf8());
    return stream;
}

} // namespace Velmo
