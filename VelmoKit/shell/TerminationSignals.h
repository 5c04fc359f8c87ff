// Turns SIGINT and SIGTERM into a call on the main thread, so the application leaves its
// event loop and shuts down as on a normal quit. Owned by the application entry; one
// instance per process. A second signal after the first ends the process at once.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace Velmo {

class TerminationSignals final : public QObject {
public:
    // `onSignal` runs on the thread that made this object, with the signal number.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    // Restores the handlers that were installed before.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void readPending();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Velmo
