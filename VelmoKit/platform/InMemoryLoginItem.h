// The login-item model for tests: holds a status, registers and unregisters by changing
// it, counts the calls, and fails them with a set message when asked to.
#pragma once

#include "platform/LoginItem.h"

#include <optional>

namespace Velmo {

class InMemoryLoginItem final : public LoginItem {
public:
    Status status() const override { return m_status; }
    void registerItem() override
    {
        ++registerCalls;
        if (failure)
            throw LoginItemError(*failure);
        m_status = Status::enabled;
    }
    void unregisterItem() override
    {
        ++unregisterCalls;
        if (failure)
            throw LoginItemError(*failure);
        m_status = Status::notRegistered;
    }

    void setStatus(Status status) { m_status = status; }

    std::optional<QString> failure; // when set, register and unregister throw it
    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    Status m_status = Status::notRegistered;
};

} // namespace Velmo
