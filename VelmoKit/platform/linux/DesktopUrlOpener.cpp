#include "platform/linux/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace Velmo {

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Velmo
