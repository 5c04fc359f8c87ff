/*
 * Moves one voice session through its phases and wakes the single task waiting for the release,
 * whichever of acceptRelease or markTerminal comes first. Each transition checks the current
 * phase, so repeated or late calls change nothing.
 */
#include "session/VoiceSessionLifecycle.h"

namespace Velmo {

VoiceSessionLifecycle::VoiceSessionLifecycle(QDateTime startedAt)
    : id(QUuid::createUuid())
    , startedAt(std::move(startedAt))
{
}

bool VoiceSessionLifecycle::acceptRelease()
{
    // Terminal counts as released, so a session that has ended is never moved back to
    // releaseAccepted.
    if (isReleased())
        return false;
    m_phase = Phase::releaseAccepted;
    resumeWaiter();
    return true;
}

void VoiceSessionLifecycle::markTerminal()
{
    if (isTerminal())
        return;
    m_phase = Phase::terminal;
    resumeWaiter();
    m_audioComplete.resume(); // nothing more comes: the session is over
}

void VoiceSessionLifecycle::beginRecording()
{
    if (m_phase == Phase::starting)
        m_phase = Phase::recording;
}

void VoiceSessionLifecycle::beginFinalizing()
{
    if (m_phase == Phase::releaseAccepted)
        m_phase = Phase::finalizing;
}

QCoro::Task<void> VoiceSessionLifecycle::waitForRelease()
{
    if (isReleased())
        co_return;
    // Taken out of the field by whichever of acceptRelease and markTerminal comes first.
    Waiter<void> waiter;
    m_releaseContinuation = waiter;
    co_await waiter;
}

QCoro::Task<void> VoiceSessionLifecycle::waitForCompleteAudio()
{
    co_await m_audioComplete;
}

void VoiceSessionLifecycle::resumeWaiter()
{
    // std::exchange empties the field before resuming, so a later acceptRelease or markTerminal
    // finds no waiter and never resumes it twice.
    if (auto waiter = std::exchange(m_releaseContinuation, std::nullopt))
        waiter->resume();
}

} // namespace Velmo
