import QtQuick
import Velmo.Onboarding

// The practice step (being built).
Item {
    id: root
    required property OnboardingPractice practice
}
