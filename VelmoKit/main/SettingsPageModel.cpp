/*
 * Backs the QML Settings page with properties read from the window's AppState and
 * SettingsServices, announced through the base class's changed signal or through profileChanged.
 * When the base class reports a different window model, attach() drops the old connections and
 * timers and rebinds the Clock. It then subscribes to hotkey-detection, saver and audio-device
 * signals and loads the profile name. If the page is shown, it also reads permissions and starts a
 * poll that re-arms itself. Setters write into AppState and rely on its signals to re-render.
 * Getters return false, empty or default values while no window model is attached.
 */
#include "main/SettingsPageModel.h"

#include "audio/AudioInputManager.h"
#include "core/AppState.h"
#include "foundation/Clock.h"
#include "main/ProfileNameSaver.h"
#include "main/SettingsRules.h"
#include "main/SettingsServices.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/PermissionChecks.h"

namespace Velmo {

namespace {

// Flattens one permission row into the keys the QML row reads; enum values go as ints.
QVariantMap settingsRowMap(PermissionKind kind, const PermissionRowText &row)
{
    return {{QStringLiteral("kind"), int(kind)},
            {QStringLiteral("icon"), row.icon},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("trailing"), row.trailing},
            {QStringLiteral("tone"), int(row.tone)},
            {QStringLiteral("actionTitle"), row.actionTitle}};
}

} // namespace

SettingsPageModel::SettingsPageModel(QObject *parent)
    : MainPageModel({&AppState::hotkeyModeChanged, &AppState::hotkeyRegistrationStateChanged,
                     &AppState::registeredHotkeyModeChanged, &AppState::hotkeyRegistrationErrorChanged,
                     &AppState::lastDetectedHotkeyModeChanged, &AppState::lastDetectedHotkeyAtChanged,
                     &AppState::hasMicPermissionChanged, &AppState::hasAccessibilityPermissionChanged,
                     &AppState::preferredAudioInputUIDChanged, &AppState::bubblePositionModeChanged,
                     &AppState::launchAtLoginChanged, &AppState::launchAtLoginRegistrationStatusChanged,
                     &AppState::showInDockChanged},
                    parent)
{
    // The base class announces a new window model through `changed` as well.
    connect(this, &MainPageModel::changed, this, [this] {
        // Only a change of window triggers attach. The many other changed emissions leave
        // connections and timers alone.
        if (mainWindow() != m_attachedTo)
            attach();
    });
}

SettingsPageModel::~SettingsPageModel()
{
    cancelTimer(m_pollTimer);
    cancelTimer(m_detectionTimer);
}

const SettingsServices *SettingsPageModel::services() const
{
    return mainWindow() ? mainWindow()->settingsServices() : nullptr;
}

AppState *SettingsPageModel::mutableAppState() const
{
    return mainWindow() ? &mainWindow()->appState() : nullptr;
}

void SettingsPageModel::attach()
{
    // Both timers were started on the old window's Clock, so they must be cancelled before m_clock
    // is replaced below.
    cancelTimer(m_pollTimer);
    cancelTimer(m_detectionTimer);
    for (const QMetaObject::Connection &connection : std::exchange(m_attachments, {}))
        disconnect(connection);
    m_attachedTo = mainWindow();
    m_clock = m_attachedTo ? &m_attachedTo->clock() : nullptr;
    if (!m_attachedTo)
        return;
    // Each of these signals can move the end of the just-detected window, so each reschedules the
    // expiry timer.
    for (auto detection : {&AppState::lastDetectedHotkeyAtChanged, &AppState::lastDetectedHotkeyModeChanged,
                           &AppState::hotkeyModeChanged})
        m_attachments.append(
            connect(&m_attachedTo->appState(), detection, this, &SettingsPageModel::scheduleDetectionExpiry));
    scheduleDetectionExpiry();
    if (const SettingsServices *page = services()) {
        // Loading the name is not an edit: it sends nothing.
        m_profileName = page->profileSaver.currentName();
        // Runs after the name is read, so a saved or failed result from an earlier visit is
        // cleared, while a save still running stays shown.
        page->profileSaver.pageOpened();
        m_attachments
            << connect(&page->profileSaver, &ProfileNameSaver::statusChanged, this, &SettingsPageModel::profileChanged)
            << connect(&page->audioInputs, &AudioInputManager::availableDevicesChanged, this, &MainPageModel::changed)
            << connect(&page->audioInputs, &AudioInputManager::defaultInputDeviceUIDChanged, this,
                       &MainPageModel::changed);
        // Emitted by hand because assigning m_profileName directly emits nothing, and the saver's
        // status may have changed while no page listened.
        Q_EMIT profileChanged();
    }
    // A hidden page skips the read and the poll; setShown(true) starts both later.
    if (m_shown) {
        refreshPermissions();
        schedulePermissionPoll();
    }
}

void SettingsPageModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (!m_attachedTo)
        return;
    // Cancelled in both directions: hiding stops the poll, and showing restarts it without leaving
    // two timers running.
    cancelTimer(m_pollTimer);
    // Coming back into view reads the permissions at once, as an arrival does.
    if (m_shown) {
        refreshPermissions();
        schedulePermissionPoll();
    }
}

void SettingsPageModel::cancelTimer(std::uint64_t &timer)
{
    // Zero means no timer is pending. exchange clears the id before cancelling, so a stale id is
    // never cancelled twice.
    if (timer != 0 && m_clock)
        m_clock->cancelTimer(std::exchange(timer, 0));
}

void SettingsPageModel::schedulePermissionPoll()
{
    QPointer<SettingsPageModel> self(this);
    // The callback clears the id, refreshes and schedules the next tick, so one poll timer is
    // pending at a time. Callers reach this only with a window attached, so m_clock is set.
    m_pollTimer = m_clock->startTimer(permissionPollInterval, Executor::main(), [self] {
        if (!self)
            return;
        self->m_pollTimer = 0;
        // The refresh re-renders the page, so the updater's flag is read on the same beat.
        self->refreshPermissions();
        self->schedulePermissionPoll();
    });
}

void SettingsPageModel::scheduleDetectionExpiry()
{
    cancelTimer(m_detectionTimer);
    if (!m_clock)
        return;
    // When a duration comes back, one timer fires after it and changed re-renders the status; no
    // value means nothing needs to expire.
    const std::optional<std::chrono::milliseconds> left = hotkeyDetectionTimeLeft(hotkeySnapshot(), m_clock->now());
    if (!left)
        return;
    QPointer<SettingsPageModel> self(this);
    m_detectionTimer = m_clock->startTimer(*left, Executor::main(), [self] {
        if (!self)
            return;
        self->m_detectionTimer = 0;
        Q_EMIT self->changed();
    });
}

HotkeyRegistrationSnapshot SettingsPageModel::hotkeySnapshot() const
{
    const AppState *state = appState();
    if (!state)
        return {};
    return {state->hotkeyMode(), state->hotkeyRegistrationState(), state->registeredHotkeyMode(),
            state->hotkeyRegistrationError(), state->lastDetectedHotkeyMode(), state->lastDetectedHotkeyAt()};
}

// --- shortcut ---------------------------------------------------------------------------

int SettingsPageModel::hotkeyMode() const
{
    return int(hotkeySnapshot().mode);
}

void SettingsPageModel::setHotkeyMode(int mode)
{
    // Values outside allHotkeyModes' index range, such as -1, are ignored rather than cast to
    // HotkeyMode.
    if (AppState *state = mutableAppState(); state && mode >= 0 && mode < int(allHotkeyModes.size()))
        state->setHotkeyMode(HotkeyMode(mode));
}

QVariantList SettingsPageModel::hotkeyModes() const
{
    QVariantList modes;
    for (HotkeyMode mode : allHotkeyModes)
        modes.append(int(mode));
    return modes;
}

