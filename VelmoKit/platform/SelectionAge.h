// Whether a selection a program still holds is the one the user has now. A terminal keeps
// the PRIMARY selection until another program takes it, long after its highlight has
// scrolled away or been typed over: a selection made before the user last typed text in
// that program's window is no longer theirs.
#pragma once

#include <cstdint>
#include <optional>

namespace Velmo {

// `selectedAt`: the server time at which the owner took the selection (none: not known).
// `lastTypedAt`: when text was last typed into the owner's window (none: not since we
// have watched). X server times are milliseconds that wrap around every 49.7 days.
// Without a record of typing nothing says the selection is old; typing without the
// selection's time leaves its age unknown, and an old selection taken for the user's
// would turn a dictation into a command on it: it does not count.
constexpr bool selectionIsCurrent(std::optional<std::uint32_t> selectedAt, std::optional<std::uint32_t> lastTypedAt)
{
    if (!lastTypedAt)
        return true;
    if (!selectedAt)
        return false;
    return std::int32_t(*selectedAt - *lastTypedAt) >= 0;
}

} // namespace Velmo
