// Another application on the test's X server: its own connection and a focused window
// that records the keys it receives, and the power to grab keys before we do. Also runs
// xdotool, the outside client that presses keys like a user.
#pragma once

#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <optional>

struct _XCBKeySymbols;

namespace Velmo::Testing {

// Why the X display cannot be reached (DISPLAY unset, or no X server answers there),
// naming it; nothing when it can.
std::optional<QString> unreachableX11Display();

// Whether the run has an X server and xdotool; the reason when not.
std::optional<QString> missingX11Desktop();

// Why `program` cannot run here (it is not installed), or nothing.
std::optional<QString> missingProgram(const QString &program);

// Runs xdotool with `arguments`; true when it succeeded.
bool xdotool(const QStringList &arguments);

// The id of a mapped window of the process `pid`, as xdotool names windows; empty while it
// has none.
QString windowOf(qint64 pid);

// Releases, through XTest, every key the X server still holds down (a test that failed
// between a press and its release leaves it so); how many there were.
int releaseKeysLeftDown();

class X11TestClient {
public:
    X11TestClient();
    ~X11TestClient();
    X11TestClient(const X11TestClient &) = delete;
    X11TestClient &operator=(const X11TestClient &) = delete;

    // Gives the keyboard focus to this client's window.
    void focus();
    xcb_window_t window() const { return m_window; }
    // Grabs the key of `keysym` with `modifiers` on the root, as a shortcut tool would.
    bool grabKey(quint32 keysym, uint16_t modifiers);
    // Presses or releases the key of `keysym` through XTest, as a keyboard would: that key
    // alone (xdotool also presses the modifier keys a modifier keysym stands for).
    void fakeKey(quint32 keysym, bool press);
    // The keys the window received so far, in xdotool's words: "+a -a +space -space".
    QString received();

private:
    void readEvents();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    _XCBKeySymbols *m_symbols = nullptr;
    QStringList m_received;
};

} // namespace Velmo::Testing
