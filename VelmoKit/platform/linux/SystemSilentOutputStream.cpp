#include "platform/linux/SystemSilentOutputStream.h"

#include "foundation/VelmoError.h"
#include "platform/linux/AudioDeviceRegistry.h"
#include "platform/linux/PulseAudioClient.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace Velmo {

namespace {

VelmoError failedAt(const char *step, int status)
{
    return VelmoError::audioSetupFailed(QStringLiteral("Bluetooth route preconditioner failed at %1 (%2)")
                                            .arg(QLatin1String(step))
                                            .arg(status));
}

// On the client's thread: fill what the server asks for with silence.
void writeSilence(pa_stream *stream, size_t length, void *)
{
    while (length > 0) {
        void *buffer = nullptr;
        size_t size = length;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer || size == 0)
            return;
        std::memset(buffer, 0, size);
        pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE);
        length -= std::min(length, size);
    }
}

void disconnectStream(pa_stream *stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

} // namespace

SystemSilentOutputStream::SystemSilentOutputStream(std::uint32_t deviceID)
    : m_deviceID(deviceID)
{
}

SystemSilentOutputStream::~SystemSilentOutputStream()
{
    stop();
}

void SystemSilentOutputStream::start()
{
    if (m_stream)
        return;
    auto client = PulseAudioClient::shared();
    if (!client)
        throw VelmoError::audioSetupFailed(QStringLiteral("Cannot create Bluetooth route preconditioner"));
    const auto deviceName = AudioDeviceRegistry::instance().deviceIdFor(m_deviceID);
    if (!deviceName)
        throw failedAt("CurrentDevice", PA_ERR_NOENTITY);

    PulseAudioClient::Lock lock(*client);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    pa_stream *stream = pa_stream_new(client->context(), "Silence", &spec, nullptr);
    if (!stream)
        throw failedAt("AudioUnitInitialize", pa_context_errno(client->context()));
    pa_stream_set_state_callback(stream, [](pa_stream *, void *client) { static_cast<PulseAudioClient *>(client)->signal(); }, client.get());
    pa_stream_set_write_callback(stream, &writeSilence, nullptr);
    // Never moved elsewhere: it is this device that has to keep running.
    if (pa_stream_connect_playback(stream, deviceName->constData(), nullptr, PA_STREAM_DONT_MOVE, nullptr, nullptr) < 0) {
        const int error = pa_context_errno(client->context());
        disconnectStream(stream);
        throw failedAt("AudioOutputUnitStart", error);
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            const int error = pa_context_errno(client->context());
            disconnectStream(stream);
            throw failedAt(error == PA_ERR_NOENTITY ? "CurrentDevice" : "AudioOutputUnitStart", error);
        }
        client->waitForSignal();
    }
    m_stream = stream;
    m_client = std::move(client);
    m_deviceName = *deviceName;
    AudioDeviceRegistry::instance().setRunning(m_deviceName, true);
}

void SystemSilentOutputStream::stop()
{
    if (!m_stream)
        return;
    {
        PulseAudioClient::Lock lock(*m_client);
        disconnectStream(m_stream);
    }
    m_stream = nullptr;
    m_client.reset();
    AudioDeviceRegistry::instance().setRunning(m_deviceName, false);
}

std::unique_ptr<SilentOutputStream> SystemSilentOutputStreamFactory::makeStream(std::uint32_t deviceID)
{
    return std::make_unique<SystemSilentOutputStream>(deviceID);
}

} // namespace Velmo
