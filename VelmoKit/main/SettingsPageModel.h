// The Settings page: the shortcut card and its editor, the profile name, and the system
// card (permissions, microphone, bubble position, open at login, taskbar, updates). Lives
// while the page is shown: it re-reads the permissions on arrival and every 2 s, and
// re-renders when a "just detected" hotkey press ages out. The name is saved by the
// ProfileNameSaver, which outlives the page. Main thread.
#pragma once

#include "main/MainPageModel.h"

#include <QVariantList>

#include <cstdint>

namespace Velmo {

struct HotkeyRegistrationSnapshot;
struct HotkeyStatus;
struct LaunchAtLoginLine;
struct SettingsServices;

class SettingsPageModel : public MainPageModel {
    Q_OBJECT
    QML_ELEMENT

    // False while the window that holds the page is hidden: the poll rests meanwhile.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // Shortcut card and editor.
    Q_PROPERTY(int hotkeyMode READ hotkeyMode WRITE setHotkeyMode NOTIFY changed)
    Q_PROPERTY(QVariantList hotkeyModes READ hotkeyModes CONSTANT)
    Q_PROPERTY(QString hotkeyStatusText READ hotkeyStatusText NOTIFY changed)
    Q_PROPERTY(int hotkeyStatusTone READ hotkeyStatusTone NOTIFY changed)
    Q_PROPERTY(QString hotkeyStatusIcon READ hotkeyStatusIcon NOTIFY changed)
    Q_PROPERTY(bool hotkeyStatusAnnounced READ hotkeyStatusAnnounced NOTIFY changed)
    Q_PROPERTY(bool showsFnHint READ showsFnHint NOTIFY changed)
    // Profile card.
    Q_PROPERTY(QString profileName READ profileName WRITE setProfileName NOTIFY profileChanged)
    Q_PROPERTY(int profileSaveStatus READ profileSaveStatus NOTIFY profileChanged)
    Q_PROPERTY(QString profileSaveMessage READ profileSaveMessage NOTIFY profileChanged)
    // System card.
    Q_PROPERTY(bool permissionsReady READ permissionsReady NOTIFY changed)
    Q_PROPERTY(QVariantMap readiness READ readiness NOTIFY changed)
    Q_PROPERTY(QString recoveryNotice READ recoveryNotice NOTIFY changed)
    Q_PROPERTY(QVariantList permissionRows READ permissionRows NOTIFY changed)
    Q_PROPERTY(QString manualSteps READ manualSteps NOTIFY changed)
    Q_PROPERTY(QString microphoneName READ microphoneName NOTIFY changed)
    Q_PROPERTY(int bubblePosition READ bubblePosition WRITE setBubblePosition NOTIFY changed)
    Q_PROPERTY(QStringList bubblePositionTitles READ bubblePositionTitles CONSTANT)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY changed)
    Q_PROPERTY(QString launchAtLoginText READ launchAtLoginText NOTIFY changed)
    Q_PROPERTY(int launchAtLoginTone READ launchAtLoginTone NOTIFY changed)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY changed)
    Q_PROPERTY(bool offersTaskbarChoice READ offersTaskbarChoice NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds permissionPollInterval{2000};

    explicit SettingsPageModel(QObject *parent = nullptr);
    ~SettingsPageModel() override;

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    int hotkeyMode() const;
    void setHotkeyMode(int mode);
    QVariantList hotkeyModes() const;
    QString hotkeyStatusText() const;
    int hotkeyStatusTone() const;
    QString hotkeyStatusIcon() const;
    bool hotkeyStatusAnnounced() const;
    bool showsFnHint() const;

    const QString &profileName() const { return m_profileName; }
    // A user's edit: saved once typing pauses.
    void setProfileName(const QString &name);
    // ProfileNameSaver::Status as a number.
    int profileSaveStatus() const;
    QString profileSaveMessage() const;
    // Return in the field, and Retry: save the field's text now.
    Q_INVOKABLE void saveProfileNameNow();

    bool permissionsReady() const;
    // {icon, subtitle, tone, badge}
    QVariantMap readiness() const;
    QString recoveryNotice() const;
    // Microphone, then Accessibility: {kind, icon, title, subtitle, trailing, tone, actionTitle}.
    QVariantList permissionRows() const;
    // What to do by hand after a permission action found no settings page to open.
    const QString &manualSteps() const { return m_manualSteps; }
    bool needsRecheck() const { return m_needsRecheck; }
    Q_INVOKABLE void refreshPermissions();
    // The row's action for a PermissionKind.
    Q_INVOKABLE void handlePermissionAction(int kind);

    QString microphoneName() const;
    int bubblePosition() const;
    void setBubblePosition(int position);
    QStringList bubblePositionTitles() const;
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool enabled);
    QString launchAtLoginText() const;
    int launchAtLoginTone() const;
    bool showInDock() const;
    void setShowInDock(bool show);
    bool offersTaskbarChoice() const;
    QString versionText() const;
    bool canCheckForUpdates() const;
    Q_INVOKABLE void checkForUpdates();

Q_SIGNALS:
    void profileChanged();
    void shownChanged();

private:
    // The window's model arrived: load the name, read the permissions, start the poll.
    void attach();
    const SettingsServices *services() const;
    AppState *mutableAppState() const;
    HotkeyRegistrationSnapshot hotkeySnapshot() const;
    HotkeyStatus currentHotkeyStatus() const;
    LaunchAtLoginLine currentLaunchAtLoginLine() const;
    void schedulePermissionPoll();
    // Re-renders when the last hotkey press stops counting as just detected.
    void scheduleDetectionExpiry();
    void cancelTimer(std::uint64_t &timer);

    QPointer<MainWindowModel> m_attachedTo;
    // What attach() connected, undone when another window's model arrives.
    QList<QMetaObject::Connection> m_attachments;
    Clock *m_clock = nullptr;
    QString m_profileName;
    bool m_shown = true;
    bool m_needsRecheck = false;
    QString m_manualSteps;
    std::uint64_t m_pollTimer = 0;
    std::uint64_t m_detectionTimer = 0;
};

} // namespace Velmo
