// What the Help page shows that is not plain text: the support address it writes to.
#pragma once

#include <QUrl>

namespace Velmo {

// "mailto:" and the support address, with no subject or body.
QUrl supportMailUrl();

} // namespace Velmo
