#include "session/FormatListsTold.h"

namespace Velmo {

void FormatListsTold::told(const Clipboard::FormatsTold &told)
{
    if (!told.program)
        return;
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