HotkeyStatus SettingsPageModel::currentHotkeyStatus() const
{
    // The detection window is judged when the page asks, by the injected clock.
    return hotkeyStatus(hotkeySnapshot(), m_clock ? m_clock->now() : QDateTime());
}

// Each status accessor computes the whole status again with its own clock reading.
QString SettingsPageModel::hotkeyStatusText() const
{
    return currentHotkeyStatus().text;
}

int SettingsPageModel::hotkeyStatusTone() const
{
    return int(currentHotkeyStatus().tone);
}

QString SettingsPageModel::hotkeyStatusIcon() const
{
    return currentHotkeyStatus().icon;
}

bool SettingsPageModel::hotkeyStatusAnnounced() const
{
    return currentHotkeyStatus().announced;
}

bool SettingsPageModel::showsFnHint() const
{
    return appState() && appState()->hotkeyMode() == HotkeyMode::fn;
}

// --- profile ----------------------------------------------------------------------------

void SettingsPageModel::setProfileName(const QString &name)
{
    // An equal value, such as the loaded name echoed back by the field, starts no debounce.
    if (name == m_profileName)
        return;
    m_profileName = name;
    Q_EMIT profileChanged();
    // Without services the field still keeps the text, but nothing is sent.
    if (const SettingsServices *page = services())
        page->profileSaver.edit(name);
}

int SettingsPageModel::profileSaveStatus() const
{
    return int(services() ? services()->profileSaver.status() : ProfileNameSaver::Status::idle);
}

QString SettingsPageModel::profileSaveMessage() const
{
    return services() ? services()->profileSaver.failureMessage() : QString();
}

void SettingsPageModel::saveProfileNameNow()
{
    // Saves the model's copy, which setProfileName keeps in step with the field.
    if (const SettingsServices *page = services())
        page->profileSaver.saveNow(m_profileName);
}

// --- permissions ------------------------------------------------------------------------

bool SettingsPageModel::permissionsReady() const
{
    return appState() && appState()->hasMicPermission() && appState()->hasAccessibilityPermission();
}

QVariantMap SettingsPageModel::readiness() const
{
    const Readiness shown = permissionReadiness(appState() && appState()->hasMicPermission(),
                                                appState() && appState()->hasAccessibilityPermission());
    return {{QStringLiteral("icon"), shown.icon},
            {QStringLiteral("subtitle"), shown.subtitle},
            {QStringLiteral("tone"), int(shown.tone)},
            {QStringLiteral("badge"), shown.badge}};
}

QString SettingsPageModel::recoveryNotice() const
{
    return permissionRecoveryNotice(m_needsRecheck);
}

QVariantList SettingsPageModel::permissionRows() const
{
    // The rows read the system each time they are drawn, not the flags of the last poll.
    const PermissionChecks *checks = services() ? &services()->permissions : nullptr;
    // Always two rows, microphone first; with no services both are drawn as not granted.
    return {settingsRowMap(PermissionKind::microphone,
                           permissionRow(PermissionKind::microphone, checks && checks->microphoneAuthorized())),
            settingsRowMap(PermissionKind::accessibility,
                           permissionRow(PermissionKind::accessibility, checks && checks->accessibilityTrusted()))};
}

void SettingsPageModel::refreshPermissions()
{
    AppState *state = mutableAppState();
    if (!state || !services())
        return;
    // Copies the current checks into AppState, whose permission signals are also among those the
    // base class watches.
    state->updatePermissions(services()->permissions);
    // The notice and steps are cleared only once both permissions are granted; while either is
    // missing they stay shown.
    if (permissionsReady() && (m_needsRecheck || !m_manualSteps.isEmpty())) {
        m_needsRecheck = false;
        m_manualSteps.clear();
    }
    // Emitted even when no flag changed, so rows that query the system directly redraw on every
    // poll.
    Q_EMIT changed();
}

