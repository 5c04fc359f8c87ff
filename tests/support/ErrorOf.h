// The VelmoError an outcome ended with, for assertions on failed tasks: nullopt when it
// succeeded or ended with anything else (a cancellation, say).
#pragma once

#include "foundation/Outcome.h"
#include "foundation/VelmoError.h"

#include <optional>

namespace Velmo::Testing {

template<class T>
std::optional<VelmoError> velmoErrorOf(const Outcome<T> &outcome)
{
    if (outcome.isSuccess())
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error());
    } catch (const VelmoError &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Velmo::Testing
