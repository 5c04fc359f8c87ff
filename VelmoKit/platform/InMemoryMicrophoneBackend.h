// A capture stack the tests drive: they list devices, choose their formats and failures,
// hold an open in progress, feed buffers to the open stream and make devices vanish.
// Buffers reach the stream on the thread that opened it, one at a time, as the seam allows.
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
    };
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
