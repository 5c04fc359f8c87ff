// What the Home page says: the greeting for the hour, the minutes the week's words saved,
// the summary sentence and the three readiness chips.
#pragma once

#include "core/AppEnums.h"
#include "ui/DesignTokens.h"

#include <QList>
#include <QString>

namespace Velmo {

// The catalogue id of the greeting for an hour of the day (0-23).
QString greetingKey(int hour);
QString greetingText(int hour);

// Forty words make a minute; any words at all make at least one.
qint64 minutesSaved(qint64 words);

// The hotkey as the page names it: this keyboard's key names ("Right Ctrl", "Alt + Space").
QString hotkeyShortLabel(HotkeyMode mode);

QString homeSummary(bool permissionsReady, qint64 words, HotkeyMode mode);
// The words next to the week's figure ("word written", "words written") and the figure
// read as one sentence, each in the catalogue's plural form for the count.
QString wordsWrittenLabel(qint64 words);
QString wordsWrittenSentence(qint64 words);

struct HomeChip {
    QString symbol;
    QString title;
    DesignTokens::Tone tone;

    bool operator==(const HomeChip &) const = default;
};

// Hotkey, permissions and writing mode, in that order.
QList<HomeChip> homeChips(HotkeyMode mode, bool permissionsReady, bool diraModeEnabled);

} // namespace Velmo
