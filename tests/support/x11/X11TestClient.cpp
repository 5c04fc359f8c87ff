/*
 * Sets up the outside world for X tests. Environment checks return a reason or nothing. The
 * xdotool wrappers run the tool as a separate process. `releaseKeysLeftDown` clears stuck keys
 * through XTest. `X11TestClient` owns a connection, an override-redirect window that selects key
 * events, and a keysym table, and it looks up keycodes in that table for grabs and fake presses.
 * Where it matters, its methods make a round trip, so requests have reached the server, or events
 * have been read, before the method returns. `received()` makes a round trip and then drains the
 * pending key events into the recorded list.
 */
#include "support/x11/X11TestClient.h"
#include "support/EventLoop.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>

namespace Velmo::Testing {

std::optional<QString> unreachableX11Display()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    // An unset `DISPLAY` is reported on its own, before trying to connect.
    if (display.isEmpty())
        return QStringLiteral("no X server (DISPLAY is not set; scripts/test-services.sh starts Xvfb)");
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // The error is read before the connection is closed.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error != 0)
        return QStringLiteral("no X server answers on display \"%1\" (xcb error %2; scripts/test-services.sh starts Xvfb)")
            .arg(display)
            .arg(error);
    return std::nullopt;
}

std::optional<QString> missingX11Desktop()
{
    if (auto unreachable = unreachableX11Display())
        return unreachable;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed");
    return std::nullopt;
}

std::optional<QString> missingProgram(const QString &program)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return program + QStringLiteral(" is not installed");
    return std::nullopt;
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A timeout, a crash or a nonzero exit each count as failure.
    return process.waitForFinished(kHangGuardMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString windowOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    // This returns the first line of output, trimmed. It is empty when xdotool prints nothing or
    // does not finish within 10 s.
    return QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

int releaseKeysLeftDown()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    int released = 0;
    if (xcb_query_keymap_reply_t *keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
        // The server never uses keycodes below 8. Key `code` is bit `code % 8` of byte `code / 8`,
        // so code 38 is bit 6 of byte 4.
        for (int code = 8; code < 256; ++code) {
            if (keymap->keys[code / 8] & (1 << (code % 8))) {
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                ++released;
            }
        }
        std::free(keymap);
    }
    // A round trip, so the releases have reached the server when this returns.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return released;
}

X11TestClient::X11TestClient()
{
    m_connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_window = xcb_generate_id(m_connection);
    // The values follow the mask's bit order, override-redirect before event mask.
    // Override-redirect keeps a window manager from intercepting the map.
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_connection, m_window);
    m_symbols = xcb_key_symbols_alloc(m_connection);
    // `focus()` makes a round trip, so the window is mapped and focused when the constructor
    // returns.
    focus();
}

X11TestClient::~X11TestClient()
{
    xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_connection);
}

void X11TestClient::focus()
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11TestClient::grabKey(quint32 keysym, uint16_t modifiers)
{
    // This yields every keycode for the keysym, ended by XCB_NO_SYMBOL; the caller frees the list.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    // A keysym without a keycode fails, and so does a refused grab of any of its keycodes.
    bool granted = codes && *codes != XCB_NO_SYMBOL;
    for (auto *code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, *code, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        // The checked request waits for the server, so a grab held by another client shows up
        // here.
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    std::free(codes);
    return granted;
}

void X11TestClient::fakeKey(quint32 keysym, bool press)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    // Only the first keycode is pressed.
    if (codes && *codes != XCB_NO_SYMBOL)
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, *codes, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
    std::free(codes);
    // This round trip ensures the fake event has reached the server before the call returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11TestClient::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            // Only events for this client's window are recorded.
            if (key->event == m_window) {
                // Column 0 gives the unshifted keysym. For example, 0x61 becomes "a", 0x20 becomes
                // "space", and Return (0xff0d) becomes "ff0d".
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_symbols, key->detail, 0);
                QString name = keysym == 0x20 ? QStringLiteral("space")
                             : keysym < 0x7f  ? QString(QChar(char(keysym)))
                                              : QString::number(keysym, 16);
                m_received.append((type == XCB_KEY_PRESS ? "+" : "-") + name);
            }
        }
        std::free(event);
    }
}

QString X11TestClient::received()
{
    // A round trip: whatever the server sent before it is read.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
    return m_received.join(' ');
}

} // namespace Velmo::Testing
