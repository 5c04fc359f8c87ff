#include "platform/linux/SystemSilentOutputStream.h"

#include "foundation/RunBlocking.h"
#include "foundation/VelmoError.h"
#include "platform/linux/QtAudioDeviceRegistry.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>

namespace Velmo {

namespace {

// An endless source of silence.
class ZeroDevice final : public QIODevice {
public:
    ZeroDevice() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        std::memset(data, 0, size_t(maxSize));
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

VelmoError failedAt(const char *step, int status)
{
    return VelmoError::audioSetupFailed(QStringLiteral("Bluetooth route preconditioner failed at %1 (%2)")
                                            .arg(QLatin1String(step))
                                            .arg(status));
}

} // namespace

SystemSilentOutputStream::SystemSilentOutputStream(std::uint32_t deviceID, std::shared_ptr<Executor> audioThread)
    : m_deviceID(deviceID)
    , m_audioThread(std::move(audioThread))
{
}

SystemSilentOutputStream::~SystemSilentOutputStream()
{
    stop();
}

void SystemSilentOutputStream::start()
{
    if (m_sink)
        return;
    const auto outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty())
        throw VelmoError::audioSetupFailed(QStringLiteral("Cannot create Bluetooth route preconditioner"));
    const auto deviceId = QtAudioDeviceRegistry::instance().deviceIdFor(m_deviceID);
    const auto device = std::find_if(outputs.begin(), outputs.end(), [&](const QAudioDevice &d) { return deviceId && d.id() == *deviceId; });
    if (device == outputs.end())
        throw failedAt("CurrentDevice", int(QAudio::OpenError));

    runBlocking(*m_audioThread, [&] {
        auto sink = std::make_unique<QAudioSink>(*device, device->preferredFormat());
        auto zeros = std::make_unique<ZeroDevice>();
        sink->start(zeros.get());
        if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState)
            throw failedAt("AudioOutputUnitStart", int(sink->error()));
        m_sink = sink.release();
        m_zeros = zeros.release();
    });
    m_deviceId = device->id();
    QtAudioDeviceRegistry::instance().setRunning(m_deviceId, true);
}

void SystemSilentOutputStream::stop()
{
    if (!m_sink)
        return;
    runBlocking(*m_audioThread, [this] {
        m_sink->stop();
        delete m_sink;
        delete m_zeros;
    });
    m_sink = nullptr;
    m_zeros = nullptr;
    QtAudioDeviceRegistry::instance().setRunning(m_deviceId, false);
}

SystemSilentOutputStreamFactory::SystemSilentOutputStreamFactory()
    : m_audioThread(Executor::create(QStringLiteral("Velmo.Audio.SilentOutput")))
{
}

std::unique_ptr<SilentOutputStream> SystemSilentOutputStreamFactory::makeStream(std::uint32_t deviceID)
{
    return std::make_unique<SystemSilentOutputStream>(deviceID, m_audioThread);
}

} // namespace Velmo
