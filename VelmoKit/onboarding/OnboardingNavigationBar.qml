import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// Back at the leading edge, forward at the trailing edge. Hidden on sign-in and the closing
// screen, where it still keeps its height so the step above does not jump.
Item {
    id: root

    property OnboardingController controller
    // The step the buttons were offered on; a tap for a step the flow has left is ignored.
    property int offeredStep: -1

    implicitHeight: 44

    // The language save is told as it goes, as the Writing page's is: "Saving…" while Next
    // shows its spinner, then "Saved" (a failure is told by the step's banner). On the bar,
    // which stays when the step goes, it is told once the flow has moved on with the save.
    SaveTold {
        saving: root.controller.saving
        failed: () => !root.controller.languageSetup || root.controller.languageSetup.saveError !== ""
    }

    // The keyboard to the forward button, where a save started elsewhere waits.
    function takeKeyboard() {
        if (nextButton.visible && nextButton.enabled)
            nextButton.forceActiveFocus(Qt.TabFocusReason)
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        visible: !root.controller.navigationHidden

        KitButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: root.controller.backAction !== OnboardingController.NoBack
            implicitWidth: backRow.implicitWidth
            implicitHeight: 32
            //% "Previous lesson"
            text: root.controller.backAction === OnboardingController.PreviousLesson ? qsTrId("nav.previousLesson")
                                                                                    //% "Back"
                                                                                    : qsTrId("nav.previousStep")
            onClicked: root.controller.backTapped(root.offeredStep)
            contentItem: Row {
                id: backRow
                spacing: 4
                opacity: backButton.down ? 0.6 : 1
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.left"; size: 12; color: Tokens.secondaryInk }
                KitText { anchors.verticalCenter: parent.verticalCenter; text: backButton.text; size: 14; inkOpacity: 0.55 }
            }
        }

        ForwardButton {
            id: nextButton
            objectName: "nextButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.controller.forwardAction === OnboardingController.NextStep
            // Busy, it keeps the keyboard (a tap then does nothing): turned off, it would
            // hand the keyboard to Back while the step saves.
            enabled: root.controller.canAdvance || (root.controller.currentStepId === "languageSetup" && root.controller.saving)
            busy: root.controller.currentStepId === "languageSetup" && root.controller.saving
            //% "Next"
            text: qsTrId("nav.nextStep")
            horizontalPadding: busy ? 38 : 24
            onClicked: root.controller.nextTapped(root.offeredStep)
        }
        ForwardButton {
            objectName: "lessonButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !nextButton.visible
            //% "Next lesson"
            text: root.controller.forwardAction === OnboardingController.NextLesson ? qsTrId("nav.nextLesson")
                                                                                  //% "Continue"
                                                                                  : qsTrId("nav.continue")
            horizontalPadding: 20
            onClicked: root.controller.lessonForwardTapped(root.offeredStep)
        }
    }

    // A filled accent button with a chevron after its text, or a small spinner while busy.
    component ForwardButton: KitButton {
        id: button
        property bool busy: false
        // Busy, it reads as unavailable to a screen reader, as a press does nothing then.
        readonly property bool accessibleBusy: busy

        focusRadius: 8
        verticalPadding: 10
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        opacity: enabled && !busy ? 1 : 0.5

        contentItem: Item {
            implicitWidth: button.busy ? 18 : label.implicitWidth
            implicitHeight: Math.max(label.implicitHeight, 18)
            Row {
                id: label
                anchors.centerIn: parent
                visible: !button.busy
                spacing: 6
                KitText { anchors.verticalCenter: parent.verticalCenter; text: button.text; size: 14; font.weight: Font.Medium; color: "white" }
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.left"; rotation: 180; size: 11; color: "white" }
            }
            BusyIndicator {
                objectName: "savingIndicator"
                anchors.centerIn: parent
                visible: button.busy
                running: button.busy
                width: 18
                height: 18
                palette.dark: "white"
            }
        }
        background: Rectangle {
            radius: 8
            color: button.down ? Qt.darker(Tokens.accent, 1.15) : Tokens.accent
        }
    }
}
