/*
 * Drives the installer window through one install attempt and then leaves. begin stores the
 * context, shows the window and calls startInstall, which resets InstallerState and starts
 * runInstall as a cancellable coroutine on the main executor; a later startInstall cancels the
 * earlier run. runInstall checks the destination, asks a running copy to quit and waits for it,
 * copies the bundle, starts the installed executable, then schedules a detached clean-up script
 * and quits. An error goes to fail, which sets the failure message, or quits when the window was
 * already closed.
 */
#include "shell/InstallerCoordinator.h"

#include "foundation/AppLog.h"
#include "platform/ApplicationActivation.h"
#include "platform/ProcessRunner.h"
#include "shell/InstallCleanup.h"
#include "shell/RunningCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Velmo {

namespace {

// The user's own folders, which an unpacked bundle's clean-up never takes away.
QStringList userFolders()
{
    QStringList folders;
    // Each location may give several folders; planUnpackedFolder refuses to trash a bundle folder
    // that equals any of them after cleanPath.
    for (const auto location : {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
                                QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
                                QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation,
                                QStandardPaths::PicturesLocation, QStandardPaths::TempLocation,
                                QStandardPaths::GenericDataLocation})
        folders += QStandardPaths::standardLocations(location);
    return folders;
}

} // namespace

