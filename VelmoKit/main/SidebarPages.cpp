/*
 * Builds the main window's four sidebar pages in display order. Each entry pairs a tab with a
 * fixed English label, a tooltip translated by id, the icon shown normally and the icon shown when
 * that page is selected.
 */
#include "main/SidebarPages.h"

namespace Velmo {

QList<SidebarPage> sidebarPages()
{
    return {
        //% "Home"
        {SidebarTab::dashboard, QStringLiteral("Home"), qtTrId("sidebar.dashboard"), QStringLiteral("house"),
         QStringLiteral("house.fill")},
        //% "Writing"
        {SidebarTab::writing, QStringLiteral("Writing"), qtTrId("sidebar.writing"), QStringLiteral("textformat"),
         QStringLiteral("textformat")},
        //% "Settings"
        {SidebarTab::settings, QStringLiteral("Settings"), qtTrId("sidebar.settings"), QStringLiteral("gearshape"),
         QStringLiteral("gearshape.fill")},
        //% "Help"
        {SidebarTab::help, QStringLiteral("Help"), qtTrId("sidebar.help"), QStringLiteral("questionmark.circle"),
         QStringLiteral("questionmark.circle.fill")},
    };
}

} // namespace Velmo
