// Opens URLs through the desktop's default handlers (QDesktopServices).
#pragma once

#include "platform/UrlOpener.h"

namespace Velmo {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace Velmo
