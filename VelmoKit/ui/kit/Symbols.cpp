/*
 * Maps the symbol names that views use to SVG files compiled into the resources, and answers
 * lookups by name. A single hash, built once on first use, backs both the per-name lookup and the
 * full list of names. Callers get only qrc URLs from source() and never handle the file names
 * themselves.
 */
#include "ui/kit/Symbols.h"

#include <QHash>

namespace Velmo::Symbols {

namespace {

// A function-local static, so the table is built on the first call and, by C++ rules, initialised
// only once even when several threads call at the same time; every later call returns the same
// object.
const QHash<QString, QString> &files()
{
    // Each key is a name as views spell it; each value is a file name that source() resolves under
    // qrc:/velmo/symbols/. A name missing here has no symbol in the kit.
    static const QHash<QString, QString> map{
        {QStringLiteral("checkmark"), QStringLiteral("checkmark.svg")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("checkmark-circle-fill.svg")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info-circle-fill.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning-triangle-fill.svg")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles.svg")},
        {QStringLiteral("globe"), QStringLiteral("globe.svg")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic-fill.svg")},
        {QStringLiteral("cursorarrow.click"), QStringLiteral("cursor-click.svg")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock-fill.svg")},
        {QStringLiteral("xmark"), QStringLiteral("xmark.svg")},
        {QStringLiteral("waveform"), QStringLiteral("waveform.svg")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard.svg")},
        {QStringLiteral("keyboard.badge.ellipsis"), QStringLiteral("keyboard-badge-ellipsis.svg")},
        {QStringLiteral("person"), QStringLiteral("person.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("arrow-triangle-2-circlepath.svg")},
        {QStringLiteral("gearshape.2"), QStringLiteral("gearshape-2.svg")},
        {QStringLiteral("rectangle.inset.filled.and.person.filled"), QStringLiteral("rectangle-inset-filled-and-person-filled.svg")},
        {QStringLiteral("power"), QStringLiteral("power.svg")},
        {QStringLiteral("dock.rectangle"), QStringLiteral("dock-rectangle.svg")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("person-crop-circle.svg")},
        {QStringLiteral("envelope.fill"), QStringLiteral("envelope-fill.svg")},
        {QStringLiteral("envelope.open.fill"), QStringLiteral("envelope-open-fill.svg")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left.svg")},
        {QStringLiteral("apple.logo"), QStringLiteral("apple-logo.svg")},
        {QStringLiteral("house"), QStringLiteral("house.svg")},
        {QStringLiteral("house.fill"), QStringLiteral("house-fill.svg")},
        {QStringLiteral("textformat"), QStringLiteral("textformat.svg")},
        {QStringLiteral("gearshape"), QStringLiteral("gearshape.svg")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("gearshape-fill.svg")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("questionmark-circle.svg")},
        {QStringLiteral("questionmark.circle.fill"), QStringLiteral("questionmark-circle-fill.svg")},
        {QStringLiteral("waveform.circle.fill"), QStringLiteral("waveform-circle-fill.svg")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("checkmark-shield-fill.svg")},
        {QStringLiteral("text.bubble.fill"), QStringLiteral("text-bubble-fill.svg")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb.svg")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("wrench-and-screwdriver.svg")},
        {QStringLiteral("accessibility"), QStringLiteral("accessibility.svg")},
        {QStringLiteral("envelope"), QStringLiteral("envelope.svg")},
        // The Writing page's language sheets.
        {QStringLiteral("globe.asia.australia"), QStringLiteral("globe-asia-australia.svg")},
        {QStringLiteral("plus.circle"), QStringLiteral("plus-circle.svg")},
        {QStringLiteral("circle.slash"), QStringLiteral("circle-slash.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifyingglass.svg")},
    };
    return map;
}

} // namespace

QUrl source(const QString &name)
{
    // value() gives an empty string for an unknown name, so an empty result stands for "not in the
    // set".
    const QString file = files().value(name);
    // Example: "globe" gives qrc:/velmo/symbols/globe.svg, while a name not in the table gives an
    // empty QUrl, which callers test with isEmpty().
    return file.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/velmo/symbols/") + file);
}

QStringList names()
{
    // QHash keys come in no fixed order, so the list is unsorted and its order may differ between
    // runs.
    return files().keys();
}

} // namespace Velmo::Symbols
