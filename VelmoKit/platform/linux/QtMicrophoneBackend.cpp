/*
 * Lists and opens audio inputs through Qt Multimedia, naming each device by its Qt id read as
 * UTF-8. open asks for 16 kHz mono 16-bit samples and falls back to the device's preferred format
 * when that is unsupported. It refuses any format whose sample type has no PcmFormat counterpart.
 * Each readyRead hands the bytes read so far to the caller's handler, and the returned stream owns
 * the QAudioSource and stops it when destroyed.
 */
#include "platform/linux/QtMicrophoneBackend.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace Velmo {

namespace {

// A linear search over the current inputs; it gives none when no device carries the id.
std::optional<QAudioDevice> findInput(const QString &uid)
{
    for (const auto &device : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(device.id()) == uid)
            return device;
    }
    return std::nullopt;
}

MicrophoneDevice describeMicrophone(const QAudioDevice &device)
{
    return {QString::fromUtf8(device.id()), device.description()};
}

std::optional<PcmFormat> toPcmFormat(const QAudioFormat &format)
{
    // Invalid formats, and those without a channel or a positive rate, are refused before a
    // PcmFormat is built from them.
    if (!format.isValid() || format.channelCount() < 1 || format.sampleRate() < 1)
        return std::nullopt;
    PcmFormat pcm{format.sampleRate(), format.channelCount()};
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: pcm.sampleType = PcmFormat::SampleType::UInt8; break;
    case QAudioFormat::Int16: pcm.sampleType = PcmFormat::SampleType::Int16; break;
    case QAudioFormat::Int32: pcm.sampleType = PcmFormat::SampleType::Int32; break;
    case QAudioFormat::Float: pcm.sampleType = PcmFormat::SampleType::Float32; break;
    // Other sample formats have no PcmFormat type, so open reports noUsableFormat for them.
    default: return std::nullopt;
    }
    return pcm;
}

class QtMicrophoneStream final : public MicrophoneStream {
public:
    QtMicrophoneStream(std::unique_ptr<QAudioSource> source, PcmFormat format)
        : m_source(std::move(source))
        , m_format(format)
    {
    }
    // Dropping the stream is how recording ends: the source stops before it is destroyed.
    ~QtMicrophoneStream() override { m_source->stop(); }
    PcmFormat format() const override { return m_format; }

private:
    std::unique_ptr<QAudioSource> m_source;
    PcmFormat m_format;
};

} // namespace

std::optional<MicrophoneDevice> QtMicrophoneBackend::device(const QString &uid)
{
    if (auto device = findInput(uid))
        return describeMicrophone(*device);
    return std::nullopt;
}

std::optional<MicrophoneDevice> QtMicrophoneBackend::defaultDevice()
{
    // A null default device means there is no input to offer.
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return std::nullopt;
    return describeMicrophone(device);
}

std::unique_ptr<MicrophoneStream> QtMicrophoneBackend::open(const MicrophoneDevice &device, DataHandler onData)
{
    const auto input = findInput(device.uid);
    if (!input)
        throw MicrophoneOpenError(MicrophoneOpenError::Reason::cannotAccessDevice);

    QAudioFormat wanted;
    wanted.setSampleRate(16000);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    // The preferred format may have any rate, channel count or sample type, which toPcmFormat then
    // checks.
    const QAudioFormat format = input->isFormatSupported(wanted) ? wanted : input->preferredFormat();
    const auto pcm = toPcmFormat(format);
    if (!pcm)
        throw MicrophoneOpenError(MicrophoneOpenError::Reason::noUsableFormat);

    // With 16 kHz mono Int16, bytesPerFrame is 2, so the buffer below is 16000 / 50 * 2 = 640
    // bytes. The max keeps it at least one frame when the rate is under 50.
    auto source = std::make_unique<QAudioSource>(*input, format);
    // About 20 ms per buffer: small enough for a lively meter and a quick first chunk.
    source->setBufferSize(std::max(pcm->bytesPerFrame(), pcm->sampleRate / 50 * pcm->bytesPerFrame()));
    QIODevice *io = source->start();
    // A null device or any error after start counts as failure. OpenError maps to the same reason
    // as a missing device, and every other error maps to failedToStart.
    if (!io || source->error() != QAudio::NoError) {
        throw MicrophoneOpenError(source->error() == QAudio::OpenError ? MicrophoneOpenError::Reason::cannotAccessDevice
                                                                      : MicrophoneOpenError::Reason::failedToStart);
    }
    // The source is the connection's context, so the connection ends with the source and the
    // handler runs on its thread. Empty reads are not passed on.
    QObject::connect(io, &QIODevice::readyRead, source.get(), [io, onData = std::move(onData)] {
        QByteArray data = io->readAll();
        if (!data.isEmpty())
            onData(std::move(data));
    });
    // The reported format is the one actually opened, which may differ from the 16 kHz mono that
    // was asked for.
    return std::make_unique<QtMicrophoneStream>(std::move(source), *pcm);
}

} // namespace Velmo
