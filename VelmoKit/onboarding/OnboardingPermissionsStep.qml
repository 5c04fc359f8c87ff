import QtQuick
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The two permissions the app needs, each with its state and a button, and a ready line
// once both are granted. The controller notices grants made elsewhere within a second.
ScrollingPage {
    id: root

    showsScrollBar: true

    property OnboardingController controller

    ColumnLayout {
        // The step's height when it fits, the flexible spaces sharing what is left; taller,
        // scrolling, when it does not.
        width: root.availableWidth
        height: Math.max(root.availableHeight, implicitHeight)
        spacing: 0

        Item { Layout.fillHeight: true; Layout.minimumHeight: 34; Layout.preferredHeight: 34 }

        SetupHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            //% "Enable permissions"
            title: qsTrId("onboarding.permissions.title")
            //% "Two permissions let Velmo hear you and edit selected text."
            subtitle: qsTrId("onboarding.permissions.subtitle")
            titleStyle: SetupHeader.Ceremonial
            systemImage: "checkmark.shield.fill"
            tone: Tokens.accent
            maxSubtitleWidth: 430
        }

        Column {
            Layout.fillWidth: true
            Layout.leftMargin: 92
            Layout.rightMargin: 92
            Layout.topMargin: 30
            spacing: 10

            PermissionRow {
                objectName: "microphoneRow"
                width: parent.width
                //% "Microphone"
                title: qsTrId("permission.microphone")
                //% "Listen only while you hold your hotkey."
                subtitle: root.controller.microphoneNeedsDevice
                          //% "No microphone found. Connect one or turn it on in your sound settings, then recheck."
                          ? qsTrId("onboarding.permissions.microphone.connect")
                          : qsTrId("onboarding.permissions.microphone.subtitle")
                systemImage: "mic.fill"
                granted: root.controller.micGranted
                //% "Recheck"
                buttonTitle: root.controller.microphoneNeedsDevice ? qsTrId("onboarding.permissions.recheck")
                             //% "Open Settings"
                             : root.controller.microphoneButtonOpensSettings ? qsTrId("onboarding.permissions.openSettings")
                                                                            //% "Allow"
                                                                            : qsTrId("permission.allow")
                hasAction: true
                onRequested: root.controller.microphoneNeedsDevice ? root.controller.recheckPermissions()
                                                                   : root.controller.requestMicrophone()
            }
            PermissionRow {
                objectName: "accessibilityRow"
                width: parent.width
                //% "Accessibility"
                title: qsTrId("permission.accessibility")
                //% "Read selected text and insert the result."
                subtitle: qsTrId("onboarding.permissions.accessibility.subtitle")
                systemImage: "cursorarrow.click"
                granted: root.controller.accessibilityGranted
                //% "Turn On"
                buttonTitle: qsTrId("onboarding.permissions.turnOn")
                hasAction: true
                onRequested: root.controller.requestAccessibility()
            }
            // Why the click could not turn it on, and how to do it by hand.
            KitText {
                objectName: "accessibilityHelp"
                width: parent.width
                visible: text !== "" && !root.controller.accessibilityGranted
                text: root.controller.accessibilityHelp
                size: 12
                wrapMode: Text.WordWrap
                inkOpacity: 0.7
            }
        }

        Row {
            objectName: "readyLine"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            spacing: 7
            readonly property bool ready: root.controller.micGranted && root.controller.accessibilityGranted
            opacity: ready ? 1 : 0
            scale: ready ? 1 : 0.95
            Behavior on opacity { enabled: !Kit.reduceMotion; NumberAnimation { duration: Tokens.bounce.duration } }
            Behavior on scale { enabled: !Kit.reduceMotion; NumberAnimation { duration: Tokens.bounce.duration; easing.type: Tokens.bounce.easing } }
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "checkmark.circle.fill"; size: 14; color: Tokens.accentText }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                //% "All set"
                text: qsTrId("onboarding.permissions.ready")
                size: 13
                font.weight: Font.Medium
                color: Tokens.accentText
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 24; Layout.preferredHeight: 24 }
    }
}
