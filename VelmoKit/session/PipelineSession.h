// What the classic and the Rire Mode paths share inside the pipeline: one run's view of
// its session and a few small steps. Not for use outside VelmoKit/session/SessionPipeline*.
#pragma once

#include "foundation/Race.h"
#include "foundation/VelmoError.h"
#include "session/SessionPipeline.h"

namespace Velmo {

// One run's view of its session. Each accessor is read again after every await: the
// driver may have gone, ended the session or started another one meanwhile.
struct SessionPipeline::Session {
    OrchestratorRef driverRef;
    SessionRequest request;
    CancellationToken token;

    const QUuid &id() const { return request.sessionID; }
    AudioUploadPump &pump() const { return *request.pump; }
    Orchestrator *driver() const
    {
        const auto driver = driverRef.lock();
        return driver ? *driver : nullptr;
    }
    Orchestrator *current() const
    {
        Orchestrator *driver = this->driver();
        return driver && driver->isCurrent(id()) ? driver : nullptr;
    }
    // Not cancelled, and still the session the driver runs.
    Orchestrator *live() const
    {
        Orchestrator *driver = this->driver();
        return driver && !token.stop_requested() && driver->isLive(id()) ? driver : nullptr;
    }
    // The capture belongs to this session only while it is the current one.
    void stopCapture() const
    {
        if (Orchestrator *driver = current())
            driver->audioService().stopCapture();
    }
    // Once the key is up: returns when the microphone's last audio is in the pump (what
    // the audio server held at the release comes a moment after it), or the session ended.
    // Read what the pump accepted only after this.
    QCoro::Task<void> completeAudioIfReleased() const
    {
        const auto lifecycle = request.lifecycle;
        if (lifecycle->isReleased())
            co_await lifecycle->waitForCompleteAudio();
    }
    // Ends a live session with `message`, unless its key is up with too little audio to
    // be worth a word: then it ends silently.
    void failUnlessTooShort(const QString &message) const
    {
        if (Orchestrator *driver = live(); driver && !driver->discardIfTooShort(id(), pump()))
            driver->failSession(message, id());
    }
    void fail(const QString &message) const
    {
        if (Orchestrator *driver = live())
            driver->failSession(message, id());
    }
};

namespace Pipeline {

QString voiceUnavailable();
QString genericFailure();

// The exception `operation` throws, or none.
template<class Operation>
std::exception_ptr failureOf(Operation &&operation)
{
    try {
        operation();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs `operation`, failing with `timeout` once `limit` has passed on `clock`.
template<class Operation>
auto withinLimit(Clock &clock, Clock::Duration limit, VelmoError timeout, CancellationToken token, Operation operation)
{
    using T = detail::TaskResultOf<Operation>;
    auto timer = [clock = &clock, limit, timeout](CancellationToken timerToken) -> QCoro::Task<T> {
        co_await sleepFor(*clock, limit, timerToken);
        throw timeout;
    };
    return raceBoth(std::move(token), std::move(operation), std::move(timer));
}

// The pump's consumer failed while audio was captured: the driver decides on the main
// thread (before the release it fails the session).
QCoro::Task<void> reportPumpFailure(OrchestratorRef driverRef, QUuid sessionID);

} // namespace Pipeline

} // namespace Velmo
