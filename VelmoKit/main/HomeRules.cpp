#include "main/HomeRules.h"

#include "core/HotkeyBinding.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace Velmo {

QString greetingKey(int hour)
{
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("greeting.morning");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("greeting.afternoon");
    if (hour >= 17 && hour <= 21)
        return QStringLiteral("greeting.evening");
    return QStringLiteral("greeting.night");
}

QString greetingText(int hour)
{
    const QString key = greetingKey(hour);
    if (key == QLatin1String("greeting.morning")) {
        //% "Good morning"
        return qtTrId("greeting.morning");
    }
    if (key == QLatin1String("greeting.afternoon")) {
        //% "Good afternoon"
        return qtTrId("greeting.afternoon");
    }
    if (key == QLatin1String("greeting.evening")) {
        //% "Good evening"
        return qtTrId("greeting.evening");
    }
    //% "Good night"
    return qtTrId("greeting.night");
}

namespace {

// The catalogue picks a plural form from an int.
int pluralCount(qint64 count)
{
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

} // namespace

qint64 minutesSaved(qint64 words)
{
    if (words <= 0)
        return 0;
    return words < 40 ? 1 : words / 40;
}

QString hotkeyShortLabel(HotkeyMode mode)
{
    return hotkeyKeyName(mode);
}

QString homeSummary(bool permissionsReady, qint64 words, HotkeyMode mode)
{
    if (!permissionsReady) {
        //% "Finish setup below to start writing with your voice."
        return qtTrId("home.value.notReady");
    }
    if (words != 0) {
        //% "%Ln minutes back for focused work."
        return qtTrId("home.value.summary", pluralCount(minutesSaved(words)));
    }
    //% "Hold %1 in any app to start dictating or editing."
    return qtTrId("home.value.zero").arg(hotkeyShortLabel(mode));
}

QString wordsWrittenLabel(qint64 words)
{
    //% "words written"
    return qtTrId("home.value.wordsWritten", pluralCount(words));
}

QString wordsWrittenSentence(qint64 words)
{
    //% "%Ln words written this week"
    return qtTrId("home.value.a11y", pluralCount(words));
}

QList<HomeChip> homeChips(HotkeyMode mode, bool permissionsReady, bool diraModeEnabled)
{
    using Tone = DesignTokens::Tone;
    QList<HomeChip> chips{{QStringLiteral("keyboard"), hotkeyShortLabel(mode), Tone::Info}};
    if (permissionsReady) {
        //% "Permissions ready"
        chips.append({QStringLiteral("checkmark.shield.fill"), qtTrId("home.status.permissionsReady"), Tone::Success});
    } else {
        //% "Permissions missing"
        chips.append({QStringLiteral("exclamationmark.triangle.fill"), qtTrId("home.status.permissionsMissing"), Tone::Warning});
    }
    if (diraModeEnabled) {
        //% "Rire Mode"
        chips.append({QStringLiteral("sparkles"), qtTrId("diraMode.title"), Tone::Success});
    } else {
        //% "Classic"
        chips.append({QStringLiteral("textformat"), qtTrId("writing.classic"), Tone::Neutral});
    }
    return chips;
}

} // namespace Velmo
