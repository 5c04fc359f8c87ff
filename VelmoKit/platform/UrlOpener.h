// Opening a URL in the user's default browser (the browser sign-in's authorize page).
// DesktopUrlOpener (platform/linux) asks the desktop; RecordingUrlOpener only remembers what it was asked
// to open, so tests can play the browser themselves.
#pragma once

#include <QList>
#include <QUrl>

namespace Velmo {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the desktop accepted the request; nothing is known about the browser after.
    virtual bool openUrl(const QUrl &url) = 0;
};

class RecordingUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override
    {
        m_opened.append(url);
        return true;
    }
    const QList<QUrl> &opened() const { return m_opened; }

private:
    QList<QUrl> m_opened;
};

} // namespace Velmo
