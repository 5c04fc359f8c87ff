// The real silent output: a playback stream of zeros on the chosen output device, through
// the audio server's client library. The server pulls the zeros on the client's own
// thread, so the stream keeps playing while the route coordinator's thread sleeps between
// its readiness checks.
#pragma once

#include "platform/SilentOutputStream.h"

#include <QByteArray>

#include <memory>

struct pa_stream;

namespace Velmo {

class PulseAudioClient;

class SystemSilentOutputStream final : public SilentOutputStream {
public:
    explicit SystemSilentOutputStream(std::uint32_t deviceID);
    ~SystemSilentOutputStream() override;

    std::uint32_t deviceID() const override { return m_deviceID; }
    void start() override;
    void stop() override;

private:
    const std::uint32_t m_deviceID;
    // Present only while started.
    std::shared_ptr<PulseAudioClient> m_client;
    pa_stream *m_stream = nullptr;
    QByteArray m_deviceName;
};

class SystemSilentOutputStreamFactory final : public SilentOutputStreamFactory {
public:
    std::unique_ptr<SilentOutputStream> makeStream(std::uint32_t deviceID) override;
};

} // namespace Velmo
