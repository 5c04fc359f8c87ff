#include "platform/InMemoryMicrophoneBackend.h"

namespace Velmo {

class InMemoryMicrophoneBackend::Stream final : public MicrophoneStream {
public:
    Stream(InMemoryMicrophoneBackend &backend, std::shared_ptr<Live> live, PcmFormat format)
        : m_backend(backend)
        , m_live(std::move(live))
        , m_format(format)
    {
    }
    ~Stream() override
    {
        std::lock_guard lock(m_backend.m_mutex);
        m_backend.m_live.removeAll(m_live);
    }
    PcmFormat format() const override { return m_format; }
    void readOut() override { m_backend.handOnWaiting(m_live); }

private:
    InMemoryMicrophoneBackend &m_backend;
    std::shared_ptr<Live> m_live;
    PcmFormat m_format;
};

void InMemoryMicrophoneBackend::setDevices(QList<Device> devices, std::optional<QString> defaultUID)
{
    std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
    m_defaultUID = std::move(defaultUID);
}

void InMemoryMicrophoneBackend::setOpenHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_openHook = std::move(hook);
}

void InMemoryMicrophoneBackend::deliver(const QByteArray &bytes)
{
    capture(bytes, true);
}

void InMemoryMicrophoneBackend::hold(const QByteArray &bytes)
{
    capture(bytes, false);
}

void InMemoryMicrophoneBackend::capture(const QByteArray &bytes, bool handOn)
{
    std::lock_guard lock(m_mutex);
    for (const auto &live : m_live) {
        if (live->quiet)
            continue;
        live->waiting.append(bytes);
        if (!handOn)
            continue;
        // Everything waiting goes, in order: a held buffer never comes after a later one.
        std::weak_ptr<Live> weak = live;
        postTo(live->thread, [this, weak] {
            if (const auto target = weak.lock())
                handOnWaiting(target);
        });
    }
}

void InMemoryMicrophoneBackend::handOnWaiting(const std::shared_ptr<Live> &live)
{
    QList<QByteArray> buffers;
    {
        std::lock_guard lock(m_mutex);
        // The stream may have closed since: only a live one hears it.
        if (live->quiet || !m_live.contains(live))
            return;
        buffers.swap(live->waiting);
    }
    for (const auto &buffer : buffers)
        live->onData(buffer);
}

void InMemoryMicrophoneBackend::vanish(const QString &uid)
{
    std::lock_guard lock(m_mutex);
    m_devices.removeIf([&](const Device &d) { return d.device.uid == uid; });
    if (m_defaultUID == uid)
        m_defaultUID.reset();
    for (const auto &live : m_live) {
        if (live->uid == uid)
            live->quiet = true;
    }
}

int InMemoryMicrophoneBackend::openCount() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

int InMemoryMicrophoneBackend::liveStreamCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_live.size());
}

std::optional<QString> InMemoryMicrophoneBackend::lastOpenedUID() const
{
    std::lock_guard lock(m_mutex);
    return m_lastOpenedUID;
}

std::optional<MicrophoneDevice> InMemoryMicrophoneBackend::device(const QString &uid)
{
    std::lock_guard lock(m_mutex);
    for (const auto &d : m_devices) {
        if (d.device.uid == uid)
            return d.device;
    }
    return std::nullopt;
}

std::optional<MicrophoneDevice> InMemoryMicrophoneBackend::defaultDevice()
{
    std::optional<QString> uid;
    {
        std::lock_guard lock(m_mutex);
        uid = m_defaultUID;
    }
    return uid ? device(*uid) : std::nullopt;
}

std::unique_ptr<MicrophoneStream> InMemoryMicrophoneBackend::open(const MicrophoneDevice &device, DataHandler onData)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_openHook;
    }
    if (hook)
        hook();

    std::lock_guard lock(m_mutex);
    ++m_openCount;
    m_lastOpenedUID = device.uid;
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device &d) { return d.device.uid == device.uid; });
    if (found == m_devices.end())
        throw MicrophoneOpenError(MicrophoneOpenError::Reason::cannotAccessDevice);
    if (found->openFailure)
        throw MicrophoneOpenError(*found->openFailure);
    auto live = std::make_shared<Live>(Live{device.uid, Executor::here(), std::move(onData)});
    m_live.append(live);
    return std::make_unique<Stream>(*this, live, found->format);
}

} // namespace Velmo
