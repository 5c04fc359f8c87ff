// The accessibility tree over AT-SPI 2 (the accessibility bus that GTK, Qt and most other
// toolkits speak). The frontmost application is the one whose top-level window is active,
// and whose process owns the window that has the X server's keyboard focus, where the X
// server can tell (see X11FocusedProcess); its focused element is the one it reported taking
// the focus last that has it still (see AtspiFocusEvents), or else is looked for by walking
// that window, which in a large window may not reach it within the budget. AT-SPI roles
// are mapped onto the program's role names in one table (AtspiRoleMap.cpp). A name,
// description or other label that is only the path of a file on this machine (Qt describes
// an application by its executable's path) reads as absent: local paths are not passed on.
//
// Each call into another application waits at most `callTimeout`. Everything read through
// one frontmostApplication() result shares one budget: once a call times out, or the
// budget's time is spent, further reads fail at once with cannotComplete, so a hung or huge
// application costs a bounded time. A text is read up to `textCharacters` characters at
// most: a huge document or selection costs no more than that. This program's own windows
// are never considered (a call into ourselves could only time out).
//
// libatspi is not thread-safe: the tree belongs to one executor (a worker, to keep the main
// thread free), which starts libatspi and makes every call into it. Asked on another
// thread, the tree reads nothing. libatspi is one per process, so is a tree at any time.
// The connection is kept to plain calls and replies: see AtspiBus.h. Without the bus's
// signals libatspi never hears that an application or object is gone: what it keeps of
// them is dropped before each read instead (see AtspiCacheTrim.h).
#pragma once

#include "foundation/Executor.h"
#include "platform/AccessibilityTree.h"

#include <chrono>
#include <memory>

namespace Velmo {

class X11FocusedProcess;

class AtspiAccessibilityTree final : public AccessibilityTree {
public:
    struct Limits {
        std::chrono::milliseconds callTimeout{400};
        std::chrono::milliseconds budget{1500};
        int focusSearchDepth = 16;
        int focusSearchChildren = 100;
        int applications = 64;
        int textCharacters = 64 * 1024;
    };

    // Starts libatspi on `owner` while the calling thread waits.
    explicit AtspiAccessibilityTree(std::shared_ptr<Executor> owner);
    AtspiAccessibilityTree(std::shared_ptr<Executor> owner, Limits limits);
    ~AtspiAccessibilityTree() override;
    AtspiAccessibilityTree(const AtspiAccessibilityTree &) = delete;
    AtspiAccessibilityTree &operator=(const AtspiAccessibilityTree &) = delete;

    // False when the accessibility bus cannot be reached.
    bool isAvailable() const { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() override;

    const std::shared_ptr<Executor> &owner() const { return m_owner; }

private:
    std::optional<FrontmostApplication> readFrontmostApplication();

    std::shared_ptr<Executor> m_owner;
    Limits m_limits;
    // Asked on the owner's thread only.
    std::unique_ptr<X11FocusedProcess> m_focusedProcess;
    bool m_available = false;
};

} // namespace Velmo
