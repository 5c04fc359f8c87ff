// The main window's four pages in sidebar order: the word under each tile (never
// translated), its tooltip and its icons.
#pragma once

#include "core/AppEnums.h"

#include <QList>
#include <QString>

namespace Velmo {

struct SidebarPage {
    SidebarTab tab;
    QString label;
    QString tooltip;
    QString icon;
    QString selectedIcon;
};

QList<SidebarPage> sidebarPages();

} // namespace Velmo
