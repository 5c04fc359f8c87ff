/*
 * Emits changed() when the default input or output, or either device list with ids and
 * descriptions, differs from the last snapshot. The constructor takes the first snapshot; both
 * QMediaDevices signals and a one-second timer call check(), which compares a fresh one.
 */
#include "platform/linux/QtAudioDeviceWatcher.h"

#include <QAudioDevice>

namespace Velmo {

QtAudioDeviceWatcher::QtAudioDeviceWatcher(QObject *parent)
    : QObject(parent)
    , m_state(currentState())
{
    connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &QtAudioDeviceWatcher::check);
    connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &QtAudioDeviceWatcher::check);
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &QtAudioDeviceWatcher::check);
    m_poll.start();
}

void QtAudioDeviceWatcher::check()
{
    QStringList state = currentState();
    // An equal snapshot emits nothing, so timer ticks and repeated signals cause no notice.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

QStringList QtAudioDeviceWatcher::currentState()
{
    QStringList state;
    // The prefixes keep the two default entries apart from the list entries.
    state << QStringLiteral("in:") + QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
    state << QStringLiteral("out:") + QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
    for (const auto &device : QMediaDevices::audioInputs())
        state << QString::fromUtf8(device.id()) + QLatin1Char('\n') + device.description();
    for (const auto &device : QMediaDevices::audioOutputs())
        state << QString::fromUtf8(device.id()) + QLatin1Char('\n') + device.description();
    return state;
}

} // namespace Velmo
