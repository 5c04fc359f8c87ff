// The session-grant cache of one recogniser client: a grant is reused while it expires
// more than the refresh margin (15 s) from now; otherwise one shared fetch runs at a time
// and every caller that arrives meanwhile joins it. Cancelling any waiter cancels the
// shared fetch for all of them. A failed fetch caches nothing.
// Owned by the client and used only on the client's executor; the fetch task holds the
// cache weakly. `Grant` is the backend's grant record (its `expiresAt` is whole seconds
// since 1970).
#pragma once

#include "foundation/Clock.h"
#include "foundation/Task.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace Velmo {

template<class Grant>
class SessionGrantCache final {
public:
    // Asks the backend for a new grant (the client's own request).
    using Fetch = std::function<QCoro::Task<Grant>(CancellationToken)>;
    static constexpr double defaultRefreshMargin = 15.0;

    SessionGrantCache(std::shared_ptr<Executor> executor, Clock &clock, Fetch fetch,
                      double refreshMarginSeconds = defaultRefreshMargin)
        : m_state(std::make_shared<State>())
    {
        m_state->executor = std::move(executor);
        m_state->clock = &clock;
        m_state->fetch = std::move(fetch);
        m_state->refreshMarginSeconds = refreshMarginSeconds;
    }
    SessionGrantCache(const SessionGrantCache &) = delete;
    SessionGrantCache &operator=(const SessionGrantCache &) = delete;

    void seed(Grant grant) { m_state->store(std::move(grant)); }

    const std::optional<Grant> &cachedSession() const { return m_state->session; }
    const std::optional<QDateTime> &cachedExpiresAt() const { return m_state->expiresAt; }
    bool isFetching() const { return m_state->inFlight.isValid(); }

    QCoro::Task<Grant> resolve(CancellationToken token)
    {
        auto state = m_state;
        // A copy: QCoro moves from any non-const lvalue handed to co_return.
        if (state->hasFreshGrant())
            co_return Grant(*state->session);

        bool started = false;
        if (!state->inFlight.isValid() || state->inFlight.isFinished()) {
            state->inFlight = startFetch(state);
            started = true;
        }
        const auto task = state->inFlight;
        // Only the caller that started the fetch clears it, whether it succeeded or not.
        auto clearIfStarted = [&] {
            if (started && state->inFlight == task)
                state->inFlight = {};
        };
        try {
            Grant grant = co_await awaitTask(task, token);
            clearIfStarted();
            co_return grant;
        } catch (...) {
            clearIfStarted();
            throw;
        }
    }

private:
    struct State {
        std::shared_ptr<Executor> executor;
        Clock *clock = nullptr;
        Fetch fetch;
        double refreshMarginSeconds = defaultRefreshMargin;
        std::optional<Grant> session;
        std::optional<QDateTime> expiresAt;
        TaskHandle<Grant> inFlight;

        bool hasFreshGrant() const
        {
            if (!session || !expiresAt)
                return false;
            return double(clock->now().msecsTo(*expiresAt)) > refreshMarginSeconds * 1000.0;
        }
        void store(Grant grant)
        {
            expiresAt = QDateTime::fromSecsSinceEpoch(grant.expiresAt, Qt::UTC);
            session = std::move(grant);
        }
    };

    static TaskHandle<Grant> startFetch(const std::shared_ptr<State> &state)
    {
        std::weak_ptr<State> weak = state;
        return spawnTask(state->executor, [weak](CancellationToken token) -> QCoro::Task<Grant> {
            Fetch fetch;
            if (auto alive = weak.lock())
                fetch = alive->fetch;
            else
                throw CancelledError();
            Grant grant = co_await fetch(token);
            auto alive = weak.lock();
            if (!alive)
                throw CancelledError();
            if (!alive->executor->isCurrent())
                co_await alive->executor->schedule();
            alive->store(grant);
            co_return grant;
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace Velmo
