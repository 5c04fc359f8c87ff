// Whether the program that holds the X11 clipboard answers at all: asks it, on a connection
// of its own, for the list of its formats and waits a short bound for the answer. Qt waits
// up to 5 s for each format of an owner that has stopped answering; this tells such an
// owner apart before anyone waits that long. Main thread.
#pragma once

#include <chrono>
#include <cstdint>

struct xcb_connection_t;

namespace Velmo {

class X11ClipboardOwnerCheck {
public:
    X11ClipboardOwnerCheck();
    ~X11ClipboardOwnerCheck();
    X11ClipboardOwnerCheck(const X11ClipboardOwnerCheck &) = delete;
    X11ClipboardOwnerCheck &operator=(const X11ClipboardOwnerCheck &) = delete;

    // True when the owner answered within `bound`, or there is no owner, or no X server to
    // ask (then nobody waits for one either).
    bool ownerAnswers(std::chrono::milliseconds bound);

private:
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_property = 0;
};

} // namespace Velmo
