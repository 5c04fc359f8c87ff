#include "platform/TerminalPasteKeys.h"

#include <QHash>

namespace Velmo {

namespace {

constexpr TerminalPasteKey controlShiftV{EditShortcut::terminalPaste};
constexpr TerminalPasteKey shiftInsertFromPrimary{EditShortcut::selectionPaste, true};
constexpr TerminalPasteKey shiftInsertFromClipboard{EditShortcut::selectionPaste};
// Emacs yanks the clipboard at point with Shift+Insert (as with C-y).
constexpr TerminalPasteKey emacsYank{EditShortcut::selectionPaste, false, true, true, false};
// gVim has no key that pastes at the cursor in every mode: Debian maps Shift+Insert to a
// middle click, which pastes where the pointer is in normal mode, and without that mapping
// (-u NONE) insert mode types "<S-Insert>". None is sent: the text is left in PRIMARY and
// on the clipboard, for the user's Shift+Insert in insert mode or "*P.
constexpr TerminalPasteKey gvimPrimary{EditShortcut::selectionPaste, true, true, false, false};

// Window classes (lower case) of the terminals and editors we know, and their paste keys.
// The README's list of recognised programs follows this one.
const QHash<QString, TerminalPasteKey> &knownTerminals()
{
    static const QHash<QString, TerminalPasteKey> terminals = {
        // xterm binds Shift+Insert to pasting PRIMARY; it has no clipboard paste key.
        {QStringLiteral("xterm"), shiftInsertFromPrimary},
        // rxvt-unicode: the same as xterm.
        {QStringLiteral("urxvt"), shiftInsertFromPrimary},
        {QStringLiteral("rxvt"), shiftInsertFromPrimary},
        // pterm (PuTTY's terminal): the same.
        {QStringLiteral("pterm"), shiftInsertFromPrimary},
        // termit pastes the clipboard with Shift+Insert and does not bind Ctrl+Shift+V,
        // which reaches the shell as ^V and makes the next key (the user's Return) literal.
        {QStringLiteral("termit"), shiftInsertFromClipboard},
        // Shift+Insert pastes PRIMARY in these too.
        {QStringLiteral("qterminal"), shiftInsertFromPrimary},
        {QStringLiteral("mlterm"), shiftInsertFromPrimary},
        {QStringLiteral("eterm"), shiftInsertFromPrimary},
        // alacritty, kitty, st, Konsole and cool-retro-term paste the clipboard with
        // Ctrl+Shift+V (cool-retro-term does not bind Shift+Insert). So does terminology:
        // its Shift+Insert pastes PRIMARY, but while it holds PRIMARY it takes it straight
        // back from us and pastes its own old selection.
        {QStringLiteral("alacritty"), controlShiftV},
        {QStringLiteral("kitty"), controlShiftV},
        {QStringLiteral("st-256color"), controlShiftV},
        {QStringLiteral("konsole"), controlShiftV},
        {QStringLiteral("cool-retro-term"), controlShiftV},
        {QStringLiteral("terminology"), controlShiftV},
        // zutty, and GNOME Console, whose terminal has no accessibility role.
        {QStringLiteral("zutty"), controlShiftV},
        {QStringLiteral("kgx"), controlShiftV},
        // The VTE terminals: their role says they are terminals, not which key they bind.
        {QStringLiteral("gnome-terminal"), controlShiftV},
        {QStringLiteral("gnome-terminal-server"), controlShiftV},
        {QStringLiteral("tilix"), controlShiftV},
        {QStringLiteral("xfce4-terminal"), controlShiftV},
        {QStringLiteral("mate-terminal"), controlShiftV},
        {QStringLiteral("terminator"), controlShiftV},
        {QStringLiteral("lxterminal"), controlShiftV},
        {QStringLiteral("sakura"), controlShiftV},
        {QStringLiteral("tilda"), controlShiftV},
        {QStringLiteral("guake"), controlShiftV},
        // Editors with keys of their own.
        {QStringLiteral("emacs"), emacsYank},
        {QStringLiteral("gvim"), gvimPrimary},
    };
    return terminals;
}

} // namespace

TerminalPasteKey unlistedTerminalPasteKeyFor(const std::optional<QString> &toolkit)
{
    constexpr TerminalPasteKey konsolePart{EditShortcut::terminalPaste, false, false, false};
    if (toolkit && toolkit->compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0)
        return konsolePart;
    return unlistedTerminalPasteKey;
}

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
