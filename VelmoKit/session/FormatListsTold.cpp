#include "session/FormatListsTold.h"

#include <algorithm>

namespace Velmo {

void FormatListsTold::told(const Clipboard::FormatsTold &told)
{
    if (!told.program)
        return;
    // Lists too old to paste from are forgotten, so the record stays small.
    std::erase_if(m_toldAt, [now = m_clock.monotonicNow()](const auto &entry) { return entry.second + kept <= now; });
    if (told.beyondPlainText)
        m_toldAt.insert_or_assign(*told.program, m_clock.monotonicNow());
    else
        m_toldAt.erase(*told.program);
}

Clock::Duration FormatListsTold::keptFor(const std::optional<Clipboard::ProgramId> &program) const
{
    const auto found = program ? m_toldAt.find(*program) : m_toldAt.end();
    if (found == m_toldAt.end())
        return Clock::Duration::zero();
    return std::max(Clock::Duration::zero(), found->second + kept - m_clock.monotonicNow());
}

} // namespace Velmo
