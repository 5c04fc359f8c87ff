// The first-run flow's steps in their order, the three stages the header groups them into,
// and where a returning or half-finished user starts: pure rules, no state.
#pragma once

#include <QString>

namespace Velmo {

enum class OnboardingStep { welcome, signIn, permissions, hotkey, languageSetup, tutorial, closing };

inline constexpr int onboardingStepCount = 7;

// The step at `index`, clamped into the list.
OnboardingStep onboardingStepAt(int index);
int onboardingStepIndex(OnboardingStep step);
// "welcome", "signIn", "permissions", "hotkey", "languageSetup", "tutorial", "closing".
QString onboardingStepIdentifier(OnboardingStep step);

// 0 (start: welcome, sign-in), 1 (setup: permissions, hotkey, languages) or 2 (try: the
// lessons and the closing screen).
int onboardingStage(OnboardingStep step);
// The header's label of a stage ("Start", "Setup", "Try").
QString onboardingStageTitle(int stage);

// Where the flow should be at least: signed in, the permissions (or, with both granted,
// the hotkey); signed out, sign-in once a permission exists, else the welcome screen.
OnboardingStep onboardingStartTarget(bool signedIn, bool microphoneGranted, bool accessibilityGranted);

} // namespace Velmo
