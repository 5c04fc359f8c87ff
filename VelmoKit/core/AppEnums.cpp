/*
 * Converts the persisted enumerations to their stored raw texts and back, and gives localised
 * titles. Each fromRawValue specialisation searches its all* array linearly, comparing the
 * rawValue of each case with the text, so a case left out of its array can never be read back.
 * Titles come from qtTrId, with the //% lines giving the source text for each id.
 */
#include "core/AppEnums.h"

namespace Velmo {

namespace {

template<class E, std::size_t N>
std::optional<E> findByRawValue(const std::array<E, N> &cases, const QString &text)
{
    // The comparison is exact and case-sensitive: "Pointer" or " pointer" finds nothing and yields
    // nullopt, and the caller's default then applies.
    for (E value : cases)
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

} // namespace

QString rawValue(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::dashboard: return QStringLiteral("dashboard");
    case SidebarTab::writing: return QStringLiteral("writing");
    case SidebarTab::settings: return QStringLiteral("settings");
    case SidebarTab::help: return QStringLiteral("help");
    }
    // This is reached only by a value outside the listed enumerators, for example one cast from an
    // int. The empty text it returns matches no case in fromRawValue.
    return {};
}

QString rawValue(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::fn: return QStringLiteral("fn");
    case HotkeyMode::rightCommand: return QStringLiteral("right-command");
    case HotkeyMode::rightOption: return QStringLiteral("right-option");
    case HotkeyMode::optionSpace: return QStringLiteral("option+space");
    case HotkeyMode::controlSpace: return QStringLiteral("control+space");
    case HotkeyMode::commandSpace: return QStringLiteral("command+space");
    }
    return {};
}

QString rawValue(BubblePositionMode mode)
{
    // Any value that is not pointer is written as "bottom".
    return mode == BubblePositionMode::pointer ? QStringLiteral("pointer") : QStringLiteral("bottom");
}

template<>
std::optional<SidebarTab> fromRawValue<SidebarTab>(const QString &text)
{
    return findByRawValue(allSidebarTabs, text);
}

template<>
std::optional<HotkeyMode> fromRawValue<HotkeyMode>(const QString &text)
{
    return findByRawValue(allHotkeyModes, text);
}

template<>
std::optional<BubblePositionMode> fromRawValue<BubblePositionMode>(const QString &text)
{
    return findByRawValue(allBubblePositionModes, text);
}

QString statusTitle(VoiceMode mode)
{
    switch (mode) {
    case VoiceMode::idle:
        //% "Ready"
        return qtTrId("status.ready");
    case VoiceMode::connecting:
        //% "Connecting…"
        return qtTrId("status.connecting");
    case VoiceMode::listening:
        //% "Listening…"
        return qtTrId("status.listening");
    case VoiceMode::processing:
        //% "Processing…"
        return qtTrId("status.processing");
    case VoiceMode::info:
        // info has no status title; the empty string is returned on purpose, as the header states.
        return {};
    case VoiceMode::error:
        //% "Error"
        return qtTrId("status.error");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString title(BubblePositionMode mode)
{
    // Every value other than pointer gets the "Bottom" title.
    if (mode == BubblePositionMode::pointer) {
        //% "Pointer"
        return qtTrId("settings.bubblePosition.pointer");
    }
    //% "Bottom"
    return qtTrId("settings.bubblePosition.bottom");
}

QString title(BubbleSideHint hint)
{
    // Every value other than shiftSwitchLanguage gets the "Stop" title.
    if (hint == BubbleSideHint::shiftSwitchLanguage) {
        //% "Language"
        return qtTrId("bubble.hint.shiftLanguage");
    }
    //% "Stop"
    return qtTrId("bubble.hint.escStop");
}

} // namespace Velmo
