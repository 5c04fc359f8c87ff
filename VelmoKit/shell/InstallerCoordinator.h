// The install that takes over start-up when the program runs from the wrong place: shows
// the installer window, closes an installed copy that runs, copies this bundle into
// place, opens the installed copy, leaves the clean-up of the image behind and quits. A
// failure shows its text with Quit and Try Again; Try Again runs every step again with the
// same context. Waits run on the injectable clock. Main thread.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "shell/InstallCopy.h"
#include "shell/InstallPreflight.h"

#include <QObject>

#include <functional>
#include <optional>

namespace Velmo {

class ApplicationActivation;
class ProcessRunner;
class RunningCopies;

// What the installer window shows.
class InstallerState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureMessageChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)

public:
    static inline const QString preparing = QStringLiteral("Preparing install...");
    static inline const QString closingInstalledCopy = QStringLiteral("Closing the installed copy...");
    // "Moving to <install place>..."
    static QString movingTo(const QString &installPlace);
    static inline const QString opening = QStringLiteral("Installed. Opening Velmo Rire...");

    QString status() const { return m_status; }
    // Empty while there is no failure.
    QString failureMessage() const { return m_failureMessage; }
    bool isWorking() const { return m_isWorking; }

    void setStatus(const QString &status);
    void setFailureMessage(const QString &message);
    void setWorking(bool working);

Q_SIGNALS:
    void statusChanged();
    void failureMessageChanged();
    void isWorkingChanged();

private:
    QString m_status = preparing;
    QString m_failureMessage;
    bool m_isWorking = true;
};

class InstallerCoordinator final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Velmo::InstallerState *state READ statePointer CONSTANT)

public:
    static constexpr int quitPolls = 25;
    static constexpr Clock::Duration quitPollInterval = std::chrono::milliseconds(200);
    static constexpr Clock::Duration openDelay = std::chrono::milliseconds(900);
    static constexpr Clock::Duration cleanupDelay = std::chrono::milliseconds(350);

    struct Services {
        RunningCopies &runningCopies;
        ProcessRunner &processes;
        ApplicationActivation &activation;
        Clock &clock;
        QString applicationIdentifier;
        QString version;
        // Shows the installer window for this coordinator.
        std::function<void(InstallerCoordinator &)> showWindow;
        // Ends the process as a normal quit.
        std::function<void()> quit;
        // The names at the top of a mounted volume.
        std::function<QStringList(const QString &path)> listVolume;
        InstallFileOperations files = realFileOperations();
        qint64 ownProcessId = 0;
    };

    explicit InstallerCoordinator(Services services, QObject *parent = nullptr);
    ~InstallerCoordinator() override;

    // With a context: shows the window, starts the install and returns true. Without one,
    // changes nothing and returns false.
    bool begin(std::optional<InstallContext> context);

    InstallerState &state() { return m_state; }
    InstallerState *statePointer() { return &m_state; }
    const std::optional<InstallContext> &context() const { return m_context; }
    // The running install, for tests.
    const std::optional<TaskHandle<void>> &installTask() const { return m_installTask; }

    // The window's buttons.
    Q_INVOKABLE void startInstall();
    Q_INVOKABLE void quit();
    // The user closed the window, the installer's only presence: after a failure the
    // process ends at once; while a step runs the install finishes, and a failure then
    // ends the process instead of waiting for a window nobody sees.
    void windowClosed();

private:
    static QCoro::Task<void> runInstall(QPointer<InstallerCoordinator> self, InstallContext context,
                                        CancellationToken token);
    QCoro::Task<std::optional<InstallError>> terminateInstalledCopies(InstallContext context, CancellationToken token);
    void fail(const InstallError &error, const InstallContext &context);
    static QString placeOf(const InstallContext &context);
    void scheduleCleanupAfterExit(const InstallContext &context);

    Services m_services;
    InstallerState m_state;
    std::optional<InstallContext> m_context;
    std::optional<TaskHandle<void>> m_installTask;
    bool m_windowClosed = false;
};

} // namespace Velmo
