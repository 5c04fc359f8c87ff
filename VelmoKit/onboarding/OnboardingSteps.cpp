/*
 * Turns first-run steps into indices, identifiers, stages and stage labels, and picks the step
 * where the flow should begin from sign-in and permission state. Every function is a pure lookup
 * with no shared state.
 */
#include "onboarding/OnboardingSteps.h"

#include <QtGlobal>

namespace Velmo {

OnboardingStep onboardingStepAt(int index)
{
    // An out-of-range index clamps to the nearest end, so -2 gives welcome and 9 gives closing.
    // This depends on onboardingStepCount matching the enum's seven values.
    return OnboardingStep(qBound(0, index, onboardingStepCount - 1));
}

int onboardingStepIndex(OnboardingStep step)
{
    return int(step);
}

QString onboardingStepIdentifier(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("welcome");
    case OnboardingStep::signIn:
        return QStringLiteral("signIn");
    case OnboardingStep::permissions:
        return QStringLiteral("permissions");
    case OnboardingStep::hotkey:
        return QStringLiteral("hotkey");
    case OnboardingStep::languageSetup:
        return QStringLiteral("languageSetup");
    case OnboardingStep::tutorial:
        return QStringLiteral("tutorial");
    case OnboardingStep::closing:
        return QStringLiteral("closing");
    }
    // Reached only for an integer cast to the enum outside its enumerators, which yields an empty
    // identifier.
    return {};
}

int onboardingStage(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::permissions:
    case OnboardingStep::hotkey:
    case OnboardingStep::languageSetup:
        return 1;
    case OnboardingStep::tutorial:
    case OnboardingStep::closing:
        return 2;
    case OnboardingStep::welcome:
    case OnboardingStep::signIn:
        break;
    }
    return 0;
}

QString onboardingStageTitle(int stage)
{
    switch (stage) {
    case 1:
        //% "Setup"
        return qtTrId("onboarding.stage.setup");
    case 2:
        //% "Try"
        return qtTrId("onboarding.stage.practice");
    default:
        //% "Start"
        return qtTrId("onboarding.stage.start");
    }
}

OnboardingStep onboardingStartTarget(bool signedIn, bool microphoneGranted, bool accessibilityGranted)
{
    // A signed-in user with only one permission, e.g. microphone but not accessibility, still
    // lands on permissions.
    if (signedIn)
        return microphoneGranted && accessibilityGranted ? OnboardingStep::hotkey : OnboardingStep::permissions;
    return microphoneGranted || accessibilityGranted ? OnboardingStep::signIn : OnboardingStep::welcome;
}

} // namespace Velmo
