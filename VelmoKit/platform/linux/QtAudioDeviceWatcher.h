// Notices changes of the audio server's devices (either list, or the default input or
// output) through QMediaDevices. Qt 6.4's PulseAudio backend updates its lists but does
// not emit its change signals, so the watcher also compares the device set once a second.
// Lives on the thread that makes it; that thread needs an event loop.
#pragma once

#include <QMediaDevices>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace Velmo {

class QtAudioDeviceWatcher final : public QObject {
    Q_OBJECT
public:
    explicit QtAudioDeviceWatcher(QObject *parent = nullptr);

signals:
    void changed();

private:
    void check();
    static QStringList currentState();

    QMediaDevices m_devices;
    QTimer m_poll;
    QStringList m_state;
};

} // namespace Velmo
