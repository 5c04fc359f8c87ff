// The closed enumerations of the application state: pages, session states, the
// push-to-talk key and the overlay's placement and hints. Registered with the meta-object
// system so QML sees them; persisted ones convert to and from their stored raw texts
// (exact, case-sensitive).
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace Velmo {
namespace AppEnums {
Q_NAMESPACE

// The main window's pages.
enum class SidebarTab { dashboard, writing, settings, help };
Q_ENUM_NS(SidebarTab)

// The visible state of the voice session.
enum class VoiceMode { idle, connecting, listening, processing, info, error };
Q_ENUM_NS(VoiceMode)

// Dictation turns speech into text; a command applies spoken words to the selection.
enum class InteractionType { dictation, command };
Q_ENUM_NS(InteractionType)

// Where the recording overlay is shown.
enum class BubblePositionMode { bottom, pointer };
Q_ENUM_NS(BubblePositionMode)

// A key hint shown beside the overlay.
enum class BubbleSideHint { escStop, shiftSwitchLanguage };
Q_ENUM_NS(BubbleSideHint)

// The push-to-talk key.
enum class HotkeyMode { fn, rightCommand, rightOption, optionSpace, controlSpace, commandSpace };
Q_ENUM_NS(HotkeyMode)

enum class HotkeyRegistrationState { unknown, registering, registered, failed };
Q_ENUM_NS(HotkeyRegistrationState)

} // namespace AppEnums

using AppEnums::BubblePositionMode;
using AppEnums::BubbleSideHint;
using AppEnums::HotkeyMode;
using AppEnums::HotkeyRegistrationState;
using AppEnums::InteractionType;
using AppEnums::SidebarTab;
using AppEnums::VoiceMode;

inline constexpr std::array allSidebarTabs{SidebarTab::dashboard, SidebarTab::writing, SidebarTab::settings,
                                           SidebarTab::help};
inline constexpr std::array allHotkeyModes{HotkeyMode::fn,          HotkeyMode::rightCommand,
                                           HotkeyMode::rightOption, HotkeyMode::optionSpace,
                                           HotkeyMode::controlSpace, HotkeyMode::commandSpace};
inline constexpr std::array allBubblePositionModes{BubblePositionMode::bottom, BubblePositionMode::pointer};

// Stored raw texts: "dashboard", "right-command", "pointer" ...
QString rawValue(SidebarTab tab);
QString rawValue(HotkeyMode mode);
QString rawValue(BubblePositionMode mode);

// The case whose raw text is exactly `text`; none otherwise.
template<class E>
std::optional<E> fromRawValue(const QString &text);
template<>
std::optional<SidebarTab> fromRawValue<SidebarTab>(const QString &text);
template<>
std::optional<HotkeyMode> fromRawValue<HotkeyMode>(const QString &text);
template<>
std::optional<BubblePositionMode> fromRawValue<BubblePositionMode>(const QString &text);

// Localised titles; the title of VoiceMode::info is empty.
QString statusTitle(VoiceMode mode);
QString title(BubblePositionMode mode);
QString title(BubbleSideHint hint);

} // namespace Velmo
