import QtQuick
import Velmo.Onboarding

// The language step (being built).
Item {
    id: root
    required property OnboardingLanguageSetup setup
}
