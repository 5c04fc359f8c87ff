// One connection to the audio server through its own client library (PulseAudio; PipeWire
// desktops serve the same protocol): a main loop on its own thread, a context subscribed to source,
// sink and server changes, and synchronous reads of the device lists. The process shares
// one connection while anyone holds it; it goes with its last holder.
//
// The library's callbacks run on the client's own thread with its lock held. Call the
// blocking methods from any other thread, never from inside a callback.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct pa_context;
struct pa_operation;

namespace Velmo {

class PulseMainLoop;

struct PulseDevice {
    QByteArray name; // the server's identifier, e.g. "alsa_input.pci-0000_00_1f.3.analog-stereo"
    QString description;
    int channels = 0;
    int sampleRate = 0;
    bool operator==(const PulseDevice &) const = default;
};

struct PulseServerDevices {
    QList<PulseDevice> sources;
    QList<PulseDevice> sinks;
    QByteArray defaultSource;
    QByteArray defaultSink;
    bool operator==(const PulseServerDevices &) const = default;
};

class PulseAudioClient final {
public:
    // The process's connection, made on first use (or again after the server went away);
    // null when no server answers.
    static std::shared_ptr<PulseAudioClient> shared();
    ~PulseAudioClient();
    PulseAudioClient(const PulseAudioClient &) = delete;
    PulseAudioClient &operator=(const PulseAudioClient &) = delete;

    // Nothing when the connection is lost.
    std::optional<PulseServerDevices> devices();

    // `onChange` runs on the client's thread after a source, sink or server change, and
    // once when the connection is lost. Keep it short: post the work elsewhere.
    int addChangeListener(std::function<void()> onChange);
    // Once this returns, the listener is not running and never runs again.
    void removeChangeListener(int id);

    // For the streams built on this connection.
    class Lock {
    public:
        explicit Lock(PulseAudioClient &client);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        PulseMainLoop &m_loop;
    };
    pa_context *context() const { return m_context; }
    PulseMainLoop &mainLoop() { return *m_loop; }
    bool isConnected() const; // with the lock held
    // Waits, with the lock held, for the next callback that calls signal().
    void waitForSignal();
    // From a callback: wakes waitForSignal().
    void signal();
    // Waits, with the lock held, until the operation ends; then releases it.
    void await(pa_operation *operation);

private:
    PulseAudioClient();
    bool connect();
    static void onContextState(pa_context *context, void *self);
    void notifyListeners();

    std::unique_ptr<PulseMainLoop> m_loop;
    pa_context *m_context = nullptr;
    // With the lock held.
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListenerId = 1;
    bool m_lostNoticeSent = false;
};

} // namespace Velmo
