// The accessibility tree over AT-SPI 2 (the accessibility bus that GTK, Qt and most other
// toolkits speak). The frontmost application is the one whose top-level window is active;
// its focused element is found by walking that window. AT-SPI roles are mapped onto the
// program's role names in one table (AtspiRoleMap.cpp).
//
// Each call into another application waits at most `callTimeout`. Everything read through
// one frontmostApplication() result shares one budget: once a call times out, or the
// budget's time is spent, further reads fail at once with cannotComplete, so a hung or huge
// application costs a bounded time. A text is read up to `textCharacters` characters at
// most: a huge document or selection costs no more than that. This program's own windows
// are never considered (a call into ourselves could only time out).
//
// One thread at a time: the accessibility bus is served by the main context of the thread
// that last asked for the frontmost application (a worker, to keep the main thread free).
#pragma once

#include "platform/AccessibilityTree.h"

#include <chrono>

namespace Velmo {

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

    AtspiAccessibilityTree();
    explicit AtspiAccessibilityTree(Limits limits);
    ~AtspiAccessibilityTree() override;
    AtspiAccessibilityTree(const AtspiAccessibilityTree &) = delete;
    AtspiAccessibilityTree &operator=(const AtspiAccessibilityTree &) = delete;

    // False when the accessibility bus cannot be reached.
    bool isAvailable() const { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() override;

private:
    // Serves the bus from the calling thread's main context.
    void followCallingThread();

    Limits m_limits;
    bool m_available = false;
    void *m_servingContext = nullptr; // a GMainContext we hold a reference to
};

} // namespace Velmo
