#include "shell/UpdaterManager.h"

namespace Velmo {

UpdaterManager::UpdaterManager(std::unique_ptr<Updater> updater, QObject *parent)
    : QObject(parent)
    , m_updater(std::move(updater))
{
    // Posted even from the main thread, so a report never lands inside the code that
    // caused it. The updater dies with this object, so no report outlives it; one still
    // queued is dropped with it.
    m_updater->start([this](bool canCheck) {
        QMetaObject::invokeMethod(this, [this, canCheck] { setCanCheckForUpdates(canCheck); }, Qt::QueuedConnection);
    });
}

void UpdaterManager::checkForUpdates()
{
    if (m_canCheckForUpdates)
        m_updater->checkForUpdates();
}

void UpdaterManager::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    Q_EMIT canCheckForUpdatesChanged();
}

} // namespace Velmo
