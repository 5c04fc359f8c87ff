// The application's one wrapper around the updater: starts it when first made and
// republishes, on the main thread, whether a user-initiated check is possible. The tray
// menu and the settings page enable their check items from it. Made by the composition
// root; main thread.
#pragma once

#include "platform/Updater.h"

#include <QObject>

#include <memory>

namespace Velmo {

class UpdaterManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    explicit UpdaterManager(std::unique_ptr<Updater> updater, QObject *parent = nullptr);

    // False until the updater's first report has reached the main thread.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    Q_INVOKABLE void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool value);

    std::unique_ptr<Updater> m_updater;
    bool m_canCheckForUpdates = false;
};

} // namespace Velmo
