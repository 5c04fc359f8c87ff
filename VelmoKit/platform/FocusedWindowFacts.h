// What the window system itself says of the window that has the keyboard focus: its class,
// its title and the program behind it. Most programs build no accessibility tree (terminals,
// editors, a browser with its accessibility off), and a busy one may not answer for its
// tree: these still name the program and the window.
// X11FocusedWindowFacts (platform/linux) reads them from the X server; FixedWindowFacts is
// the model tests set. Main thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

struct WindowFacts {
    // The window's class as its program names it (X11: WM_CLASS, instance and class names,
    // e.g. "xterm", "XTerm"); empty when it names none.
    QStringList windowClass;
    // The file name of the program's executable ("firefox-esr"), as the accessibility tree's
    // application reports it; none when the process is not known.
    std::optional<QString> executable;
    // The window's title, as read (local paths and all); none when it has none.
    std::optional<QString> title;

    bool operator==(const WindowFacts &) const = default;
};

class FocusedWindowFacts {
public:
    virtual ~FocusedWindowFacts() = default;
    // None when no window of another program has the focus: none at all, or one of ours.
    virtual std::optional<WindowFacts> focusedWindowFacts() = 0;
};

class FixedWindowFacts final : public FocusedWindowFacts {
public:
    std::optional<WindowFacts> focusedWindowFacts() override { return facts; }
    std::optional<WindowFacts> facts;
};

} // namespace Velmo
