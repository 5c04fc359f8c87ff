#include "platform/linux/SystemAudioDeviceProvider.h"

#include "foundation/RunBlocking.h"
#include "platform/linux/QtAudioDeviceRegistry.h"
#include "platform/linux/QtAudioDeviceWatcher.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace Velmo {

namespace {

CoreAudioDeviceSnapshot describeDevice(const QAudioDevice &device, bool isInput)
{
    auto &registry = QtAudioDeviceRegistry::instance();
    CoreAudioDeviceSnapshot snapshot;
    snapshot.id = registry.idFor(device.id());
    snapshot.uid = QString::fromUtf8(device.id());
    snapshot.name = device.description();
    snapshot.transportType = device.id().startsWith("bluez_") ? AudioTransportType::bluetooth : 0;
    // The preferred format carries the device's own channel count; the maximum Qt reports
    // is what the server can remix to, not what the device has.
    const int channels = std::max(0, device.preferredFormat().channelCount());
    (isInput ? snapshot.inputChannels : snapshot.outputChannels) = channels;
    snapshot.nominalSampleRate = std::max(0, device.preferredFormat().sampleRate());
    snapshot.isRunningSomewhere = registry.isRunning(device.id());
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
    // The media backend is made on first use and lives on that thread: make sure it is
    // the main thread, not a worker that may go away.
    QMediaDevices::audioInputs();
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
        auto *watcher = new QtAudioDeviceWatcher();
        QObject::connect(watcher, &QtAudioDeviceWatcher::changed, watcher, [weak, queue] {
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
    for (const auto &device : QMediaDevices::audioInputs())
        snapshot.devices << describeDevice(device, true);
    for (const auto &device : QMediaDevices::audioOutputs())
        snapshot.devices << describeDevice(device, false);

    const auto listedUID = [&](const QAudioDevice &device) -> std::optional<QString> {
        if (device.isNull())
            return std::nullopt;
        const QString uid = QString::fromUtf8(device.id());
        for (const auto &listed : snapshot.devices) {
            if (listed.uid == uid)
                return uid;
        }
        return std::nullopt;
    };
    snapshot.defaultInputUID = listedUID(QMediaDevices::defaultAudioInput());
    snapshot.defaultOutputUID = listedUID(QMediaDevices::defaultAudioOutput());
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
