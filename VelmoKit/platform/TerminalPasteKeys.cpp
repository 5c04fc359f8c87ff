#include "platform/TerminalPasteKeys.h"

#include <QHash>

namespace Velmo {

namespace {

constexpr TerminalPasteKey controlShiftV{EditShortcut::terminalPaste, false};
constexpr TerminalPasteKey shiftInsertFromPrimary{EditShortcut::selectionPaste, true};

// Window classes (lower case) of the terminals we know, and their paste keys. The README's
// list of recognised terminals follows this one.
const QHash<QString, TerminalPasteKey> &knownTerminals()
{
    static const QHash<QString, TerminalPasteKey> terminals = {
        // xterm binds Shift+Insert to pasting PRIMARY; it has no clipboard paste key.
        {QStringLiteral("xterm"), shiftInsertFromPrimary},
        // rxvt-unicode: the same as xterm.
        {QStringLiteral("urxvt"), shiftInsertFromPrimary},
        {QStringLiteral("rxvt"), shiftInsertFromPrimary},
        // alacritty, kitty, st and Konsole paste the clipboard with Ctrl+Shift+V.
        {QStringLiteral("alacritty"), controlShiftV},
        {QStringLiteral("kitty"), controlShiftV},
        {QStringLiteral("st-256color"), controlShiftV},
        {QStringLiteral("konsole"), controlShiftV},
        // The VTE terminals, for when their accessibility bridge is off.
        {QStringLiteral("gnome-terminal"), controlShiftV},
        {QStringLiteral("gnome-terminal-server"), controlShiftV},
        {QStringLiteral("tilix"), controlShiftV},
        {QStringLiteral("xfce4-terminal"), controlShiftV},
        {QStringLiteral("mate-terminal"), controlShiftV},
        {QStringLiteral("terminator"), controlShiftV},
        {QStringLiteral("lxterminal"), controlShiftV},
    };
    return terminals;
}

} // namespace

std::optional<TerminalPasteKey> terminalPasteKeyForWindowClass(const QStringList &windowClass)
{
    for (const QString &name : windowClass) {
        const auto known = knownTerminals().constFind(name.toLower());
        if (known != knownTerminals().constEnd())
            return *known;
    }
    return std::nullopt;
}

} // namespace Velmo
