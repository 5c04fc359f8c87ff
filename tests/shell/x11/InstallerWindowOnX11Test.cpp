// The installer window under a real window manager (openbox) on the test's X server: a
// failure brings it above a window that stays on top of the others, such as the onboarding
// window of a copy that still runs, and it never becomes resizable or maximisable.
#include "shell/InstallerFixture.h"
#include "shell/InstallerWindow.h"

#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11DesktopPieces.h"
#include "support/x11/X11TestClient.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kHangGuardMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString propertyOf(xcb_window_t window, const QString &name)
{
    return run("xprop", {"-id", QString::number(window), name});
}

// Another application's window that asks the window manager to keep it above the others,
// over the middle of the screen, on a connection of its own.
class AlwaysOnTopWindow {
public:
    AlwaysOnTopWindow()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && roots.rem > 0; ++i)
            xcb_screen_next(&roots);
        const xcb_screen_t *screen = roots.data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t background = screen->white_pixel;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &above);
        const char title[] = "Always on top";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~AlwaysOnTopWindow() { xcb_disconnect(m_connection); }
    AlwaysOnTopWindow(const AlwaysOnTopWindow &) = delete;
    AlwaysOnTopWindow &operator=(const AlwaysOnTopWindow &) = delete;

    xcb_window_t window() const { return m_window; }

private:
    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
};

struct InstallerWindowOnX11Test : InstallerFixture {
    std::optional<TestWindowManager> windowManager;
    std::unique_ptr<QQuickView> window;

    void SetUp() override
    {
        InstallerFixture::SetUp();
        VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
        window = makeInstallerWindow(coordinator);
    }

    void TearDown() override
    {
        window.reset();
        settle();
    }

    // The window as openbox manages it: shown, framed, and its allowed actions published.
    bool showManaged()
    {
        window->show();
        const xcb_window_t id = xcb_window_t(window->winId());
        return waitUntil([&] { return window->isExposed() && topLevelOf(id) != id; })
               && waitUntil([&] { return propertyOf(id, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_CLOSE"); });
    }

    // The install runs until the installed copy fails to open.
    void failTheInstall()
    {
        processes.startSucceeds = false;
        coordinator.begin(context());
        settle();
        clock.advanceSeconds(0.9);
        settle();
        ASSERT_FALSE(coordinator.state().failureMessage().isEmpty());
    }
};

} // namespace

TEST_F(InstallerWindowOnX11Test, AFailureComesAboveAWindowThatStaysOnTop)
{
    ASSERT_TRUE(showManaged());
    AlwaysOnTopWindow onboarding;
    const auto installerIsAbove = [&] {
        const QList<xcb_window_t> stack = stackingOrder();
        return stack.indexOf(topLevelOf(xcb_window_t(window->winId()))) > stack.indexOf(topLevelOf(onboarding.window()));
    };
    ASSERT_TRUE(waitUntil([&] {
        return topLevelOf(onboarding.window()) != onboarding.window()
               && propertyOf(onboarding.window(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE");
    }));
    ASSERT_TRUE(waitUntil([&] { return !installerIsAbove(); })) << "the other window covers the installer";

    failTheInstall();
    EXPECT_TRUE(waitUntil([&] { return installerIsAbove(); }, 10000)) << "the failure stays hidden";
    const QPoint middle = window->geometry().center();
    EXPECT_TRUE(waitUntil([&] { return screenPixel(middle) != QColor(Qt::white); }, 10000))
        << "the screen still shows the other window where the failure is";

    // Grown to show the failure's lines, it is still neither resizable nor maximisable.
    const QString actions = propertyOf(xcb_window_t(window->winId()), "_NET_WM_ALLOWED_ACTIONS");
    for (const char *action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(actions.contains(action)) << action << " in " << actions.toStdString();
}
