// The per-user desktop entry that makes the desktop open callback URLs of our scheme with
// this program: "<XDG data folder>/applications/<app id>.desktop", MimeType
// x-scheme-handler/<scheme>, Exec this executable with the URL, and the app's icon; it
// also shows the app in the desktop's menu. Rewritten at each start when it differs (the
// program may have moved). The scheme comes from the configuration,
// so it is checked before it is written: anything but a URL scheme is refused.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

struct DesktopEntryFacts {
    QString appId;
    QString executablePath;
    QString scheme;
    // The icon file a bundle carries; empty: the icon theme's icon named like the app.
    QString iconPath = {};
};

// The icon file in the bundle folder `bundlePath`, when it carries one.
QString bundleIconPath(const QString &bundlePath, const QString &appId);

// The entry's text; none when the scheme is not a URL scheme or a path cannot be
// written into an entry (a line break in it).
std::optional<QString> desktopEntryText(const DesktopEntryFacts &facts);
// RFC 3986: a letter, then letters, digits, "+", "-" or ".".
bool isUrlScheme(const QString &scheme);

// Writes the entry under `dataHome` when its text differs from what is there. True when
// the entry is in place; on failure `error` says why.
bool writeDesktopEntry(const QString &dataHome, const DesktopEntryFacts &facts, QString *error);
QString desktopEntryPath(const QString &dataHome, const QString &appId);

// The folders the desktop reads system-wide menu entries from: $XDG_DATA_DIRS, by
// default /usr/local/share and /usr/share.
QStringList systemDataFolders();

// A copy installed by the package manager (or `cmake --install`) runs <prefix>/bin/velmo
// beside its package's entry <prefix>/share/applications/<app id>.desktop: the path of
// that entry; none for any other copy (a bundle, a build tree).
std::optional<QString> prefixInstallEntry(const QString &executablePath, const QString &appId);
// That entry when it is the copy's menu entry and URL handler: only where <prefix>/share is
// one of `dataFolders`, for the desktop reads no other.
std::optional<QString> packagedDesktopEntry(const QString &executablePath, const QString &appId,
                                            const QStringList &dataFolders = systemDataFolders());
// The icon file a prefix install put beside the program (<prefix>/share/icons/hicolor/
// scalable/apps/<app id>.svg), when there is one.
QString prefixIconPath(const QString &executablePath, const QString &appId);
// Removes the entry under `dataHome` when it starts `executablePath` (one an earlier start
// of that program wrote). True when one was removed.
bool removeDesktopEntryStarting(const QString &dataHome, const QString &appId, const QString &executablePath);

} // namespace Velmo
