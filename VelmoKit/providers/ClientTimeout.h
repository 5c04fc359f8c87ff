// A timeout a recogniser client starts for one wait (the final result, a commit, a
// response): it runs its action on the client's executor once the time has passed, unless
// cancelled first. Started and cancelled on that executor. Cancelled, it never fires, also
// when it has already fallen due, and lets go of its action at once; it leaves nothing
// behind that a client going away could strand.
#pragma once

#include "foundation/Clock.h"

#include <functional>
#include <memory>

namespace Velmo {

class ClientTimeout final {
public:
    static ClientTimeout start(Clock &clock, std::shared_ptr<Executor> executor, std::uint64_t seconds,
                               std::function<void()> onTimeout)
    {
        auto action = std::make_shared<std::function<void()>>(std::move(onTimeout));
        const auto id = clock.startTimer(secondsDuration(seconds), std::move(executor), [action] {
            if (auto fire = std::exchange(*action, nullptr))
                fire();
        });
        return ClientTimeout(clock, id, std::move(action));
    }

    void cancel()
    {
        *m_action = nullptr;
        m_clock->cancelTimer(m_id);
    }

private:
    ClientTimeout(Clock &clock, std::uint64_t id, std::shared_ptr<std::function<void()>> action)
        : m_clock(&clock), m_id(id), m_action(std::move(action))
    {
    }

    Clock *m_clock;
    std::uint64_t m_id;
    std::shared_ptr<std::function<void()>> m_action; // touched only on the executor
};

} // namespace Velmo