void SettingsPageModel::handlePermissionAction(int kind)
{
    const SettingsServices *page = services();
    // A missing window or an unknown kind does nothing.
    if (!page || (kind != int(PermissionKind::microphone) && kind != int(PermissionKind::accessibility)))
        return;
    if (PermissionKind(kind) == PermissionKind::microphone) {
        // This desktop has no microphone page to open: the way there is explained instead.
        m_needsRecheck = true;
        m_manualSteps = permissionManualSteps(PermissionKind::microphone);
        Q_EMIT changed();
        return;
    }
    const AccessibilityRequest request = requestAccessibilityAccess(page->accessibilitySettings);
    // Any outcome except turnedOn keeps the recheck notice. Steps are filled only for the manual
    // outcome and cleared otherwise.
    m_needsRecheck = request.outcome != AccessibilityRequest::Outcome::turnedOn;
    m_manualSteps = request.outcome == AccessibilityRequest::Outcome::manual
        ? permissionManualSteps(PermissionKind::accessibility, request.reason)
        : QString();
    // Turned on here: the row shows it at once.
    refreshPermissions();
}

// --- machine ----------------------------------------------------------------------------

QString SettingsPageModel::microphoneName() const
{
    // With no services or state, both names are passed as absent and microphoneInputName picks the
    // text.
    if (!services() || !appState())
        return microphoneInputName(std::nullopt, std::nullopt);
    const AudioInputManager &inputs = services()->audioInputs;
    const auto nameOf = [](const std::optional<AudioInputDevice> &device) {
        return device ? std::optional(device->name) : std::nullopt;
    };
    // The preferred UID's device, if the manager knows it, and the system default are each reduced
    // to a name or nothing.
    return microphoneInputName(nameOf(inputs.device(appState()->preferredAudioInputUID())),
                               nameOf(inputs.systemDefaultDevice()));
}

int SettingsPageModel::bubblePosition() const
{
    return appState() ? int(appState()->bubblePositionMode()) : 0;
}

void SettingsPageModel::setBubblePosition(int position)
{
    // Values outside allBubblePositionModes' index range are ignored.
    if (AppState *state = mutableAppState(); state && position >= 0 && position < int(allBubblePositionModes.size()))
        state->setBubblePositionMode(BubblePositionMode(position));
}

QStringList SettingsPageModel::bubblePositionTitles() const
{
    QStringList titles;
    for (BubblePositionMode mode : allBubblePositionModes)
        titles.append(title(mode));
    return titles;
}

bool SettingsPageModel::launchAtLogin() const
{
    return appState() && appState()->launchAtLogin();
}

void SettingsPageModel::setLaunchAtLogin(bool enabled)
{
    if (AppState *state = mutableAppState())
        state->setLaunchAtLogin(enabled);
}

LaunchAtLoginLine SettingsPageModel::currentLaunchAtLoginLine() const
{
    if (!appState())
        return {};
    return launchAtLoginLine(appState()->launchAtLogin(), appState()->launchAtLoginRegistrationStatus());
}

QString SettingsPageModel::launchAtLoginText() const
{
    return currentLaunchAtLoginLine().text;
}

int SettingsPageModel::launchAtLoginTone() const
{
    return int(currentLaunchAtLoginLine().tone);
}

bool SettingsPageModel::showInDock() const
{
    return appState() && appState()->showInDock();
}

void SettingsPageModel::setShowInDock(bool show)
{
    if (AppState *state = mutableAppState())
        state->setShowInDock(show);
}

bool SettingsPageModel::offersTaskbarChoice() const
{
    return services() && services()->offersTaskbarChoice;
}

QString SettingsPageModel::versionText() const
{
    return versionLine(services() ? services()->version : QString());
}

bool SettingsPageModel::canCheckForUpdates() const
{
    // The probe must be set and must answer yes; an empty function counts as no.
    return services() && services()->canCheckForUpdates && services()->canCheckForUpdates();
}

void SettingsPageModel::checkForUpdates()
{
    // The action runs only if the probe agrees and the action itself is set.
    if (canCheckForUpdates() && services()->checkForUpdates)
        services()->checkForUpdates();
}

} // namespace Velmo
