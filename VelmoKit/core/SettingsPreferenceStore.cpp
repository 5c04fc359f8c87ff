#include "core/SettingsPreferenceStore.h"

#include "core/PreferenceFileFormat.h"
#include "foundation/AppLog.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

#include <cstdio>
#include <unistd.h>

namespace Velmo {

namespace {

QString backupPath(const QString &file)
{
    return file + QStringLiteral(".bak");
}

// The backup is written to a temporary of this name beside it, then renamed over it. A
// name no person would pick: a start removes leftovers of it and of nothing else.
const QString kBackupTemporaryInfix = QStringLiteral(".bak.saving-");
constexpr int kBackupTemporaryDigits = 8;

QString backupTemporaryPath(const QString &file)
{
    const QString random = QString::number(QRandomGenerator::global()->generate(), 16)
                               .rightJustified(kBackupTemporaryDigits, u'0');
    return file + kBackupTemporaryInfix + random;
}

// Whether `bytes` read whole as a preference file, their digest checked.
bool readsWhole(QByteArray bytes, QSettings::SettingsMap *values = nullptr)
{
    QBuffer check(&bytes);
    check.open(QIODevice::ReadOnly);
    QSettings::SettingsMap read;
    const bool whole = PreferenceFileFormat::read(check, read);
    if (values)
        *values = std::move(read);
    return whole;
}

QByteArray contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Writes `bytes` as the last good copy of `file`, through a temporary renamed over it: the
// old copy stays whole until the new one is. The copy has the file's permissions.
bool writeBackup(const QString &file, const QByteArray &bytes)
{
    const QString temporary = backupTemporaryPath(file);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    out.setPermissions(QFile::permissions(file));
    const bool written = out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (written && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(backupPath(file)).constData()) == 0)
        return true;
    QFile::remove(temporary);
    return false;
}

// Keeps the file, when it reads whole, as "<file>.bak": the last good copy. A file that
// fails the check never replaces it.
void refreshBackup(const QString &file)
{
    const QByteArray bytes = contents(file);
    if (!readsWhole(bytes) || contents(backupPath(file)) == bytes)
        return;
    if (!writeBackup(file, bytes))
        AppLog::error(LogCategory::App, QStringLiteral("Backup of the preference file %1 could not be written").arg(file));
}

// Entries of `file` up to any damage; false when the file is damaged.
bool readRecovering(const QString &file, QSettings::SettingsMap &values)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && PreferenceFileFormat::readRecovering(in, values);
}

// A damaged file (one that fails its check, or empty) is moved aside for the user as
// "<file>.damaged-<UTC time>". Its values come from the last good copy, which follows
// every successful read and write: which of the damaged file's values is wrong cannot be
// known. Without a good copy, what the damaged file still holds is kept: every entry
// before the damage, and what can still be read of the copy for the others.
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
    const QString where = setAside ? QStringLiteral("it was moved to ") + aside : QStringLiteral("it could not be moved aside");
    QSettings::SettingsMap values;
    if (readsWhole(contents(backupPath(file)), &values)) {
        AppLog::error(LogCategory::App, QStringLiteral("Preference file %1 is damaged; %2. Its %3 values were read from "
                                                       "the last good copy.")
                                            .arg(file, where)
                                            .arg(values.size()));
        return values;
    }
    readRecovering(backupPath(file), values);
    const qsizetype fromBackup = values.size();
    for (auto it = recovered.cbegin(); it != recovered.cend(); ++it)
        values.insert(it.key(), it.value());
    AppLog::error(LogCategory::App, QStringLiteral("Preference file %1 is damaged and has no good copy; %2. Kept %3 "
                                                   "values read from it, the others from what is left of the copy (%4 values).")
                                        .arg(file, where)
                                        .arg(recovered.size())
                                        .arg(fromBackup));
    return values;
}

// A backup save that never finished (the process killed while writing) leaves its
// temporary beside the file: "<file>.bak.saving-" and eight hexadecimal digits. Only that
// exact name is removed, and not one written to within the last minute (another process
// may be saving right now). Any other name beside the file may be the user's own copy.
// The file itself is saved by QSettings, whose temporary has no name of its own on Linux
// (O_TMPFILE) and otherwise a name a person could pick, so it is never removed.
void removeStaleTemporaries(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression temporary(QStringLiteral("^%1%2[0-9a-f]{%3}$")
                                           .arg(QRegularExpression::escape(info.fileName()),
                                                QRegularExpression::escape(kBackupTemporaryInfix))
                                           .arg(kBackupTemporaryDigits));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList candidates = info.absoluteDir().entryInfoList({info.fileName() + kBackupTemporaryInfix + u'*'},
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
