// A capture stack the tests drive: they list devices, choose their formats and failures,
// hold an open in progress, feed buffers to the open stream and make devices vanish.
// Buffers reach the stream on the thread that opened it, one at a time and in order, as the
// seam allows. Like the audio server, the model may hold captured buffers back until the
// stream's read-out asks for them.
#pragma once

#include "foundation/Executor.h"
#include "platform/MicrophoneBackend.h"

#include <QHash>
#include <QList>

#include <mutex>

namespace Velmo {

class InMemoryMicrophoneBackend final : public MicrophoneBackend {
public:
    struct Device {
        MicrophoneDevice device;
        PcmFormat format{16000, 1, PcmFormat::SampleType::Int16};
        std::optional<MicrophoneOpenError::Reason> openFailure;
    };

    void setDevices(QList<Device> devices, std::optional<QString> defaultUID);
    // Called inside every open, on the opening thread, before the stream exists.
    void setOpenHook(std::function<void()> hook);
    // Feeds a buffer to the open stream, if any (dropped when its device has vanished).
    void deliver(const QByteArray &bytes);
    // A buffer captured but held back, as the server holds what came in since the
    // client's last read: the stream gets it at its read-out, or after a later deliver().
    void hold(const QByteArray &bytes);
    // Removes a device: its open stream goes quiet, as an unplugged device does.
    void vanish(const QString &uid);

    int openCount() const;
    int liveStreamCount() const;
    std::optional<QString> lastOpenedUID() const;

    std::optional<MicrophoneDevice> device(const QString &uid) override;
    std::optional<MicrophoneDevice> defaultDevice() override;
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override;

private:
    struct Live {
        QString uid;
        std::weak_ptr<Executor> thread;
        DataHandler onData;
        bool quiet = false;
        QList<QByteArray> waiting; // captured, in order, not handed on yet
    };
    // Queues `bytes` for every live stream; `handOn`: and has the stream's thread take it.
    void capture(const QByteArray &bytes, bool handOn);
    // On the stream's thread: hands on all that waits.
    void handOnWaiting(const std::shared_ptr<Live> &live);
    class Stream;
    friend class Stream;

    mutable std::mutex m_mutex;
    QList<Device> m_devices;
    std::optional<QString> m_defaultUID;
    std::function<void()> m_openHook;
    int m_openCount = 0;
    std::optional<QString> m_lastOpenedUID;
    QList<std::shared_ptr<Live>> m_live;
};

} // namespace Velmo
