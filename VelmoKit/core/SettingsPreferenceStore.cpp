#include "core/SettingsPreferenceStore.h"

#include "core/PreferenceFileFormat.h"
#include "foundation/AppLog.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <optional>

namespace Velmo {

namespace {

QString backupPath(const QString &file)
{
    return file + QStringLiteral(".bak");
}

// Keeps the file, when it reads whole, as "<file>.bak": the last good copy.
void refreshBackup(const QString &file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = source.readAll();
    QBuffer check(&bytes);
    check.open(QIODevice::ReadOnly);
    QSettings::SettingsMap values;
    if (!PreferenceFileFormat::read(check, values))
        return;
    QSaveFile backup(backupPath(file));
    if (!backup.open(QIODevice::WriteOnly) || backup.write(bytes) != bytes.size() || !backup.commit())
        AppLog::error(LogCategory::App, QStringLiteral("Backup of the preference file %1 could not be written").arg(file));
}

// Entries of `file` up to any damage; false when the file is damaged.
bool readRecovering(const QString &file, QSettings::SettingsMap &values)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && PreferenceFileFormat::readRecovering(in, values);
}

// A damaged file (unreadable in part, or empty) is moved aside for the user as
// "<file>.damaged-<UTC time>" and what it still holds is returned: every entry before the
// damage, the others from the last good copy. Nothing after the damage can be found again
// in this format, and the backup is refreshed after every successful read and write, so
// it holds what the lost part held unless something else changed the file since.
std::optional<QSettings::SettingsMap> setAsideIfDamaged(const QString &file)
{
    if (!QFile::exists(file))
        return std::nullopt;
    QSettings::SettingsMap recovered;
    if (readRecovering(file, recovered)) {
        refreshBackup(file);
        return std::nullopt;
    }
    const QString aside =
        file + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const bool setAside = QFile::rename(file, aside);
    QSettings::SettingsMap values;
    readRecovering(backupPath(file), values);
    const qsizetype fromBackup = values.size();
    for (auto it = recovered.cbegin(); it != recovered.cend(); ++it)
        values.insert(it.key(), it.value());
    AppLog::error(LogCategory::App, QStringLiteral("Preference file %1 is damaged; %2. Kept %3 values read from it, "
                                                   "the others from the last good copy (%4 values).")
                                        .arg(file,
                                             setAside ? QStringLiteral("it was moved to ") + aside
                                                      : QStringLiteral("it could not be moved aside"))
                                        .arg(recovered.size())
                                        .arg(fromBackup));
    return values;
}

// A save that never finished (the process killed while writing, on a file system without
// unnamed temporary files) leaves its temporary beside the file: "<file>.XXXXXX", or
// "<file>.bak.XXXXXX" for the last good copy, six random letters. These are removed, but not
// one written to within the last minute (another process may be saving right now), nor a
// name in lower case only, which may be the user's own (".backup").
void removeStaleTemporaries(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression temporary(
        QStringLiteral("^%1(\\.bak)?\\.(?=[a-z]*[A-Z])[A-Za-z]{6}$").arg(QRegularExpression::escape(info.fileName())));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList candidates = info.absoluteDir().entryInfoList({info.fileName() + QStringLiteral(".*")},
                                                                       QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &candidate : candidates) {
        if (!temporary.match(candidate.fileName()).hasMatch() || candidate.lastModified() >= settled)
            continue;
        if (QFile::remove(candidate.filePath()))
            AppLog::info(LogCategory::App, QStringLiteral("Removed %1, left by a preference save that never finished")
                                               .arg(candidate.filePath()));
    }
}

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
    // Written through a temporary file renamed over the old one (Qt's default, made sure
    // of here): a write that fails half-way leaves the previous file whole.
    m_settings->setAtomicSyncRequired(true);
    removeStaleTemporaries(m_settings->fileName());
    if (const auto recovered = setAsideIfDamaged(m_settings->fileName())) {
        for (auto it = recovered->cbegin(); it != recovered->cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        std::lock_guard lock(m_mutex);
        syncLocked();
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
    refreshBackup(m_settings->fileName());
}

} // namespace Velmo
