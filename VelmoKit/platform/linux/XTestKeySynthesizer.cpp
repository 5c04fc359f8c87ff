#include "platform/linux/XTestKeySynthesizer.h"

#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11SyntheticKeyEcho.h"

#include "foundation/AppLog.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Velmo {

namespace {

constexpr xcb_keysym_t keysymControlL = 0xffe3;
constexpr xcb_keysym_t keysymShiftL = 0xffe1;
constexpr xcb_keysym_t keysymC = 0x0063;
constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymInsert = 0xff63;

struct Chord {
    std::vector<xcb_keysym_t> modifiers;
    xcb_keysym_t key;
};

Chord chordOf(EditShortcut shortcut)
{
    switch (shortcut) {
    case EditShortcut::copy:
        return {{keysymControlL}, keysymC};
    case EditShortcut::paste:
        return {{keysymControlL}, keysymV};
    case EditShortcut::terminalPaste:
        return {{keysymControlL, keysymShiftL}, keysymV};
    case EditShortcut::selectionPaste:
        return {{keysymShiftL}, keysymInsert};
    }
    return {{keysymControlL}, keysymV};
}

xcb_keycode_t keycodeOf(xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(xcb_key_symbols_get_keycode(symbols, keysym), &free);
    return codes ? codes.get()[0] : XCB_NO_SYMBOL;
}

// The modifier keys (Shift, Control, Alt, Super...) that are down now.
std::vector<xcb_keycode_t> heldModifiers(xcb_connection_t *connection)
{
    auto mappingCookie = xcb_get_modifier_mapping(connection);
    auto keymapCookie = xcb_query_keymap(connection);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_modifier_mapping_reply(connection, mappingCookie, nullptr), &free);
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> keymap(
        xcb_query_keymap_reply(connection, keymapCookie, nullptr), &free);
    std::vector<xcb_keycode_t> held;
    if (!mapping || !keymap)
        return held;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int count = xcb_get_modifier_mapping_keycodes_length(mapping.get());
    for (int i = 0; i < count; ++i) {
        const xcb_keycode_t code = codes[i];
        if (code != 0 && (keymap->keys[code / 8] & (1 << (code % 8))))
            held.push_back(code);
    }
    return held;
}

void fake(xcb_connection_t *connection, uint8_t type, xcb_keycode_t code)
{
    xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// The server handles two connections' requests in no set order: what Qt's asked for first
// (the clipboard's new owner, before a paste) is done once a round trip on it returns.
void waitForQtRequests()
{
    if (xcb_connection_t *qt = qtXcbConnection())
        std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
}

} // namespace

XTestKeySynthesizer::XTestKeySynthesizer(std::shared_ptr<X11Connection> hotkeyConnection)
    : m_hotkeyConnection(std::move(hotkeyConnection))
{
}

bool XTestKeySynthesizer::send(EditShortcut shortcut)
{
    xcb_connection_t *connection = m_hotkeyConnection ? m_hotkeyConnection->xcb() : qtXcbConnection();
    if (m_hotkeyConnection)
        waitForQtRequests();
    if (!connection) {
        AppLog::error(LogCategory::Accessibility, QStringLiteral("Keys cannot be sent: no X11 connection"));
        return false;
    }
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection),
                                                                              &xcb_key_symbols_free);
    const Chord chord = chordOf(shortcut);
    std::vector<xcb_keycode_t> modifiers;
    for (xcb_keysym_t modifier : chord.modifiers)
        modifiers.push_back(keycodeOf(symbols.get(), modifier));
    const xcb_keycode_t key = keycodeOf(symbols.get(), chord.key);
    if (key == XCB_NO_SYMBOL || std::find(modifiers.begin(), modifiers.end(), XCB_NO_SYMBOL) != modifiers.end()) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("Keys cannot be sent: the keyboard lacks one of the shortcut's keys"));
        return false;
    }

    const std::vector<xcb_keycode_t> held = heldModifiers(connection);
    X11SyntheticKeyEcho::expectLiftAndPress(held);
    std::vector<xcb_keycode_t> pressed = modifiers;
    pressed.push_back(key);
    pressed.insert(pressed.end(), held.begin(), held.end());
    X11SyntheticKeyEcho::expectOwnPresses(pressed);
    for (xcb_keycode_t code : held)
        fake(connection, XCB_KEY_RELEASE, code);
    // With the modifiers up, no repeat of the held key matches the hotkey's grab any more.
    if (m_hotkeyConnection)
        m_hotkeyConnection->handBackKeyboard();
    for (xcb_keycode_t code : modifiers)
        fake(connection, XCB_KEY_PRESS, code);
    fake(connection, XCB_KEY_PRESS, key);
    fake(connection, XCB_KEY_RELEASE, key);
    for (auto code = modifiers.rbegin(); code != modifiers.rend(); ++code)
        fake(connection, XCB_KEY_RELEASE, *code);
    for (xcb_keycode_t code : held)
        fake(connection, XCB_KEY_PRESS, code);
    xcb_flush(connection);
    if (m_hotkeyConnection)
        m_hotkeyConnection->dispatchSoon(); // what came while we waited for the key map
    return true;
}

} // namespace Velmo
