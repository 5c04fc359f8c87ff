/*
 * Picks each face's family once, on first call, by matching a preference list against the
 * installed families without regard to case. The answer is kept in a function-local static, so
 * fonts installed later in the run are not seen.
 */
#include "ui/kit/KitFonts.h"

#include <QFontDatabase>

namespace Velmo::KitFonts {

QString firstInstalled(const QStringList &preferred, const QStringList &installed, const QString &fallback)
{
    // Preference order wins, and the preferred spelling is returned: an installed "quicksand"
    // still yields "Quicksand".
    for (const QString &family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return fallback;
}

QString roundedFamily()
{
    static const QString family = firstInstalled({QStringLiteral("Quicksand")}, QFontDatabase::families(),
                                                 QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return family;
}

QString serifFamily()
{
    static const QString family = firstInstalled({QStringLiteral("EB Garamond"), QStringLiteral("DejaVu Serif")},
                                                 QFontDatabase::families(), QStringLiteral("serif"));
    return family;
}

} // namespace Velmo::KitFonts
