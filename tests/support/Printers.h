// Readable gtest output for the project's value types.
#pragma once

#include "core/VelmoError.h"

#include <ostream>

namespace Velmo {

inline void PrintTo(const VelmoError &error, std::ostream *out)
{
    *out << error.what();
}

} // namespace Velmo
