// Test helpers for failures: readable gtest output for VelmoError, and the VelmoError an
// outcome ended with.
#pragma once

#include "foundation/Outcome.h"
#include "foundation/VelmoError.h"

#include <optional>
#include <ostream>

namespace Velmo {

inline void PrintTo(const VelmoError &error, std::ostream *out)
{
    *out << error.what();
}

namespace Testing {

// The VelmoError the outcome failed with; none for a value or any other error.
template<class T>
std::optional<VelmoError> velmoErrorOf(Outcome<T> outcome)
{
    try {
        outcome.take();
    } catch (const VelmoError &error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace Testing

} // namespace Velmo
