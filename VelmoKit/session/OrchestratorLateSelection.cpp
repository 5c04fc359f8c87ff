// The session driver's part of a copy that came after the selection read gave up: the rule
// (LateSelection) says what it does to the session; this applies it.
#include "session/Orchestrator.h"

#include "foundation/AppLog.h"
#include "session/LateSelection.h"

namespace Velmo {

void Orchestrator::handleLateCopy(const QUuid &sessionID, const CopyEvidence &copy)
{
    if (!isCurrent(sessionID))
        return;
    const SessionAtLateCopy session{isLive(sessionID), m_appState.interactionType() == InteractionType::dictation,
                                    m_activeLifecycle->wordsSent()};
    const LateSelection outcome = judgeLateCopy(copy, session, longestSelection);
    AppLog::info(LogCategory::Rire, QStringLiteral("[mode-detect] late_copy clip_selection=%1 outcome=%2")
                                        .arg(QLatin1String(copyVerdictName(judgeCopy(copy))),
                                             QLatin1String(lateSelectionName(outcome))));
    switch (outcome) {
    case LateSelection::ignored:
        return;
    case LateSelection::keepsTheWordsOffIt:
        m_activeLifecycle->keepWordsOffTheSelection();
        return;
    case LateSelection::tooLong:
    case LateSelection::makesACommand:
        m_appState.setSelectedText(copy.copied);
        m_appState.setInteractionType(InteractionType::command);
        logDecision(copy.copied);
        if (outcome == LateSelection::tooLong)
            refuseTooLongSelection();
        else
            becomeACommand();
        return;
    }
}

void Orchestrator::becomeACommand()
{
    // A command's keys and hints: its output language is not switched.
    removeShiftMonitors();
    m_pendingLanguageOverride.reset();
    if (m_appState.bubbleRightHint() == BubbleSideHint::shiftSwitchLanguage)
        m_appState.setBubbleRightHint(std::nullopt);
}

} // namespace Velmo
