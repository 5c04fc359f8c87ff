// Local key monitors: an application event filter that sees the key events bound for our
// own windows before they do, and drops the ones a monitor consumes. Modifier keys are
// reported as flag changes with the flags after the change.
#pragma once

#include "platform/KeyEventMonitors.h"

#include <QList>
#include <QObject>

#include <memory>

class QKeyEvent;

namespace Velmo {

class QtLocalKeyMonitors final : public QObject, public LocalKeyMonitors {
public:
    QtLocalKeyMonitors();
    ~QtLocalKeyMonitors() override;

    std::optional<KeyMonitorToken> addMonitor(quint32 mask,
                                              std::function<EventDisposition(const KeyEvent &)> handler) override;
    void removeMonitor(KeyMonitorToken token) override;

    // How a key event of ours reads to the monitors.
    static KeyEvent keyEventOf(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Monitor {
        KeyMonitorToken token;
        quint32 mask;
        std::shared_ptr<std::function<EventDisposition(const KeyEvent &)>> handler;
    };
    QList<Monitor> m_monitors;
    KeyMonitorToken m_nextToken = 1;
};

} // namespace Velmo
