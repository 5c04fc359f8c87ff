// The on-disk preference store: the user's settings and the caches' stored copies, kept in
// one file through QSettings with a format that keeps each value's type. Every change is
// written to disk at once. One instance is shared by the whole application; any thread.
#pragma once

#include "core/PreferenceStore.h"

#include <QSettings>

#include <memory>
#include <mutex>

namespace Velmo {

class SettingsPreferenceStore final : public PreferenceStore {
public:
    // The user's preference file, named after the application identifier
    // ("app.velmo.Velmo": ~/.config/app.velmo/Velmo.prefs).
    SettingsPreferenceStore();
    // A preference file at an explicit path (tests, tools).
    explicit SettingsPreferenceStore(const QString &filePath);
    ~SettingsPreferenceStore() override;

    // An invalid value removes the key. Values of other types than bool, integer, double,
    // string and bytes are refused with an error in the log.
    void set(const QString &key, const QVariant &value) override;
    QVariant object(const QString &key) const override;
    void remove(const QString &key) override;

    QString filePath() const;

private:
    explicit SettingsPreferenceStore(std::unique_ptr<QSettings> settings);
    void syncLocked();

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    bool m_reportedWriteFailure = false;
};

} // namespace Velmo
