// The session driver's keys, hints and messages: Esc cancels, Shift steps the output
// language, the two hints beside the bubble teach them in the first sessions, and messages
// stay for a fixed time before the session is cleared.
#include "session/Orchestrator.h"

namespace Velmo {

void Orchestrator::handleEscape()
{
    if (!m_appState.hasUsedBubbleEscStop())
        m_appState.setHasUsedBubbleEscStop(true);
    cancelSession();
}

void Orchestrator::removeShiftMonitors()
{
    m_keyMonitors.removeShiftMonitors();
    m_shiftWasDown = false;
}

// One step per press of Shift, however long it is held, and only while the user speaks.
void Orchestrator::handleShiftFlagsChanged(const KeyEvent &event)
{
    const bool shiftDown = event.modifierFlags & ModifierFlag::shift;
    const VoiceMode mode = m_appState.currentMode();
    if (shiftDown && !m_shiftWasDown && (mode == VoiceMode::connecting || mode == VoiceMode::listening)) {
        if (!m_appState.hasUsedBubbleShiftLanguageSwitch())
            m_appState.setHasUsedBubbleShiftLanguageSwitch(true);
        if (m_appState.bubbleRightHint() == BubbleSideHint::shiftSwitchLanguage)
            m_appState.setBubbleRightHint(std::nullopt);
        const OutputLanguageConfiguration &configuration = m_languages.configuration();
        const OutputLanguage next{OutputLanguageConfiguration::nextPreferredID(
            m_appState.sessionOutputLanguage().rawValue, configuration.languages,
            configuration.userPreferences.preferredOutputLanguages)};
        m_appState.setSessionOutputLanguage(next);
        // The stored default follows, so the pages and the next session show the choice.
        m_appState.setOutputLanguage(next);
        if (m_appState.diraModeEnabled())
            m_pendingLanguageOverride = next;
    }
    m_shiftWasDown = shiftDown;
}

// Hints --------------------------------------------------------------------------------------

void Orchestrator::configureBubbleHints(InteractionType interactionType)
{
    if (!m_appState.shouldShowBubbleHints())
        return;
    if (interactionType == InteractionType::dictation && !m_appState.hasUsedBubbleShiftLanguageSwitch())
        m_appState.setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
    if (!m_appState.hasUsedBubbleEscStop()) {
        startSilenceHintTimer();
        observeAudioLevelForHint();
    }
}

void Orchestrator::startSilenceHintTimer()
{
    cancelTask(m_silentHintTask);
    m_silentHintTask = startTimer(silenceHintDelay, [](Orchestrator &driver) { driver.showSilenceHintIfQuiet(); });
}

// Checked once per session, at the moment the delay ends.
void Orchestrator::showSilenceHintIfQuiet()
{
    const VoiceMode mode = m_appState.currentMode();
    if (m_appState.shouldShowBubbleHints() && !m_appState.hasUsedBubbleEscStop()
        && (mode == VoiceMode::connecting || mode == VoiceMode::listening) && !m_appState.errorMessage()
        && !m_appState.infoMessage() && m_appState.audioLevel() < speechLevel) {
        m_appState.setBubbleLeftHint(BubbleSideHint::escStop);
    }
}

void Orchestrator::observeAudioLevelForHint()
{
    QObject::disconnect(m_audioHintCancellable);
    m_audioHintCancellable = QObject::connect(&m_appState, &AppState::audioLevelChanged, &m_connections,
                                              [this] { clearSilenceHintOnSpeech(m_appState.audioLevel()); });
    clearSilenceHintOnSpeech(m_appState.audioLevel());
}

void Orchestrator::clearSilenceHintOnSpeech(float level)
{
    if (level >= speechLevel && m_appState.bubbleLeftHint() == BubbleSideHint::escStop)
        m_appState.setBubbleLeftHint(std::nullopt);
}

void Orchestrator::cancelSilenceHint()
{
    cancelTask(m_silentHintTask);
    QObject::disconnect(m_audioHintCancellable);
    m_audioHintCancellable = {};
    m_appState.clearBubbleHints();
}

// Messages -----------------------------------------------------------------------------------

void Orchestrator::showError(const QString &message)
{
    m_appState.clearBubbleHints();
    m_appState.setErrorMessage(message);
    m_appState.setCurrentMode(VoiceMode::error);
    startDismissal(errorDisplayTime);
}

void Orchestrator::showInfo(const QString &message, const QStringList &suggestions)
{
    m_appState.clearBubbleHints();
    m_appState.setInfoMessage(message);
    m_appState.setInfoSuggestions(suggestions);
    m_appState.setCurrentMode(VoiceMode::info);
    startDismissal(infoDisplayTime);
}

// A new message restarts the time; a press cancels the dismissal. One still pending after
// Esc finds the system idle and resets it once more, harmlessly.
void Orchestrator::startDismissal(Clock::Duration delay)
{
    cancelTask(m_errorDismissTask);
    m_errorDismissTask = startTimer(delay, [](Orchestrator &driver) {
        driver.clearSessionTasks();
        driver.hideBubble();
        driver.resetToIdle();
    });
}

} // namespace Velmo
