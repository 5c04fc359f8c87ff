#include "core/SettingsPreferenceStore.h"

#include "core/PreferenceFileFormat.h"
#include "foundation/AppLog.h"

namespace Velmo {

namespace {

// "app.velmo.Velmo" -> organisation "app.velmo", application "Velmo".
std::unique_ptr<QSettings> userSettings()
{
    const QString id = AppLog::subsystem();
    const qsizetype dot = id.lastIndexOf(u'.');
    const QString organisation = dot > 0 ? id.left(dot) : id;
    const QString application = dot > 0 ? id.mid(dot + 1) : id;
    return std::make_unique<QSettings>(PreferenceFileFormat::format(), QSettings::UserScope, organisation,
                                       application);
}

} // namespace

SettingsPreferenceStore::SettingsPreferenceStore()
    : SettingsPreferenceStore(userSettings())
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
    : SettingsPreferenceStore(std::make_unique<QSettings>(filePath, PreferenceFileFormat::format()))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
    // Only this one file counts: no organisation-wide or system-wide files behind it.
    m_settings->setFallbacksEnabled(false);
    if (m_settings->status() == QSettings::FormatError) {
        AppLog::error(LogCategory::App,
                      QStringLiteral("Preference file %1 is unreadable; starting from empty preferences")
                          .arg(m_settings->fileName()));
    }
}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

QVariant SettingsPreferenceStore::object(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->value(key);
}

void SettingsPreferenceStore::set(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (!PreferenceFileFormat::isStorable(value)) {
        AppLog::error(LogCategory::App, QStringLiteral("Preference \"%1\" not stored: values of type %2 cannot be kept")
                                            .arg(key, QString::fromLatin1(value.typeName())));
        return;
    }
    std::lock_guard lock(m_mutex);
    m_settings->setValue(key, PreferenceFileFormat::normalized(value));
    syncLocked();
}

void SettingsPreferenceStore::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
    syncLocked();
}

QString SettingsPreferenceStore::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}

// Writing at once keeps a change even if the process ends abruptly right after it.
void SettingsPreferenceStore::syncLocked()
{
    m_settings->sync();
    // QSettings keeps its first error, so this is reported once.
    if (m_settings->status() == QSettings::AccessError && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        AppLog::error(LogCategory::App,
                      QStringLiteral("Preference file %1 could not be written").arg(m_settings->fileName()));
    }
}

} // namespace Velmo
