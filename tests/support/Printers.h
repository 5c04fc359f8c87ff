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

// QString lives in the global namespace, so its printer does too.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
