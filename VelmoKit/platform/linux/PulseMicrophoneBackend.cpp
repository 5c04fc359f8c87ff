#include "platform/linux/PulseMicrophoneBackend.h"

#include "platform/linux/PulseAudioClient.h"
#include "platform/linux/PulseMainLoop.h"

#include <pulse/pulseaudio.h>

namespace Velmo {

namespace {

constexpr PcmFormat capturedFormat{16000, 1, PcmFormat::SampleType::Int16};

MicrophoneDevice describeMicrophone(const PulseDevice &device)
{
    return {QString::fromUtf8(device.name), device.description};
}

// A record stream on the client's connection. Its buffers are read and handed on on the
// client's thread, with the client's lock held: a hop to another thread would wake one more
// thread for each read while the user speaks.
class PulseMicrophoneStream final : public MicrophoneStream {
public:
    PulseMicrophoneStream(std::shared_ptr<PulseAudioClient> client, MicrophoneBackend::DataHandler onData)
        : m_client(std::move(client))
        , m_onData(std::move(onData))
    {
    }

    ~PulseMicrophoneStream() override
    {
        if (m_stream) {
            PulseAudioClient::Lock lock(*m_client);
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
        pa_stream_set_state_callback(m_stream, [](pa_stream *, void *client) { static_cast<PulseAudioClient *>(client)->signal(); }, m_client.get());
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

private:
    // On the client's thread, with its lock held.
    static void onReadable(pa_stream *stream, size_t, void *data)
    {
        auto *self = static_cast<PulseMicrophoneStream *>(data);
        const void *bytes = nullptr;
        size_t length = 0;
        // Peeked until it has nothing left rather than asked for the readable size first:
        // each call into the library makes a system call (its check for a fork).
        while (pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            // A hole (no bytes) stands for audio the server dropped: nothing to hand on.
            if (bytes)
                self->m_onData(QByteArray(static_cast<const char *>(bytes), qsizetype(length)));
            pa_stream_drop(stream);
        }
        self->m_client->mainLoop().holdNextPollUntil(std::chrono::steady_clock::now() + PulseMicrophoneBackend::readPeriod);
    }

    std::shared_ptr<PulseAudioClient> m_client;
    MicrophoneBackend::DataHandler m_onData;
    pa_stream *m_stream = nullptr;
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
