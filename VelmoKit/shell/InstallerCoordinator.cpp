#include "shell/InstallerCoordinator.h"

#include "platform/ApplicationActivation.h"
#include "platform/ProcessRunner.h"
#include "shell/InstallCleanup.h"
#include "shell/RunningCopies.h"

namespace Velmo {

void InstallerState::setStatus(const QString &status)
{
    if (m_status != status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void InstallerState::setFailureMessage(const QString &message)
{
    if (m_failureMessage != message) {
        m_failureMessage = message;
        Q_EMIT failureMessageChanged();
    }
}

void InstallerState::setWorking(bool working)
{
    if (m_isWorking != working) {
        m_isWorking = working;
        Q_EMIT isWorkingChanged();
    }
}

InstallerCoordinator::InstallerCoordinator(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

InstallerCoordinator::~InstallerCoordinator()
{
    if (m_installTask)
        m_installTask->cancel();
}

bool InstallerCoordinator::begin(std::optional<InstallContext> context)
{
    if (!context)
        return false;
    m_context = std::move(context);
    if (m_services.showWindow)
        m_services.showWindow(*this);
    startInstall();
    return true;
}

void InstallerCoordinator::startInstall()
{
    if (!m_context)
        return;
    if (m_installTask)
        m_installTask->cancel();
    m_state.setStatus(InstallerState::preparing);
    m_state.setFailureMessage({});
    m_state.setWorking(true);
    m_installTask = spawnTask(Executor::main(), [self = QPointer(this), context = *m_context](CancellationToken token) {
        return runInstall(self, context, std::move(token));
    });
}

void InstallerCoordinator::quit()
{
    if (m_services.quit)
        m_services.quit();
}

QCoro::Task<void> InstallerCoordinator::runInstall(QPointer<InstallerCoordinator> self, InstallContext context,
                                                   CancellationToken token)
{
    // A run replaced by Try Again stops where it is and leaves the window to the new one.
    const auto stillCurrent = [&] { return self && !token.stop_requested(); };
    std::optional<InstallError> error;
    try {
        error = co_await self->terminateInstalledCopies(context, token);
        if (!error && stillCurrent()) {
            self->m_state.setStatus(InstallerState::moving);
            error = installCopy(context, self->m_services.applicationIdentifier, self->m_services.version,
                                self->m_services.files);
        }
        if (!error && stillCurrent()) {
            self->m_state.setStatus(InstallerState::opening);
            co_await sleepFor(self->m_services.clock, openDelay, token);
        }
        if (!error && stillCurrent()) {
            const QString executable = context.destinationBundlePath + u'/' + InstallLayout::executableName;
            if (!self->m_services.processes.startDetached(executable, {}))
                error = InstallError{InstallErrorKind::installedCopyLaunchFailed, {}, std::nullopt, {}};
        }
        if (!error && stillCurrent())
            co_await sleepFor(self->m_services.clock, cleanupDelay, token);
    } catch (const CancelledError &) {
        co_return;
    }
    if (!stillCurrent())
        co_return;
    if (error) {
        self->fail(*error);
        co_return;
    }
    self->scheduleCleanupAfterExit(context);
    self->quit();
}

QCoro::Task<std::optional<InstallError>> InstallerCoordinator::terminateInstalledCopies(InstallContext context,
                                                                                        CancellationToken token)
{
    RunningCopies &running = m_services.runningCopies;
    const QString executable = context.destinationBundlePath + u'/' + InstallLayout::executableName;
    const std::optional<qint64> copy = running.find(executable);
    if (!copy || *copy == m_services.ownProcessId)
        co_return std::nullopt;
    m_state.setStatus(InstallerState::closingInstalledCopy);
    running.requestQuit(*copy);
    Clock &clock = m_services.clock;
    for (int polls = 0;;) {
        if (!running.isRunning(*copy))
            co_return std::nullopt;
        co_await sleepFor(clock, quitPollInterval, token);
        if (++polls == quitPolls)
            co_return InstallError{InstallErrorKind::installedCopyStillRunning, {}, std::nullopt, {}};
    }
}

void InstallerCoordinator::fail(const InstallError &error)
{
    m_state.setWorking(false);
    m_state.setFailureMessage(installFailureMessage(error));
    m_services.activation.activate();
}

void InstallerCoordinator::scheduleCleanupAfterExit(const InstallContext &context)
{
    if (!context.mountedVolumePath)
        return;
    const QStringList entries = m_services.listVolume ? m_services.listVolume(*context.mountedVolumePath) : QStringList();
    if (const auto command = cleanupCommand(planCleanup(context, entries), m_services.ownProcessId))
        m_services.processes.startDetached(command->program, command->arguments);
}

} // namespace Velmo
