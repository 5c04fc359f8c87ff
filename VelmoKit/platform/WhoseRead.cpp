#include "platform/WhoseRead.h"

namespace Velmo {

namespace {

// Server times wrap around every 49.7 days: the nearer way round is the order.
bool atOrBefore(WhoseRead::Time earlier, WhoseRead::Time later)
{
    return std::int32_t(later - earlier) >= 0;
}

} // namespace

void WhoseRead::sessionPasted(Time time)
{
    m_acts.push_back({.session = true, .time = time, .paste = true});
}

void WhoseRead::userPressed(Time time, bool paste, std::optional<Program> program, bool opensAMenu)
{
    m_acts.push_back({.time = time, .paste = paste, .program = program, .opensAMenu = opensAMenu});
}

std::optional<std::size_t> WhoseRead::actOf(const Read &read) const
{
    if (read.time == noTime) {
        if (const std::optional<std::size_t> act = runGoingOn(read))
            return act;
        return actInOrder(read);
    }
    for (std::size_t i = m_acts.size(); i-- > 0;) {
        if (atOrBefore(m_acts[i].time, read.time))
            return i;
    }
    // A time older than our key (a program that stamps its last event but one) cannot name
    // an earlier paste of ours: none was sent.
    if (read.offeredProgram) {
        for (std::size_t i = 0; i < m_acts.size(); ++i) {
            if (m_acts[i].session)
                return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> WhoseRead::actInOrder(const Read &read) const
{
    const QByteArray format = read.format.isEmpty() ? textFormat() : read.format;
    // The paste keys this program was sent; the session's gives only text.
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < m_acts.size(); ++i) {
        const Act &act = m_acts[i];
        const bool sentHere = act.session ? read.offeredProgram && format == textFormat()
                                          : act.paste && (!act.program || act.program == read.program);
        if (sentHere)
            keys.push_back(i);
    }
    if (keys.empty())
        return std::nullopt;
    // Each key's reading as it comes, in order; then each one's paste, in order.
    for (int runsBefore : {0, 1}) {
        for (std::size_t i : keys) {
            if (m_acts[i].runs == runsBefore)
                return i;
        }
    }
    return keys.back();
}

std::optional<std::size_t> WhoseRead::runGoingOn(const Read &read) const
{
    if (!m_run || m_run->program != read.program || read.arrived - m_run->lastRead > samePasteGap)
        return std::nullopt;
    return m_run->act;
}

void WhoseRead::followRun(std::size_t act, const Read &read)
{
    if (runGoingOn(read)) {
        m_run->lastRead = read.arrived;
        return;
    }
    // Only a format's read begins a run: a program may ask what the clipboard holds at any
    // time, as it changes or as its window shows, without pasting.
    if (read.format.isEmpty())
        return;
    // A key's reading as it comes is a look, the same few reads each time; the reads after
    // it may already be the page's paste of an earlier key, however soon they come. Only a
    // paste's run is followed.
    if (++m_acts[act].runs < 2) {
        m_run.reset();
        return;
    }
    m_run = Run{read.program, act, read.arrived};
}

bool WhoseRead::madeWhereItReads(std::size_t act, const Read &read) const
{
    const Act &made = m_acts[act];
    if (made.session)
        return read.offeredProgram;
    if (made.paste)
        return !made.program || made.program == read.program;
    // A click or a key that moved the focus (or came before the focus moved) chose nothing
    // in the program the focus came to.
    return act >= m_actsBeforeFocusMoved;
}

WhoseRead::Answer WhoseRead::meaningOf(std::size_t act, bool claim)
{
    const bool claimable = !taken() && (m_acts[act].session || m_followsFocus);
    if (m_claimedBy == act || claimable) {
        if (claim)
            m_claimedBy = act;
        return Answer::words;
    }
    // The session's paste lost the words to the user's: nothing rather than an old clipboard.
    return m_acts[act].session ? Answer::nothing : Answer::usersClipboard;
}

WhoseRead::Verdict WhoseRead::answer(const Read &read)
{
    if (!read.offeredProgram && !(m_followsFocus && read.focused))
        return {Answer::usersClipboard, false, false};
    const std::optional<std::size_t> act = actOf(read);
    // Before any act (a program asking what the clipboard holds as it changes), as a
    // context menu opens, or as the focus comes: the words, which no paste has asked for yet.
    const Answer noPastes = taken() ? Answer::usersClipboard : Answer::words;
    if (!act || m_acts[*act].opensAMenu || m_acts[*act].retaken)
        return {noPastes, false, false};
    if (!madeWhereItReads(*act, read))
        return {noPastes, false, false, true};
    const bool recorded = !read.format.isEmpty();
    if (read.time == noTime)
        followRun(*act, read);
    const Answer answer = meaningOf(*act, recorded);
    return {answer, recorded && answer == Answer::words, recorded};
}

} // namespace Velmo
