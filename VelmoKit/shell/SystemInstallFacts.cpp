/*
 * Gathers InstallFacts field by field from the process environment, the canonical executable
 * folder, its bundle metadata, the generic data location and /proc/self/mountinfo. parseMountInfo
 * and unescapeMountField turn mountinfo lines into pairs of mount point and source.
 * loopBackingFile is stored as a function, not called, so sysfs is read only when a caller asks
 * about a particular device.
 */
#include "shell/SystemInstallFacts.h"

#include "shell/InstallCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace Velmo {

namespace {

// mountinfo escapes space, tab, newline and backslash as octal.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three more bytes: "\040" reads as octal 040 = 32, a space. A backslash
        // without three valid octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text += char(code);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    // The bytes are collected first and decoded once, so a name with multibyte UTF-8 characters
    // survives.
    return QString::fromUtf8(text);
}

std::optional<QString> loopBackingFile(const QString &device)
{
    // Only the device's last path component is used, so /dev/loop0 reads
    // /sys/block/loop0/loop/backing_file.
    QFile file(QStringLiteral("/sys/block/%1/loop/backing_file").arg(QFileInfo(device).fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString path = QString::fromUtf8(file.readAll()).trimmed();
    // trimmed drops surrounding whitespace such as a trailing newline; an empty result counts as
    // no backing file.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(QDir::cleanPath(path));
}

} // namespace

QList<MountEntry> parseMountInfo(const QByteArray &mountInfo)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields vary in number, so the "-" separator is searched for. In "25 1 8:1 /
        // /home rw - ext4 /dev/sda1 rw" it sits at index 6, giving the source /dev/sda1 at index 8
        // and the mount point /home at index 4.
        const qsizetype separator = fields.indexOf("-");
        // Short lines, lines without a separator and lines cut off before the source are skipped,
        // including the empty piece after the final newline.
        if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size())
            continue;
        mounts.append({unescapeMountField(fields[4]), unescapeMountField(fields[separator + 2])});
    }
    return mounts;
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

InstallFacts systemInstallFacts()
{
    InstallFacts facts;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys())
        facts.environment.insert(key, environment.value(key));
    // canonicalFilePath resolves symlinks so the running bundle compares equal to a resolved
    // destination.
    facts.currentBundlePath = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    if (const auto info = readBundleInfo(facts.currentBundlePath))
        facts.bundleIdentifier = info->identifier;
    facts.destinationBundlePath = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                                  QStringLiteral("/" VELMO_APP_ID "/") + InstallLayout::bundleName);
    const QString resolved = QFileInfo(facts.destinationBundlePath).canonicalFilePath();
    // The destination may not exist yet, and canonicalFilePath is then empty, so the cleaned path
    // is kept as it is.
    facts.resolvedDestinationPath = resolved.isEmpty() ? facts.destinationBundlePath : resolved;
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    // If mountinfo cannot be opened, mounts stay empty.
    if (mountInfo.open(QIODevice::ReadOnly))
        facts.mounts = parseMountInfo(mountInfo.readAll());
    facts.backingFile = loopBackingFile;
    return facts;
}

} // namespace Velmo
