// One voice session's identity, its release handshake and whether its kind is settled. The
// session driver makes one at every accepted press; the session task records audio, then
// waits for the release, which the driver accepts (or the end of the session) and which
// wakes the task exactly once. Main thread only.
#pragma once

#include "foundation/Waiter.h"

#include <QCoroTask>
#include <QDateTime>
#include <QUuid>

#include <optional>

namespace Velmo {

class VoiceSessionLifecycle final {
public:
    // In order: a phase before releaseAccepted means the key is still held.
    enum class Phase { starting, recording, releaseAccepted, finalizing, terminal };

    explicit VoiceSessionLifecycle(QDateTime startedAt);
    VoiceSessionLifecycle(const VoiceSessionLifecycle &) = delete;
    VoiceSessionLifecycle &operator=(const VoiceSessionLifecycle &) = delete;

    const QUuid id;
    const QDateTime startedAt;

    Phase phase() const { return m_phase; }
    bool isTerminal() const { return m_phase == Phase::terminal; }
    bool isReleased() const { return m_phase >= Phase::releaseAccepted; }

    // True for the first release of a session that is neither released nor ended; wakes
    // the waiting task.
    bool acceptRelease();
    // Ends the session and wakes the waiting task; a second call changes nothing.
    void markTerminal();
    // Audio flows: starting becomes recording. A session released or ended before its
    // recogniser was ready keeps its phase.
    void beginRecording();
    // After the wait: releaseAccepted becomes finalizing.
    void beginFinalizing();
    // What the user said has gone to be processed (the transcript to the backend, or the
    // audio to the Rire Mode model): whether it is a dictation or a command is settled.
    void markWordsSent() { m_wordsSent = true; }
    bool wordsSent() const { return m_wordsSent; }
    // A selection came to light only after a dictation's words were sent: they are not
    // pasted over it (see LateSelection).
    void keepWordsOffTheSelection() { m_wordsKeptOffTheSelection = true; }
    bool wordsKeptOffTheSelection() const { return m_wordsKeptOffTheSelection; }

    // Returns once the session has been released or has ended, then read phase(). The
    // waiting task's cancellation does not end the wait: whoever abandons a session marks
    // it terminal. The waiter resumes by a posted call, never inside acceptRelease or
    // markTerminal. One waiter at a time.
    QCoro::Task<void> waitForRelease();

    // After the release, the microphone has handed on its last audio (what the audio
    // server still held at the release included) and the pump's input is closed.
    void markAudioComplete() { m_audioComplete.resume(); }
    bool isAudioComplete() const { return m_audioComplete.isDone(); }
    // Returns once the audio is complete or the session has ended, by a posted call.
    QCoro::Task<void> waitForCompleteAudio();

private:
    void resumeWaiter();

    Phase m_phase = Phase::starting;
    bool m_wordsSent = false;
    bool m_wordsKeptOffTheSelection = false;
    std::optional<Waiter<void>> m_releaseContinuation;
    Waiter<void> m_audioComplete;
};

} // namespace Velmo
