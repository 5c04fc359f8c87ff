/*
 * Test helpers that inspect or change the X server directly, each through short-lived connections
 * of its own. `Connection` opens one on construction and closes it when destroyed, and each free
 * function opens a fresh one, so calls share no state. `TestWindowManager` starts openbox. It
 * counts openbox as ready only once openbox both owns `WM_S<n>` and frames a window mapped after
 * that. `CompositingManagerSelection` keeps its own connection open, because the selection lives
 * as long as that connection. The query helpers walk the window tree from the root, read titles,
 * window types and geometry, or grab a pixel.
 */
#include "support/x11/X11DesktopPieces.h"
#include "platform/linux/X11WindowNames.h"
#include "support/EventLoop.h"
#include "support/x11/X11TestClient.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Velmo::Testing {

namespace {

struct FreeDeleter {
    // xcb replies are allocated with malloc and must be released with `free`.
    void operator()(void *pointer) const { std::free(pointer); }
};
template<class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection of the helper's own for one question.
struct Connection {
    int screenNumber = 0;
    // `screenNumber` is declared first, so it exists before `xcb_connect` writes the default
    // screen's number into it.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    ~Connection() { xcb_disconnect(connection); }

    xcb_screen_t *screen() const
    {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // This steps to the default screen, stopping at the last screen should the number exceed
        // the list.
        for (int i = 0; i < screenNumber && roots.rem > 0; ++i)
            xcb_screen_next(&roots);
        return roots.data;
    }
    xcb_atom_t atom(const QByteArray &name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    bool selectionHasOwner(const QByteArray &name) const
    {
        const Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(name)), nullptr));
        // A selection nobody owns reports XCB_NONE as its owner.
        return reply && reply->owner != XCB_NONE;
    }
    xcb_window_t parentOf(xcb_window_t window) const
    {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        return tree ? tree->parent : XCB_NONE;
    }
    // A window manager takes its selection before it handles the windows mapped from then
    // on, and openbox drops a window mapped in between: it is ready once it frames a window
    // of ours, mapped again until it does.
    bool managesNewWindows() const
    {
        const xcb_window_t root = screen()->root;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        QElapsedTimer sinceMapped;
        const bool framed = waitUntil([&] {
            // The first pass maps at once because the timer is not yet valid. After that the
            // window is mapped again every 200 ms until it is framed.
            if (!sinceMapped.isValid() || sinceMapped.hasExpired(200)) {
                xcb_map_window(connection, window);
                sinceMapped.start();
            }
            // Framing reparents the window, so a parent other than the root means the manager took
            // it.
            return parentOf(window) != root;
        });
        xcb_destroy_window(connection, window);
        // No round trip follows the destroy request, so a flush is needed to send it.
        xcb_flush(connection);
        return framed;
    }
};

QByteArray windowManagerSelection(int screenNumber)
{
    // For example, screen 0 gives "WM_S0", the selection a window manager owns on that screen.
    return "WM_S" + QByteArray::number(screenNumber);
}

} // namespace

std::optional<QString> startTestWindowManager(std::optional<TestWindowManager> &manager)
{
    if (auto missing = missingX11Desktop())
        return missing;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("the xcb platform");
    // `manager` stays engaged even when openbox failed; only the returned reason tells the caller
    // which happened.
    manager.emplace();
    return manager->failure();
}

TestWindowManager::TestWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_failure = QStringLiteral("openbox is not installed (scripts/setup.sh installs it)");
        return;
    }
    Connection probe;
    const QByteArray selection = windowManagerSelection(probe.screenNumber);
    // Only one window manager can own the screen's selection, so openbox would not take over.
    if (probe.selectionHasOwner(selection)) {
        m_failure = QStringLiteral("another window manager already runs on the display");
        return;
    }
    // Its messages (a missing menu file) are noise unless it fails.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(openbox, {QStringLiteral("--sm-disable")});
    // Ownership is checked again after the wait, since the wait also ends when openbox exits. The
    // merged output becomes part of the failure message.
    if (!waitUntil([&] { return probe.selectionHasOwner(selection) || m_process.state() == QProcess::NotRunning; })
        || !probe.selectionHasOwner(selection) || !probe.managesNewWindows())
        m_failure = QStringLiteral("openbox did not take over the display: ") +
                    QString::fromLocal8Bit(m_process.readAll());
}

