#include "foundation/Localization.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Velmo {

bool installLocalization()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The English catalogue holds the defaults; a catalogue for the user's locale, when
    // one ships, is tried first.
    if (!translator->load(QLocale(), QStringLiteral("velmo"), QStringLiteral("_"), QStringLiteral(":/i18n"))
        && !translator->load(QStringLiteral(":/i18n/velmo_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace Velmo
