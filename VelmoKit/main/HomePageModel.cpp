/*
 * Computes each Home property on demand from AppState and from the window clock's local hour, and
 * leaves the wording to the HomeRules functions. Without a window model it gives empty text, zero
 * words and no chips.
 */
#include "main/HomePageModel.h"

#include "core/AppState.h"
#include "foundation/Clock.h"
#include "main/HomeRules.h"

#include <QLocale>

namespace Velmo {

// No signal here follows the clock, so the greeting changes only when one of these five inputs or
// the window model changes.
HomePageModel::HomePageModel(QObject *parent)
    : MainPageModel({&AppState::hasMicPermissionChanged, &AppState::hasAccessibilityPermissionChanged,
                     &AppState::hotkeyModeChanged, &AppState::diraModeEnabledChanged, &AppState::weeklyWordCountChanged},
                    parent)
{
}

qint64 HomePageModel::words() const
{
    return appState() ? appState()->weeklyWordCount() : 0;
}

bool HomePageModel::permissionsReady() const
{
    return appState() && appState()->hasMicPermission() && appState()->hasAccessibilityPermission();
}

QString HomePageModel::greeting() const
{
    if (!mainWindow())
        return {};
    // Local time is used, so a clock reading of 23:00 local time gives the night greeting.
    return greetingText(mainWindow()->clock().now().toLocalTime().time().hour());
}

QString HomePageModel::wordCount() const
{
    // Uses the default locale's grouping, so 12345 becomes "12,345" in an English locale.
    return QLocale().toString(words());
}

QString HomePageModel::wordCountAccessibleName() const
{
    return wordsWrittenSentence(words());
}

QString HomePageModel::wordsWrittenLabel() const
{
    return Velmo::wordsWrittenLabel(words());
}

QString HomePageModel::summary() const
{
    if (!appState())
        return {};
    return homeSummary(permissionsReady(), words(), appState()->hotkeyMode());
}

QVariantList HomePageModel::chips() const
{
    QVariantList list;
    if (!appState())
        return list;
    // The tone enum crosses to QML as a plain int.
    for (const HomeChip &chip : homeChips(appState()->hotkeyMode(), permissionsReady(), appState()->diraModeEnabled())) {
        list.append(QVariantMap{{QStringLiteral("symbol"), chip.symbol},
                                {QStringLiteral("title"), chip.title},
                                {QStringLiteral("tone"), int(chip.tone)}});
    }
    return list;
}

} // namespace Velmo
