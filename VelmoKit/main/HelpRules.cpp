/*
 * Builds the mailto URL the Help page's contact action opens.
 */
#include "main/HelpRules.h"

namespace Velmo {

QUrl supportMailUrl()
{
    return QUrl(QStringLiteral("mailto:support@velmo.app"));
}

} // namespace Velmo
