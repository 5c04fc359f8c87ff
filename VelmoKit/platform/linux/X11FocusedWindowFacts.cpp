#include "platform/linux/X11FocusedWindowFacts.h"

#include "platform/linux/ProcessExecutable.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11WindowNames.h"
#include "platform/linux/X11WindowProcess.h"
#include "platform/linux/XcbAtoms.h"

#include <QCoreApplication>

namespace Velmo {

std::optional<WindowFacts> X11FocusedWindowFacts::focusedWindowFacts()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return std::nullopt;
    if (!m_atoms)
        m_atoms = Atoms{internAtom(connection, QByteArrayLiteral("_NET_ACTIVE_WINDOW")),
                        WindowTitleAtoms::intern(connection)};
    const std::optional<xcb_window_t> focused = x11FocusedOrActiveWindow(connection, m_atoms->activeWindow);
    if (!focused)
        return std::nullopt;
    const std::optional<qint64> process = x11WindowProcess(connection, *focused);
    // Our own windows are described by no one: the tree never reads them either.
    if (process == QCoreApplication::applicationPid())
        return std::nullopt;
    WindowFacts facts;
    // The focus may sit on a window inside the program's top-level one, which alone names
    // itself.
    x11WindowOrAncestor(connection, *focused, [&](xcb_window_t window) {
        facts.windowClass = x11WindowClass(connection, window);
        facts.title = x11WindowTitle(connection, window, m_atoms->title);
        return !facts.windowClass.isEmpty() || facts.title;
    });
    if (process)
        facts.executable = processExecutableName(*process);
    return facts;
}

} // namespace Velmo