void InstallerState::setStatus(const QString &status)
{
    // Each setter emits its signal only when the value actually changes.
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

QString InstallerState::movingTo(const QString &installPlace)
{
    return QStringLiteral("Moving to %1...").arg(installPlace);
}

InstallerCoordinator::InstallerCoordinator(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

InstallerCoordinator::~InstallerCoordinator()
{
    // Cancelling the task stops a run in progress; the run also holds a QPointer and so notices
    // this object is gone.
    if (m_installTask)
        m_installTask->cancel();
}

bool InstallerCoordinator::begin(std::optional<InstallContext> context)
{
    // None means no install is needed, and false lets the caller go on with a normal start.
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
    // The earlier run's token is stopped, so its stillCurrent turns false and it no longer touches
    // the state.
    if (m_installTask)
        m_installTask->cancel();
    m_state.setStatus(InstallerState::preparing);
    m_state.setFailureMessage({});
    m_state.setWorking(true);
    // The context is copied into the task, so the run keeps its own copy whatever happens to
    // m_context later.
    m_installTask = spawnTask(Executor::main(), [self = QPointer(this), context = *m_context](CancellationToken token) {
        return runInstall(self, context, std::move(token));
    });
}

void InstallerCoordinator::quit()
{
    if (m_services.quit)
        m_services.quit();
}

void InstallerCoordinator::windowClosed()
{
    m_windowClosed = true;
    if (!m_state.isWorking())
        quit();
}

QCoro::Task<void> InstallerCoordinator::runInstall(QPointer<InstallerCoordinator> self, InstallContext context,
                                                   CancellationToken token)
{
    // A run replaced by Try Again stops where it is and leaves the window to the new one.
    const auto stillCurrent = [&] { return self && !token.stop_requested(); };
    std::optional<InstallError> error;
    try {
        // What stands at the place decides first: an older build or a stranger there never
        // gets the installed copy stopped for nothing.
        error = verifyDestinationIsThisApp(context, self->m_services.applicationIdentifier, self->m_services.version);
        if (!error)
            error = co_await self->terminateInstalledCopies(context, token);
        // Checked again after each await, since a replaced or destroyed coordinator must not be
        // touched.
        if (!error && stillCurrent()) {
            self->m_state.setStatus(InstallerState::movingTo(placeOf(context)));
            error = installCopy(context, self->m_services.applicationIdentifier, self->m_services.version,
                                self->m_services.files);
        }
        if (!error && stillCurrent()) {
            self->m_state.setStatus(InstallerState::opening);
            co_await sleepFor(self->m_services.clock, openDelay, token);
        }
        if (!error && stillCurrent()) {
            const QString executable = context.destinationBundlePath + u'/' + InstallLayout::executableName;
            // Started detached, so the installed copy outlives this process, which quits when the
            // run succeeds.
            if (!self->m_services.processes.startDetached(executable, {}))
                error = InstallError{InstallErrorKind::installedCopyLaunchFailed, {}, std::nullopt, {}};
        }
        if (!error && stillCurrent())
            co_await sleepFor(self->m_services.clock, cleanupDelay, token);
    } catch (const CancelledError &) {
        co_return;
    }
    // A replaced run, or one whose coordinator is gone, reports nothing.
    if (!stillCurrent())
        co_return;
    if (error) {
        self->fail(*error, context);
        co_return;
    }
    // The clean-up is scheduled before quitting; its script waits for this process to end before
    // touching anything.
    self->scheduleCleanupAfterExit(context);
    self->quit();
}

QCoro::Task<std::optional<InstallError>> InstallerCoordinator::terminateInstalledCopies(InstallContext context,
                                                                                        CancellationToken token)
{
    RunningCopies &running = m_services.runningCopies;
    const QString executable = context.destinationBundlePath + u'/' + InstallLayout::executableName;
    // The installed copy, else whichever copy runs as this user's Velmo (the package's,
    // say): the installed one is to run once this install is done, and would only hand its
    // start to another one still running.
    std::optional<qint64> copy = running.find(executable);
    // When the installed executable is not running, any copy running as this user's instance is
    // the one to close.
    if (!copy)
        copy = running.runningInstance();
    // This process is never asked to quit itself.
    if (!copy || *copy == m_services.ownProcessId)
        co_return std::nullopt;
    m_state.setStatus(InstallerState::closingInstalledCopy);
    running.requestQuit(*copy);
    Clock &clock = m_services.clock;
    // With quitPolls 3 the copy is checked three times, with a sleep after each, and the third
    // sleep ends in installedCopyStillRunning.
    for (int polls = 0;;) {
        if (!running.isRunning(*copy))
            co_return std::nullopt;
        co_await sleepFor(clock, quitPollInterval, token);
        if (++polls == quitPolls)
            co_return InstallError{InstallErrorKind::installedCopyStillRunning, {}, std::nullopt, {}};
    }
}

QString InstallerCoordinator::placeOf(const InstallContext &context)
{
    return installPlaceName(context.destinationBundlePath, QDir::homePath());
}

void InstallerCoordinator::fail(const InstallError &error, const InstallContext &context)
{
    m_state.setWorking(false);
    m_state.setFailureMessage(
        installFailureMessage(error, placeOf(context), QFileInfo(context.currentBundlePath).fileName()));
    AppLog::info(LogCategory::App, QStringLiteral("Install did not finish: ") + m_state.failureMessage() +
                                        (error.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error.detail)));
    // With the window closed no one would see the message, so the program quits.
    if (m_windowClosed) {
        quit();
        return;
    }
    m_services.activation.activate();
}

void InstallerCoordinator::scheduleCleanupAfterExit(const InstallContext &context)
{
    const auto list = [this](const QString &path) {
        return m_services.listVolume ? m_services.listVolume(path) : QStringList();
    };
    // Without listVolume the lists are empty, and an unpacked folder with no entries is never
    // trashed.
    const QStringList volumeEntries = context.mountedVolumePath ? list(*context.mountedVolumePath) : QStringList();
    UnpackedBundle unpacked;
    if (!context.mountedVolumePath) {
        unpacked.entries = list(context.currentBundlePath);
        if (const std::optional<BundleInfo> info = readBundleInfo(context.currentBundlePath))
            unpacked.archiveName = info->archive;
        unpacked.userFolders = userFolders();
    }
    // The script waits for this process id, and the start's result is not checked.
    if (const auto command = cleanupCommand(planCleanup(context, volumeEntries, unpacked), m_services.ownProcessId))
        m_services.processes.startDetached(command->program, command->arguments);
}

} // namespace Velmo