TestWindowManager::~TestWindowManager()
{
    // Either openbox was never started or it has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asked to quit, it gives the windows back to the root before it lets go of the display.
    m_process.terminate();
    // When openbox ignores the request for `kHangGuardMs`, it is killed, and the last wait reaps
    // it.
    if (!m_process.waitForFinished(kHangGuardMs))
        m_process.kill();
    m_process.waitForFinished(kHangGuardMs);
}

CompositingManagerSelection::CompositingManagerSelection()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // The temporary connection only interns the name and finds the root; atoms belong to the
    // server, so they hold on `m_connection` too.
    const Connection names;
    m_selection = names.atom("_NET_WM_CM_S" + QByteArray::number(screenNumber));
    m_owner = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_owner, names.screen()->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(m_connection, m_owner, m_selection, XCB_CURRENT_TIME);
    // This round trip ensures the ownership request has been processed before the constructor
    // returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

CompositingManagerSelection::~CompositingManagerSelection()
{
    // The selection goes with the connection that holds it.
    xcb_disconnect(m_connection);
}

bool CompositingManagerSelection::isHeld() const
{
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    // This is false once another client has taken the selection.
    return reply && reply->owner == m_owner;
}

QList<xcb_window_t> stackingOrder()
{
    const Connection server;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(server.connection, xcb_query_tree(server.connection, server.screen()->root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    // The query returns the root's children in stacking order, bottom first; a failed query gives
    // an empty list.
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

QString visibleWindowTitled(const QString &title)
{
    const Connection server;
    if (xcb_connection_has_error(server.connection))
        return {};
    const WindowTitleAtoms atoms = WindowTitleAtoms::intern(server.connection);
    std::vector<xcb_window_t> windows = {server.screen()->root};
    // This is a depth-first walk over an explicit stack. A window that is not viewable is skipped
    // together with its subtree.
    while (!windows.empty()) {
        const xcb_window_t window = windows.back();
        windows.pop_back();
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            server.connection, xcb_get_window_attributes(server.connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (x11WindowTitle(server.connection, window, atoms).value_or(QString()).contains(title))
            return QString::number(window);
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(server.connection, xcb_query_tree(server.connection, window), nullptr));
        if (!tree)
            continue;
        // Last child first, so that windows are looked at in the tree's order.
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        // Pushing the children last-first makes the first child pop first, so the order is a
        // preorder over the tree.
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
            windows.push_back(children[i]);
    }
    return {};
}

xcb_window_t topLevelOf(xcb_window_t window)
{
    const Connection server;
    while (true) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(server.connection, xcb_query_tree(server.connection, window), nullptr));
        // The walk also stops at the window itself when a query fails.
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
}

std::optional<QRect> shownMenu()
{
    const Connection server;
    if (xcb_connection_has_error(server.connection))
        return std::nullopt;
    const xcb_atom_t type = server.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t menuTypes[] = {server.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                                    server.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")};
    const xcb_window_t root = server.screen()->root;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(server.connection, xcb_query_tree(server.connection, root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    // The top of the stack first: a submenu shows above its menu.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const xcb_window_t window = children[i];
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            server.connection, xcb_get_window_attributes(server.connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const Reply<xcb_get_property_reply_t> types(xcb_get_property_reply(
            server.connection, xcb_get_property(server.connection, 0, window, type, XCB_ATOM_ATOM, 0, 16), nullptr));
        if (!types)
            continue;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(types.get()));
        const int count = xcb_get_property_value_length(types.get()) / int(sizeof(xcb_atom_t));
        if (std::none_of(atoms, atoms + count, [&](xcb_atom_t atom) { return std::ranges::count(menuTypes, atom) > 0; }))
            continue;
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(server.connection, xcb_get_geometry(server.connection, window), nullptr));
        // A direct child of the root reports its position relative to the root, which is screen
        // coordinates.
        if (geometry)
            return QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    }
    return std::nullopt;
}

QColor screenPixel(QPoint point)
{
    // Window id 0 grabs from the whole screen; the pixel is read from a 1×1 capture.
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

} // namespace Velmo::Testing
