// Cancellation for the async toolkit. A token (std::stop_token) is passed down every await
// that can suspend; a cancelled await ends with CancelledError, which is never a VelmoError
// and is never reported to error handlers as a failure.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

namespace Velmo {

using CancellationToken = std::stop_token;
using CancellationSource = std::stop_source;

// Registers a callback for the lifetime of this object. Like std::stop_callback it runs
// the callback at once (on the registering thread) when the token is already cancelled.
using OnCancel = std::stop_callback<std::function<void()>>;

class CancelledError : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const CancellationToken &token)
{
    if (token.stop_requested())
        throw CancelledError();
}

inline bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A source that is cancelled when its parent token is (children of a task).
class LinkedCancellation {
public:
    explicit LinkedCancellation(const CancellationToken &parent)
    {
        m_link.emplace(parent, [source = m_source]() mutable { source.request_stop(); });
    }
    LinkedCancellation(const LinkedCancellation &) = delete;
    LinkedCancellation &operator=(const LinkedCancellation &) = delete;

    CancellationToken token() const { return m_source.get_token(); }
    void cancel() { m_source.request_stop(); }

private:
    CancellationSource m_source;
    std::optional<OnCancel> m_link;
};

} // namespace Velmo
