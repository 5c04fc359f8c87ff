/*
 * Opens a URL through Qt's desktop services, reporting whether the desktop accepted it.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace Velmo {

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Velmo
