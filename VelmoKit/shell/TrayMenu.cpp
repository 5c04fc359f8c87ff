#include "shell/TrayMenu.h"

#include "core/AppState.h"
#include "shell/UpdaterManager.h"
#include "ui/kit/KitFonts.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace Velmo {

namespace {

QIcon trayIconImage()
{
    QIcon icon(QStringLiteral(":/icons/MenuBarIcon.svg"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("audio-input-microphone"));
    return icon;
}

} // namespace

TrayMenu::TrayMenu(AppState &appState, AudioInputManager &inputs, UpdaterManager &updater, Actions actions,
                   QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_inputs(inputs)
    , m_updater(updater)
    , m_actions(std::move(actions))
    , m_model(inputs)
    , m_menu(std::make_unique<QMenu>())
    , m_inputMenu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>())
{
    build();
    applyLook();
    qApp->installEventFilter(this);
    rebuildInputMenu();
    refreshStatus();
    refreshInputTitle();

    connect(&appState, &AppState::currentModeChanged, this, [this] {
        refreshStatus();
        refreshInputTitle();
    });
    connect(&appState, &AppState::activeAudioInputNameChanged, this, &TrayMenu::refreshInputTitle);
    for (auto changed : {&AudioInputManager::availableDevicesChanged, &AudioInputManager::defaultInputDeviceUIDChanged})
        connect(&inputs, changed, this, [this] {
            rebuildInputMenu();
            refreshInputTitle();
        });
    connect(&appState, &AppState::preferredAudioInputUIDChanged, this, [this] {
        rebuildInputMenu();
        refreshInputTitle();
    });
    connect(&updater, &UpdaterManager::canCheckForUpdatesChanged, this,
            [this] { m_updates->setEnabled(m_updater.canCheckForUpdates()); });
}

TrayMenu::~TrayMenu() = default;

bool TrayMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
    return QObject::eventFilter(watched, event);
}

void TrayMenu::applyLook()
{
    QFont font = QApplication::font();
    font.setFamily(KitFonts::roundedFamily());
    // Every colour set one by one: a palette taken as it is counts as unset and would give
    // way to the menu palette again.
    const QPalette desktop = QGuiApplication::palette();
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = QPalette::ColorGroup(group);
            const auto colorRole = QPalette::ColorRole(role);
            palette.setBrush(colorGroup, colorRole, desktop.brush(colorGroup, colorRole));
        }
    for (QMenu *menu : {m_menu.get(), m_inputMenu.get()}) {
        menu->setFont(font);
        menu->setPalette(palette);
    }
}

void TrayMenu::build()
{
    // Lines that only inform have no action but stay enabled: drawn greyed they would not
    // read, and the keyboard (and so a screen reader) would pass them by.
    m_menu->addAction(QStringLiteral("Velmo Rire"));
    m_status = m_menu->addAction(StatusMenuModel::statusLine(VoiceMode::idle));
    m_menu->addSeparator();
    m_inputMenu->setTitle(qtTrId("menu.input"));
    m_input = m_menu->addMenu(m_inputMenu.get());
    m_menu->addSeparator();
    //% "Show Velmo Rire"
    QAction *open = m_menu->addAction(qtTrId("menu.openVelmo"), this, [this] { m_actions.openMainWindow(); });
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    //% "Settings…"
    QAction *settings = m_menu->addAction(qtTrId("menu.settings"), this, [this] { m_actions.openSettings(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setVisible(false);
    //% "Check for Updates…"
    m_updates = m_menu->addAction(qtTrId("menu.checkForUpdates"), &m_updater, &UpdaterManager::checkForUpdates);
    m_updates->setEnabled(m_updater.canCheckForUpdates());
    m_menu->addSeparator();
    //% "Quit Velmo Rire"
    QAction *quit = m_menu->addAction(qtTrId("menu.quit"), this, [this] { m_actions.quit(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Shown in the menu as a reminder only: the tray menu has no focus to take keys.
    for (QAction *action : m_menu->actions())
        action->setShortcutVisibleInContextMenu(true);

    // A screen reader's Press triggers an item without the click that would close the menu:
    // an item that has done its work closes the menu all the same.
    for (QMenu *menu : {m_menu.get(), m_inputMenu.get()})
        connect(menu, &QMenu::triggered, this, [this] {
            m_inputMenu->hide();
            m_menu->hide();
        });

    m_tray->setIcon(trayIconImage());
    m_tray->setToolTip(QStringLiteral("Velmo Rire"));
    m_tray->setContextMenu(m_menu.get());
    // A left click opens the same menu as a right click: a status item's click shows its
    // menu, and an XEmbed tray hands a left click to the icon as a plain activation.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
}

void TrayMenu::show()
{
    m_tray->show();
}

StatusMenuFacts TrayMenu::facts() const
{
    return {m_appState.currentMode(), m_appState.activeAudioInputName(), m_appState.preferredAudioInputUID()};
}

void TrayMenu::refreshStatus()
{
    m_status->setText(StatusMenuModel::statusLine(m_appState.currentMode()));
}

void TrayMenu::refreshInputTitle()
{
    m_input->setText(m_model.inputTitle(facts()));
}

void TrayMenu::rebuildInputMenu()
{
    m_inputMenu->clear();
    delete m_inputGroup;
    auto *group = m_inputGroup = new QActionGroup(m_inputMenu.get());
    for (const InputMenuEntry &entry : m_model.inputEntries(facts())) {
        if (entry.kind == InputMenuEntry::Kind::device && m_inputMenu->actions().size() == 1)
            m_inputMenu->addSeparator();
        QAction *action = m_inputMenu->addAction(entry.title);
        // "No microphones" only informs: shown enabled, as the lines above.
        action->setEnabled(entry.enabled || entry.kind == InputMenuEntry::Kind::noDevices);
        if (entry.kind == InputMenuEntry::Kind::noDevices)
            continue;
        action->setCheckable(true);
        action->setChecked(entry.checked);
        action->setActionGroup(group);
        const std::optional<QString> choice =
            entry.kind == InputMenuEntry::Kind::device ? std::optional<QString>(entry.uid) : std::nullopt;
        connect(action, &QAction::triggered, this, [this, choice] { m_appState.setPreferredAudioInputUID(choice); });
    }
}

} // namespace Velmo
