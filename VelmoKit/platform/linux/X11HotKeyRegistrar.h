// Hot keys on the X server: the key is grabbed on the root window with exactly the
// modifier's bit (plus the Caps Lock and Num Lock states), so the combination comes to us
// and no other application sees it. The keyboard goes back to the focused window at the
// press; while the key is held its repeats still come to us, with any modifiers. The
// release is reported when the key itself is up.
#pragma once

#include "platform/HotKeyRegistrar.h"
#include "platform/linux/X11Connection.h"

namespace Velmo {

class X11HotKeyRegistrar final : public HotKeyRegistrar {
public:
    // A null connection refuses every hot key with `unavailableReason`.
    X11HotKeyRegistrar(std::shared_ptr<X11Connection> connection, QString unavailableReason = {});

    std::unique_ptr<HotKeyRegistration> registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                       std::function<void()> onPress,
                                                       std::function<void()> onRelease) override;
    QString failureReason() const override { return m_failureReason; }

private:
    std::shared_ptr<X11Connection> m_connection;
    QString m_unavailableReason;
    QString m_failureReason;
};

} // namespace Velmo
