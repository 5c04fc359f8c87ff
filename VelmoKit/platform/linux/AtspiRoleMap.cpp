#include <atspi/atspi.h>

#include "platform/linux/AtspiRoleMap.h"

#include "platform/AccessibilityTree.h"

#include <QHash>

namespace Velmo::AtspiRoleMap {

QString roleName(int role, bool multiLine)
{
    static const QHash<int, QString> names = {
        {ATSPI_ROLE_ENTRY, AccessibilityRole::textField},
        {ATSPI_ROLE_PASSWORD_TEXT, AccessibilityRole::secureTextField},
        {ATSPI_ROLE_DOCUMENT_TEXT, AccessibilityRole::textArea},
        {ATSPI_ROLE_COMBO_BOX, AccessibilityRole::comboBox},
        {ATSPI_ROLE_PANEL, AccessibilityRole::group},
        {ATSPI_ROLE_FILLER, AccessibilityRole::group},
        {ATSPI_ROLE_GROUPING, AccessibilityRole::group},
        {ATSPI_ROLE_SECTION, AccessibilityRole::group},
        {ATSPI_ROLE_FORM, AccessibilityRole::group},
        {ATSPI_ROLE_SCROLL_PANE, AccessibilityRole::group},
        {ATSPI_ROLE_FRAME, AccessibilityRole::window},
        {ATSPI_ROLE_WINDOW, AccessibilityRole::window},
        {ATSPI_ROLE_DIALOG, AccessibilityRole::window},
        {ATSPI_ROLE_APPLICATION, AccessibilityRole::application},
        {ATSPI_ROLE_LABEL, AccessibilityRole::staticText},
        {ATSPI_ROLE_STATIC, AccessibilityRole::staticText},
        {ATSPI_ROLE_PARAGRAPH, AccessibilityRole::staticText},
        {ATSPI_ROLE_PUSH_BUTTON, AccessibilityRole::button},
        {ATSPI_ROLE_TOGGLE_BUTTON, AccessibilityRole::button},
        {ATSPI_ROLE_TERMINAL, AccessibilityRole::terminal},
    };
    if (role == ATSPI_ROLE_TEXT)
        return multiLine ? AccessibilityRole::textArea : AccessibilityRole::textField;
    if (const auto it = names.constFind(role); it != names.constEnd())
        return *it;
    gchar *name = atspi_role_get_name(AtspiRole(role));
    const QString fallback = name ? QString::fromUtf8(name) : AccessibilityRole::unknown;
    g_free(name);
    return fallback;
}

bool isSecret(int role)
{
    return role == ATSPI_ROLE_PASSWORD_TEXT;
}

} // namespace Velmo::AtspiRoleMap
