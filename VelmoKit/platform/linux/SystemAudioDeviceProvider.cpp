#include "platform/linux/SystemAudioDeviceProvider.h"

#include "foundation/RunBlocking.h"
#include "platform/linux/AudioDeviceRegistry.h"
#include "platform/linux/PulseAudioDeviceWatcher.h"

namespace Velmo {

namespace {

CoreAudioDeviceSnapshot describeDevice(const PulseDevice &device, bool isInput)
{
    auto &registry = AudioDeviceRegistry::instance();
    CoreAudioDeviceSnapshot snapshot;
    snapshot.id = registry.idFor(device.name);
    snapshot.uid = QString::fromUtf8(device.name);
    snapshot.name = device.description;
    snapshot.transportType = device.name.startsWith("bluez_") ? AudioTransportType::bluetooth : 0;
    (isInput ? snapshot.inputChannels : snapshot.outputChannels) = std::max(0, device.channels);
    snapshot.nominalSampleRate = std::max(0, device.sampleRate);
    snapshot.isRunningSomewhere = registry.isRunning(device.name);
    return snapshot;
}

} // namespace

std::shared_ptr<SystemAudioDeviceProvider> SystemAudioDeviceProvider::create()
{
    std::shared_ptr<SystemAudioDeviceProvider> provider(new SystemAudioDeviceProvider());
    provider->installListeners();
    return provider;
}

SystemAudioDeviceProvider::SystemAudioDeviceProvider()
    : m_listenerQueue(Executor::create(QStringLiteral("Velmo.Audio.CoreAudioRouteListener")))
{
}

SystemAudioDeviceProvider::~SystemAudioDeviceProvider()
{
    // The watcher belongs to the listener thread and goes with it.
    auto *watcher = m_watcher;
    runBlocking(*m_listenerQueue, [watcher] { delete watcher; });
}

void SystemAudioDeviceProvider::installListeners()
{
    std::weak_ptr<SystemAudioDeviceProvider> weak = weak_from_this();
    m_watcher = runBlocking(*m_listenerQueue, [weak, queue = m_listenerQueue.get()] {
        auto *watcher = new PulseAudioDeviceWatcher();
        QObject::connect(watcher, &PulseAudioDeviceWatcher::changed, watcher, [weak, queue] {
            // One hop after the notice, so a handler set meanwhile is the one called.
            queue->post([weak] {
                if (auto self = weak.lock(); self && self->m_routeChangeHandler)
                    self->m_routeChangeHandler();
            });
        });
        return watcher;
    });
}

AudioRouteSnapshot SystemAudioDeviceProvider::snapshot()
{
    AudioRouteSnapshot snapshot;
    const auto client = PulseAudioClient::shared();
    const auto devices = client ? client->devices() : std::nullopt;
    if (!devices)
        return snapshot;
    for (const auto &source : devices->sources)
        snapshot.devices << describeDevice(source, true);
    for (const auto &sink : devices->sinks)
        snapshot.devices << describeDevice(sink, false);

    const auto listedUID = [&](const QByteArray &name) -> std::optional<QString> {
        const QString uid = QString::fromUtf8(name);
        for (const auto &listed : snapshot.devices) {
            if (!uid.isEmpty() && listed.uid == uid)
                return uid;
        }
        return std::nullopt;
    };
    snapshot.defaultInputUID = listedUID(devices->defaultSource);
    snapshot.defaultOutputUID = listedUID(devices->defaultSink);
    return snapshot;
}

void SystemAudioDeviceProvider::setRouteChangeHandler(std::function<void()> handler)
{
    std::weak_ptr<SystemAudioDeviceProvider> weak = weak_from_this();
    m_listenerQueue->post([weak, handler = std::move(handler)]() mutable {
        if (auto self = weak.lock())
            self->m_routeChangeHandler = std::move(handler);
    });
}

} // namespace Velmo
