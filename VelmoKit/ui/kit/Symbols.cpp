#include "ui/kit/Symbols.h"

#include <QHash>

namespace Velmo::Symbols {

namespace {

const QHash<QString, QString> &files()
{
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
    };
    return map;
}

} // namespace

QUrl source(const QString &name)
{
    const QString file = files().value(name);
    return file.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/velmo/symbols/") + file);
}

QStringList names()
{
    return files().keys();
}

} // namespace Velmo::Symbols
