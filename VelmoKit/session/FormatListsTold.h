// A program may paste from the list of formats it was last told, without asking the
// clipboard again, for a while after it was told (LibreOffice's own X11 back end does, for
// up to two seconds, whoever held the clipboard since, itself included). Told that our data
// holds more than plain text (the user's clipboard, put back), a paste of words offered to
// it within that while would ask for a format the offer does not hold (an image), get
// nothing, and erase the selection. So its paste key waits until that list is old enough
// for the program to ask again, unless it asks about the offer first (see
// AccessibilityService::paste). A list of plain text alone is safe, and replaces the one
// before. Another program's data is asked of that program, unheard: a copy of the focused
// program's that replaced it counts as the last moment it may have been told of it. Main
// thread.
#pragma once

#include "foundation/Clock.h"
#include "platform/Clipboard.h"

#include <map>

namespace Velmo {

class FormatListsTold {
public:
    // How long a program may paste from a list it was told: two seconds, and a moment for a
    // busy program to take the list in after it was answered.
    static constexpr Clock::Duration kept = std::chrono::milliseconds(2250);

    explicit FormatListsTold(Clock &clock)
        : m_clock(clock)
    {
    }

    void told(const Clipboard::FormatsTold &told);
    // `program` may have been told, up to now, of another program's data holding more than
    // plain text: it asked that program as it followed the clipboard, which is not heard.
    void mayHaveBeenToldUntilNow(const std::optional<Clipboard::ProgramId> &program) { told({program, true}); }
    // How long from now `program` may still paste from a list of more than plain text;
    // zero when it was told none within `kept`, or cannot be told apart.
    Clock::Duration keptFor(const std::optional<Clipboard::ProgramId> &program) const;

private:
    Clock &m_clock;
    // When each program was last told more than plain text.
    std::map<Clipboard::ProgramId, Clock::Duration> m_toldAt;
};

} // namespace Velmo
