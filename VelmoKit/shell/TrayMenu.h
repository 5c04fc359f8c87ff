// The application's permanent presence in the tray: an icon and a menu with the voice
// state, the microphone choice, the main window, updates and quit. Kept current from
// AppState, the microphone list and the updater. Made once at start-up by the
// application delegate; main thread.
#pragma once

#include "shell/StatusMenuModel.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

namespace Velmo {

class AppState;
class UpdaterManager;

class TrayMenu final : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    TrayMenu(AppState &appState, AudioInputManager &inputs, UpdaterManager &updater, Actions actions,
             QObject *parent = nullptr);
    ~TrayMenu() override;

    // Shows the icon where the desktop has a tray.
    void show();

    QMenu &menu() { return *m_menu; }
    QAction &statusAction() { return *m_status; }
    QAction &inputAction() { return *m_input; }
    QAction &updatesAction() { return *m_updates; }
    QSystemTrayIcon &trayIcon() { return *m_tray; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // The menus in the windows' rounded face and the desktop's palette of the moment,
    // not a menu palette of the widget style's own.
    void applyLook();
    void refreshStatus();
    void refreshInputTitle();
    void rebuildInputMenu();
    StatusMenuFacts facts() const;

    AppState &m_appState;
    AudioInputManager &m_inputs;
    UpdaterManager &m_updater;
    const Actions m_actions;
    const StatusMenuModel m_model;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_inputMenu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction *m_status = nullptr;
    QAction *m_input = nullptr;
    QAction *m_updates = nullptr;
    QActionGroup *m_inputGroup = nullptr;
};

} // namespace Velmo
