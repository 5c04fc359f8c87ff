// The real silent output: a QAudioSink on the chosen output device pulling zeros. The
// sinks live on one worker thread of the factory ("Velmo.Audio.SilentOutput"), so they keep
// playing while the route coordinator's thread sleeps between its readiness checks.
#pragma once

#include "foundation/Executor.h"
#include "platform/SilentOutputStream.h"

#include <QByteArray>

#include <memory>

class QAudioSink;
class QIODevice;

namespace Velmo {

class SystemSilentOutputStream final : public SilentOutputStream {
public:
    SystemSilentOutputStream(std::uint32_t deviceID, std::shared_ptr<Executor> audioThread);
    ~SystemSilentOutputStream() override;

    std::uint32_t deviceID() const override { return m_deviceID; }
    void start() override;
    void stop() override;

private:
    const std::uint32_t m_deviceID;
    std::shared_ptr<Executor> m_audioThread;
    // Owned by the audio thread; present only while started.
    QAudioSink *m_sink = nullptr;
    QIODevice *m_zeros = nullptr;
    QByteArray m_deviceId;
};

class SystemSilentOutputStreamFactory final : public SilentOutputStreamFactory {
public:
    SystemSilentOutputStreamFactory();
    std::unique_ptr<SilentOutputStream> makeStream(std::uint32_t deviceID) override;

private:
    std::shared_ptr<Executor> m_audioThread;
};

} // namespace Velmo
