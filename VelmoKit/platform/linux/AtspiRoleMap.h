// AT-SPI roles as the program names them (AccessibilityRole); other roles keep AT-SPI's
// own name ("menu bar").
#pragma once

#include <QString>

namespace Velmo::AtspiRoleMap {

// `role` is an AtspiRole; `multiLine` tells a text area from a one-line field.
QString roleName(int role, bool multiLine);
// Roles whose text is never read: password fields.
bool isSecret(int role);

} // namespace Velmo::AtspiRoleMap
