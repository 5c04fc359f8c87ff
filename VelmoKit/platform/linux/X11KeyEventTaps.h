// Key taps on the X server: a tap grabs its key on the root window with any modifiers,
// so the key's presses and releases come to us and no other application sees them. The
// X server never switches a grab off, so a tap is never disabled.
#pragma once

#include "platform/KeyEventTap.h"
#include "platform/linux/X11Connection.h"

namespace Velmo {

class X11KeyEventTaps final : public KeyEventTaps {
public:
    // A null connection refuses every tap with `unavailableReason`.
    X11KeyEventTaps(std::shared_ptr<X11Connection> connection, QString unavailableReason = {});

    std::unique_ptr<KeyEventTap> createTap(PhysicalKey key, KeyEventTap::Handlers handlers) override;
    QString failureReason() const override { return m_failureReason; }

private:
    std::shared_ptr<X11Connection> m_connection;
    QString m_unavailableReason;
    QString m_failureReason;
};

} // namespace Velmo
