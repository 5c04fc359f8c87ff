/*
 * Makes and shares one audio server connection. shared() hands out a live client or builds one,
 * whose connect() starts the loop thread, blocks until the context is ready and subscribes to
 * sink, source and server events. Blocking calls take the loop's lock through Lock, start
 * operations whose callbacks call signal(), and wait in await() until each leaves the running
 * state. Subscription events and the first bad context state reach every listener through
 * notifyListeners(), on the loop's thread with the lock held.
 */
#include "platform/linux/PulseAudioClient.h"

#include "platform/linux/PulseMainLoop.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>

#include <mutex>

namespace Velmo {

namespace {

PulseDevice describe(const char *name, const char *description, const pa_sample_spec &spec)
{
    return {QByteArray(name), QString::fromUtf8(description ? description : name), int(spec.channels), int(spec.rate)};
}

// Filled by the three info callbacks while devices() waits; the client pointer lets each callback
// wake it.
struct DevicesQuery {
    PulseAudioClient *client;
    PulseServerDevices devices;
};

} // namespace

std::shared_ptr<PulseAudioClient> PulseAudioClient::shared()
{
    static std::mutex mutex;
    // A weak pointer: the static keeps no client alive, so the connection goes with its last
    // holder and the next call makes a new one.
    static std::weak_ptr<PulseAudioClient> current;
    std::lock_guard guard(mutex);
    if (auto client = current.lock()) {
        Lock lock(*client);
        if (client->isConnected())
            return client;
    }
    std::shared_ptr<PulseAudioClient> client(new PulseAudioClient());
    // A failed client is destroyed here and `current` keeps the old, dead one, so the next call
    // tries again.
    if (!client->connect())
        return nullptr;
    current = client;
    return client;
}

PulseAudioClient::PulseAudioClient() = default;

PulseAudioClient::~PulseAudioClient()
{
    if (!m_loop || !m_loop->isValid())
        return;
    {
        Lock lock(*this);
        if (m_context) {
            // Callbacks are cleared first so that disconnecting does not call into an object being
            // destroyed.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    // Outside the lock's scope, as the loop's destructor needs: it joins the loop's thread.
    m_loop.reset();
}

bool PulseAudioClient::connect()
{
    m_loop = std::make_unique<PulseMainLoop>();
    if (!m_loop->isValid())
        return false;
    QByteArray name = QCoreApplication::applicationName().toUtf8();
    if (name.isEmpty())
        name = "Velmo";
    m_context = pa_context_new(m_loop->api(), name.constData());
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseAudioClient::onContextState, this);
    // Sources, sinks and the server's defaults are all the subscription asks for.
    pa_context_set_subscribe_callback(m_context, [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
        static_cast<PulseAudioClient *>(self)->notifyListeners();
    }, this);
    m_loop->start("Velmo.Audio.Server");

    Lock lock(*this);
    // NOAUTOSPAWN: no server is started when none runs; connecting then fails and shared() returns
    // null.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // Each state change signals through onContextState; states short of ready keep waiting, a
    // failed or terminated state ends with false.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        waitForSignal();
    }
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation *subscribed = pa_context_subscribe(m_context, mask, nullptr, nullptr))
        pa_operation_unref(subscribed);
    return true;
}

std::optional<PulseServerDevices> PulseAudioClient::devices()
{
    Lock lock(*this);
    if (!isConnected())
        return std::nullopt;
    DevicesQuery query{this, {}};
    // All three at once: one round trip instead of three.
    pa_operation *server = pa_context_get_server_info(m_context, [](pa_context *, const pa_server_info *info, void *data) {
        auto *query = static_cast<DevicesQuery *>(data);
        if (info) {
            query->devices.defaultSource = QByteArray(info->default_source_name);
            query->devices.defaultSink = QByteArray(info->default_sink_name);
        }
        query->client->signal();
    }, &query);
    pa_operation *sources = pa_context_get_source_info_list(m_context, [](pa_context *, const pa_source_info *info, int last, void *data) {
        auto *query = static_cast<DevicesQuery *>(data);
        // List callbacks run once per device and a last time with `last` set and no device, which
        // only wakes the wait.
        if (!last && info)
            query->devices.sources << describe(info->name, info->description, info->sample_spec);
        query->client->signal();
    }, &query);
    pa_operation *sinks = pa_context_get_sink_info_list(m_context, [](pa_context *, const pa_sink_info *info, int last, void *data) {
        auto *query = static_cast<DevicesQuery *>(data);
        if (!last && info)
            query->devices.sinks << describe(info->name, info->description, info->sample_spec);
        query->client->signal();
    }, &query);
    // `query` lives on this stack, so all three are awaited before returning, even when another
    // failed to start.
    await(server);
    await(sources);
    await(sinks);
    // A null operation never went out; a connection lost meanwhile may have cut the lists short.
    if (!server || !sources || !sinks || !isConnected())
        return std::nullopt;
    return std::move(query.devices);
}

int PulseAudioClient::addChangeListener(std::function<void()> onChange)
{
    Lock lock(*this);
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(onChange));
    return id;
}

void PulseAudioClient::removeChangeListener(int id)
{
    // Listeners run with the lock held, so taking it here waits out one running on the loop
    // thread.
    Lock lock(*this);
    m_listeners.erase(id);
}

PulseAudioClient::Lock::Lock(PulseAudioClient &client)
    : m_loop(*client.m_loop)
{
    m_loop.lock();
}

PulseAudioClient::Lock::~Lock()
{
    m_loop.unlock();
}

bool PulseAudioClient::isConnected() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

void PulseAudioClient::waitForSignal()
{
    m_loop->wait();
}

void PulseAudioClient::signal()
{
    m_loop->signal();
}

void PulseAudioClient::await(pa_operation *operation)
{
    if (!operation)
        return;
    // Any callback's signal wakes this, not only this operation's, so the state is checked again
    // each time.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        waitForSignal();
    pa_operation_unref(operation);
}

void PulseAudioClient::onContextState(pa_context *context, void *data)
{
    auto *self = static_cast<PulseAudioClient *>(data);
    self->signal();
    // Only the first bad state reaches the listeners: a failed or terminated context never turns
    // good again.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && !self->m_lostNoticeSent) {
        self->m_lostNoticeSent = true;
        self->notifyListeners();
    }
}

void PulseAudioClient::notifyListeners()
{
    // Runs on the loop thread with the lock held, so adding or removing from another thread waits
    // until it ends.
    for (const auto &[id, listener] : m_listeners)
        listener();
}

} // namespace Velmo
