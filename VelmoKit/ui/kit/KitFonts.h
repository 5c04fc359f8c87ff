// The two faces the kit sets text in besides the default one: a rounded sans for most
// interface text and a serif for ceremonial titles. Each is the first of its preferred
// families that is installed, else the default sans or serif, so a missing font package
// changes the look, never the layout's working.
#pragma once

#include <QString>
#include <QStringList>

namespace Velmo::KitFonts {

QString firstInstalled(const QStringList &preferred, const QStringList &installed, const QString &fallback);

QString roundedFamily();
QString serifFamily();

} // namespace Velmo::KitFonts
