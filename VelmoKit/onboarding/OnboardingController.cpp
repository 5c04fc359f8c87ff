#include "onboarding/OnboardingController.h"

#include "core/AppState.h"
#include "core/AuthManager.h"
#include "core/HotkeyBinding.h"
#include "foundation/Task.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/ApplicationActivation.h"
#include "platform/MicrophonePermission.h"
#include "platform/PermissionChecks.h"

#include <QPointer>

namespace Velmo {

namespace {

const int tutorialIndex = onboardingStepIndex(OnboardingStep::tutorial);

} // namespace

OnboardingController::OnboardingController(OnboardingServices services, OnboardingLanguageSetup *languageSetup,
                                           OnboardingPractice *practice, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_languageSetup(languageSetup)
    , m_practice(practice)
    , m_hotkeyCheck(new OnboardingHotkeyCheck(m_services.appState, m_services.keyboard, m_services.clock, this))
{
    connect(m_hotkeyCheck, &OnboardingHotkeyCheck::changed, this, &OnboardingController::stateChanged);
    connect(&m_services.appState, &AppState::hotkeyModeChanged, this, &OnboardingController::stateChanged);
    connect(&m_services.auth, &AuthManager::isAuthenticatedChanged, this, [this] {
        // A stored session that finishes restoring while the welcome screen shows moves
        // the user on; later steps stay where they are.
        if (m_viewShown && m_services.auth.isAuthenticated() && m_currentStep == 0)
            applyStartPosition();
        Q_EMIT stateChanged();
    });
    if (m_languageSetup)
        connect(m_languageSetup, &OnboardingLanguageSetup::savingChanged, this, &OnboardingController::stateChanged);
    if (m_practice)
        connect(m_practice, &OnboardingPractice::lessonChanged, this, &OnboardingController::stateChanged);
}

OnboardingController::~OnboardingController()
{
    stopPermissionPoll();
}

QObject *OnboardingController::authManagerObject() const
{
    return &m_services.auth;
}

bool OnboardingController::navigationHidden() const
{
    // Sign-in moves on by itself and the closing screen has its own button.
    return step() == OnboardingStep::signIn || step() == OnboardingStep::closing;
}

OnboardingController::BackAction OnboardingController::backAction() const
{
    if (step() == OnboardingStep::tutorial && m_practice && m_practice->lesson() > 0)
        return PreviousLesson;
    if (m_currentStep >= 1 && m_currentStep < tutorialIndex)
        return PreviousStep;
    return NoBack;
}

OnboardingController::ForwardAction OnboardingController::forwardAction() const
{
    if (m_currentStep < tutorialIndex)
        return NextStep;
    if (m_practice && m_practice->lesson() < m_practice->lessonCount() - 1)
        return NextLesson;
    return ContinueToClosing;
}

bool OnboardingController::canAdvance() const
{
    switch (step()) {
    case OnboardingStep::signIn:
        return m_services.auth.isAuthenticated();
    case OnboardingStep::permissions:
        return permissionsReady();
    case OnboardingStep::hotkey:
        return m_hotkeyCheck->passed();
    case OnboardingStep::languageSetup:
        return !saving();
    case OnboardingStep::welcome:
    case OnboardingStep::tutorial:
    case OnboardingStep::closing:
        break;
    }
    return true;
}

bool OnboardingController::saving() const
{
    return m_saveRunning || (m_languageSetup && m_languageSetup->saving());
}

QString OnboardingController::closingKeyName() const
{
    return hotkeyKeyName(m_services.appState.hotkeyMode());
}

// Moving --------------------------------------------------------------------------------

void OnboardingController::viewAppeared()
{
    if (m_viewShown)
        return;
    readPermissions();
    applyStartPosition();
    m_viewShown = true;
    stepAppeared(step());
}

void OnboardingController::setCurrentStep(int index)
{
    index = qBound(0, index, onboardingStepCount - 1);
    if (index == m_currentStep)
        return;
    const OnboardingStep left = step();
    m_currentStep = index;
    if (m_viewShown) {
        stepLeft(left);
        stepAppeared(step());
    }
    Q_EMIT stepChanged();
    Q_EMIT stateChanged();
}

void OnboardingController::advance(int fromStep)
{
    int target = std::min(fromStep + 1, onboardingStepCount - 1);
    // A signed-in user has nothing to do on the sign-in step, which would hand them straight
    // on to where the start position leads: Next leads there at once, so the window shows
    // no step on the way (nor lowers itself for a browser that never comes).
    if (onboardingStepAt(target) == OnboardingStep::signIn && m_services.auth.isAuthenticated())
        target = std::max(target + 1, onboardingStepIndex(onboardingStartTarget(true, m_micGranted, m_accessibilityGranted)));
    setCurrentStep(target);
}

void OnboardingController::goBack(int fromStep)
{
    int target = std::max(fromStep - 1, 0);
    // A signed-in user has nothing to do on the sign-in step, which would hand them
    // straight forward again: back leads past it.
    if (onboardingStepAt(target) == OnboardingStep::signIn && m_services.auth.isAuthenticated())
        target = onboardingStepIndex(OnboardingStep::welcome);
    setCurrentStep(target);
}

void OnboardingController::performIfStillOnStep(int offeredStep, const std::function<void()> &change)
{
    if (m_currentStep == offeredStep)
        change();
}

void OnboardingController::applyStartPosition()
{
    const int target = onboardingStepIndex(
        onboardingStartTarget(m_services.auth.isAuthenticated(), m_micGranted, m_accessibilityGranted));
    if (m_currentStep < target)
        setCurrentStep(target);
}

void OnboardingController::nextTapped(int offeredStep)
{
    // A tap offered on a step the flow has left (a second click during the step change)
    // belongs to no step shown now.
    if (offeredStep != m_currentStep)
        return;
    if (step() == OnboardingStep::languageSetup) {
        if (saving())
            return;
        // After a failed save Next goes on without it: the choices stay on the step, the
        // banner offers Retry, and the Writing page changes them later.
        if (m_languageSetup && !m_languageSetup->saveError().isEmpty()) {
            advance(offeredStep);
            return;
        }
        // Otherwise the step is left only by its save.
        saveLanguageSetup(offeredStep);
        return;
    }
    if (m_currentStep >= tutorialIndex || !canAdvance())
        return;
    advance(offeredStep);
}

void OnboardingController::retryLanguageSave(int offeredStep)
{
    if (step() == OnboardingStep::languageSetup && offeredStep == m_currentStep)
        saveLanguageSetup(offeredStep);
}

void OnboardingController::backTapped(int offeredStep)
{
    switch (backAction()) {
    case PreviousLesson:
        m_practice->previousLesson();
        break;
    case PreviousStep:
        performIfStillOnStep(offeredStep, [this, offeredStep] { goBack(offeredStep); });
        break;
    case NoBack:
        break;
    }
}

void OnboardingController::lessonForwardTapped(int offeredStep)
{
    if (step() != OnboardingStep::tutorial || offeredStep != m_currentStep)
        return;
    if (forwardAction() == NextLesson)
        m_practice->nextLesson();
    else
        advance(offeredStep);
}

void OnboardingController::saveLanguageSetup(int offeredStep)
{
    if (!m_languageSetup || saving())
        return;
    m_saveRunning = true;
    Q_EMIT stateChanged();
    QPointer<OnboardingController> self(this);
    QPointer<OnboardingLanguageSetup> setup(m_languageSetup);
    spawnTask(Executor::main(), [self, setup, offeredStep](CancellationToken) -> QCoro::Task<void> {
        const bool saved = setup ? co_await setup->save() : false;
        if (!self)
            co_return;
        self->m_saveRunning = false;
        Q_EMIT self->stateChanged();
        // A failed save stays on the step, which shows the error; Back during the save wins.
        if (saved)
            self->performIfStillOnStep(offeredStep, [controller = self.data(), offeredStep] { controller->advance(offeredStep); });
    });
}

void OnboardingController::signInCompleted()
{
    raiseWindow();
    applyStartPosition();
}

void OnboardingController::finish()
{
    if (std::exchange(m_finished, true))
        return;
    Q_EMIT completed();
}

// Steps appearing and going ---------------------------------------------------------------

void OnboardingController::stepAppeared(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::signIn:
        // The browser of a Google or Apple sign-in must be able to come in front.
        lowerWindow();
        break;
    case OnboardingStep::permissions:
        // What is granted on arrival is the starting point: only a grant made on this
        // step moves the flow on.
        readPermissions();
        schedulePermissionPoll();
        break;
    case OnboardingStep::hotkey:
        m_hotkeyCheck->stepAppeared();
        break;
    case OnboardingStep::languageSetup:
        if (m_languageSetup)
            m_languageSetup->stepAppeared();
        break;
    case OnboardingStep::tutorial:
        // The user practises in other windows too; the lessons need the real hotkey.
        lowerWindow();
        Q_EMIT tutorialActivated();
        if (m_practice)
            m_practice->stepAppeared();
        break;
    case OnboardingStep::welcome:
    case OnboardingStep::closing:
        break;
    }
}

void OnboardingController::stepLeft(OnboardingStep step)
{
    if (step == OnboardingStep::hotkey)
        m_hotkeyCheck->stop();
    else if (step == OnboardingStep::permissions)
        stopPermissionPoll();
}

// Permissions ---------------------------------------------------------------------------

void OnboardingController::readPermissions()
{
    const bool microphone = m_services.permissions.microphoneAuthorized();
    const bool accessibility = m_services.permissions.accessibilityTrusted();
    if (microphone)
        m_microphoneAccess = MicrophoneAccess::authorized;
    else if (m_microphoneAccess == MicrophoneAccess::authorized)
        m_microphoneAccess = MicrophoneAccess::notDetermined;
    const bool changed = microphone != m_micGranted || accessibility != m_accessibilityGranted;
    m_micGranted = microphone;
    m_accessibilityGranted = accessibility;
    m_services.appState.updatePermissions(microphone, accessibility);
    if (changed)
        Q_EMIT stateChanged();
}

void OnboardingController::refreshPermissions()
{
    const bool wasReady = permissionsReady();
    readPermissions();
    if (m_viewShown && step() == OnboardingStep::permissions && permissionsReady() && !wasReady) {
        raiseWindow();
        advance(m_currentStep);
    }
}

void OnboardingController::schedulePermissionPoll()
{
    stopPermissionPoll();
    QPointer<OnboardingController> self(this);
    m_pollTimer = m_services.clock.startTimer(permissionPollInterval, Executor::main(), [self] {
        if (!self)
            return;
        self->m_pollTimer = 0;
        self->refreshPermissions();
        if (self->step() == OnboardingStep::permissions && self->m_pollTimer == 0)
            self->schedulePermissionPoll();
    });
}

void OnboardingController::stopPermissionPoll()
{
    if (m_pollTimer != 0)
        m_services.clock.cancelTimer(std::exchange(m_pollTimer, 0));
}

void OnboardingController::requestMicrophone()
{
    lowerWindow();
    m_services.activation.activate();
    if (m_microphoneAccess == MicrophoneAccess::denied) {
        m_services.microphone.openSettings();
        return;
    }
    QPointer<OnboardingController> self(this);
    MicrophonePermission *microphone = &m_services.microphone;
    spawnTask(Executor::main(), [self, microphone](CancellationToken) -> QCoro::Task<void> {
        const bool granted = co_await microphone->requestAccess();
        if (!self)
            co_return;
        if (!granted && !self->m_services.permissions.microphoneAuthorized())
            self->m_microphoneAccess = MicrophoneAccess::denied;
        // The answer is checked like a poll: a grant that completes the pair moves on.
        self->refreshPermissions();
        self->raiseWindow();
        Q_EMIT self->stateChanged();
    });
}

bool OnboardingController::microphoneNeedsDevice() const
{
    return !m_micGranted && !m_services.microphone.promptsForAccess();
}

void OnboardingController::requestAccessibility()
{
    const AccessibilityRequest request = requestAccessibilityAccess(m_services.accessibilitySettings);
    m_accessibilityHelp = request.outcome == AccessibilityRequest::Outcome::manual
        ? accessibilityManualSteps(request.reason)
        : QString();
    if (request.outcome == AccessibilityRequest::Outcome::settingsOpened) {
        // The settings come in front; the poll raises the window again once it is granted.
        lowerWindow();
        m_services.activation.activate();
    }
    Q_EMIT stateChanged();
    // Turned on here: the next poll sees it and moves on.
}

// The window ----------------------------------------------------------------------------

void OnboardingController::raiseWindow()
{
    if (m_services.raiseWindow)
        m_services.raiseWindow();
}

void OnboardingController::lowerWindow()
{
    if (m_services.lowerWindow)
        m_services.lowerWindow();
}

} // namespace Velmo
